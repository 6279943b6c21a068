// `vmprobe dialog looks`: one control of each kind the theme draws (button,
// primary button, link button, field, combo box, spin box, check box), each
// enabled in the first row and disabled in the second, for the tests that
// compare the drivers' grabs with the theme's colours. Not a dialog of the
// program. Each control is named after its kind and row: `button_on`,
// `button_off`, `primary_on` ... `check_off`.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "gui/theme.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

std::unique_ptr<QDialog> make_looks(DialogContext& c) {
    auto d = std::make_unique<QDialog>(c.parent);
    d->setWindowTitle("Wygląd kontrolek");
    auto* grid = new QGridLayout(d.get());
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    for (int row = 0; row < 2; ++row) {
        const bool on = row == 0;
        const QString state = on ? "_on" : "_off";
        auto* button = new QPushButton("Zwykły");
        button->setObjectName("button" + state);
        auto* primary = new QPushButton("Główny");
        theme::make_primary(primary);
        primary->setProperty("key", "primary" + state);
        auto* link = new QPushButton("Odnośnik");
        theme::make_link(link);
        link->setProperty("key", "link" + state);
        auto* field = new QLineEdit("tekst");
        field->setObjectName("field" + state);
        field->setMinimumWidth(90);
        auto* combo = new QComboBox;
        combo->setObjectName("combo" + state);
        combo->addItems({"Stal", "Aluminium"});
        auto* spin = new QSpinBox;
        spin->setObjectName("spin" + state);
        spin->setRange(0, 100);
        spin->setValue(50);
        spin->setMinimumWidth(90);
        auto* check = new QCheckBox("Opcja");
        check->setObjectName("check" + state);
        check->setChecked(true);
        int col = 0;
        for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(primary), static_cast<QWidget*>(link),
                           static_cast<QWidget*>(field), static_cast<QWidget*>(combo), static_cast<QWidget*>(spin),
                           static_cast<QWidget*>(check)}) {
            w->setEnabled(on);
            grid->addWidget(w, row, col++);
        }
    }
    return d;
}

VM_PROBE_DIALOG(DialogDef{"looks", "", {}, make_looks, {}});

}  // namespace

}  // namespace vm::probe::dialog
