// One tool-bar button standing for a group of related tools (all circle
// tools, say). Its face is the tool of the group used last; a small
// triangle in its bottom-right corner (or a right click, or holding the
// button down) opens the list of the whole group with names and shortcuts.
#pragma once

#include <QList>
#include <QToolButton>

#include <string_view>

class QAction;
class QMenu;

namespace vm::widgets {

// Style rules of group buttons (object name "grp"), appended by the main
// window to the theme style sheet.
extern const std::string_view GROUP_QSS;

class ToolGroupButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int CORNER = 11;  // side of the corner square that opens the list

    // A null entry of `actions` stands for a separator line in the list.
    ToolGroupButton(const QString& title, const QList<QAction*>& actions, QWidget* parent = nullptr);

    // Makes an action the face and rebuilds the tooltip.
    void setDefaultAction(QAction* action);
    // Opens the list at the button's top-right corner; nothing without a list.
    void show_list();

    const QString& title() const { return title_; }
    const QList<QAction*>& group_actions() const { return actions_; }
    QMenu* list() const { return list_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void chosen(QAction* action);
    void enabled_check();
    void rebuild_tooltip();

    QString title_;
    QList<QAction*> actions_;
    QMenu* list_ = nullptr;
};

}  // namespace vm::widgets
