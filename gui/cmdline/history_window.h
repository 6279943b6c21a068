// The history window (F2): the main window's command log, newest at the
// bottom, at most LOG_LIMIT entries. A command entry ("▶ L", bold, accent
// colour) runs again on a double click; a message entry ("   Zakończono.")
// is only shown. Non-modal; Zamknij, F2 and Escape hide it, and it keeps
// taking entries while hidden.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string_view>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vm {

class HistoryWindow : public QDialog {
public:
    explicit HistoryWindow(QWidget* parent = nullptr);

    static constexpr std::string_view TITLE = "Historia poleceń";
    static constexpr std::string_view HINT = "Dwuklik na poleceniu (▶) — wykonaj ponownie · F2 — zamknij";

    // kind "cmd" (an executed command) or "msg" (a message).
    void add(const QString& kind, const QString& text);
    // All entries on the clipboard, one a line, as shown.
    void copy_all();
    // Empties the list, then the window's log through `on_clear`.
    void clear_log();

    std::function<void(const QString&)> run_again;
    std::function<void()> on_clear;

    QListWidget& list() const { return *list_; }
    QPushButton& copy_button() const { return *copy_; }
    QPushButton& clear_button() const { return *clear_; }
    QPushButton& close_button() const { return *close_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void activated(QListWidgetItem* item);

    QListWidget* list_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace vm
