// The side panel's settings: which pages are shown and in which order, the
// side of the drawing, and whether the panel is pinned. The dialog changes
// nothing itself; after an accepted run the owner reads `result_cfg()`,
// configures the panel with its order and shown keys, stores all four and
// switches the mode.
//
//   PanelSettingsDialog d(panel, "right", true, this);
//   if (d.exec() == QDialog::Accepted) { auto cfg = d.result_cfg(); ... }
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vm::panels {

class SidePanel;

struct PanelConfig {
    QStringList order;    // every key, in list order
    QStringList visible;  // the checked keys, in list order
    QString side;         // "left" or "right"
    bool locked = true;
};

class PanelSettingsDialog : public QDialog {
public:
    PanelSettingsDialog(const SidePanel& panel, const QString& side, bool locked, QWidget* parent = nullptr);

    PanelConfig result_cfg() const;

    // Refused while no page is checked: the list takes the focus, nothing is said.
    void accept() override;

    QListWidget* list() const { return list_; }
    QPushButton* up_button() const { return up_; }
    QPushButton* down_button() const { return down_; }
    QRadioButton* left_button() const { return left_; }
    QRadioButton* right_button() const { return right_; }
    QCheckBox* lock_box() const { return lock_; }

private:
    void move_current(int step);

    QListWidget* list_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QRadioButton* left_ = nullptr;
    QRadioButton* right_ = nullptr;
    QCheckBox* lock_ = nullptr;
};

}  // namespace vm::panels
