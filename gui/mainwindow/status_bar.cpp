// The status bar's left part: the cursor's coordinates, the five drafting
// aids, and the pickers of the colour and linetype of new objects, the
// dimension scale and the precision. What each control does is the drafting
// controls' (drafting.cpp); the right part joins with the window's services.
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include "core/geom/num.h"
#include "core/model/sheets.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/wheel_filter.h"

namespace vm {

namespace {

constexpr const char* BUTTON_QSS = "padding:2px 8px; font-size:10px;";
constexpr const char* COMBO_QSS = "padding:1px 6px; font-size:10px;";

// One drafting-aid button: its attribute, name, text, start state, tooltip.
struct AidButton {
    QPushButton* MainWindow::*slot;
    const char* name;
    const char* text;
    bool on;
    const char* tip;
};
const AidButton AID_BUTTONS[] = {
    {&MainWindow::btn_osnap, "btn_osnap", "OBIEKT [F3]", true, ""},
    {&MainWindow::btn_ortho, "btn_ortho", "ORTO [F8]", false, ""},
    {&MainWindow::btn_polar, "btn_polar", "BIEGUN [F10]", true,
     "Śledzenie biegunowe: od punktu bazowego linia łapie poziom/pion/45° i przecięcie z krawędzią"},
    {&MainWindow::btn_track, "btn_track", "ŚLEDZENIE [F11]", true,
     "Zatrzymaj kursor na punkcie (narożnik, środek…) — pojawi się „+”. Odjedź w pion/poziom: linia pomocnicza "
     "łapie ten sam pion/poziom (dwa punkty — ich przecięcie). Ponowne zatrzymanie usuwa punkt."},
    {&MainWindow::btn_dyn, "btn_dyn", "DYN [F12]", true,
     "Pola wymiarów przy rysowanej figurze: Tab — wpisz / następne pole, Enter — gotowe, Esc — wróć do myszy"},
};

}  // namespace

QString MainWindow::xy_text(double x, double y) {
    return "X: " + QString::fromStdString(num::fixed(x, 2)) + "  Y: " + QString::fromStdString(num::fixed(y, 2));
}

void MainWindow::setup_status_bar() {
    QStatusBar* sb = statusBar();
    // The items together are wider than many screens: a narrow window cuts
    // off the last of them rather than refusing to get narrower.
    sb->setMinimumWidth(1);
    lbl_xy = new QLabel(xy_text(0, 0), sb);
    lbl_xy->setObjectName("lbl_xy");
    lbl_xy->setContentsMargins(8, 0, 8, 0);
    lbl_xy->setMinimumWidth(QFontMetrics(lbl_xy->font()).horizontalAdvance("X: -00000.00  Y: -00000.00") + 24);
    sb->addWidget(lbl_xy);

    for (const AidButton& a : AID_BUTTONS) {
        auto* b = new QPushButton(QString::fromUtf8(a.text), sb);
        b->setObjectName(QString::fromUtf8(a.name));
        b->setCheckable(true);
        b->setChecked(a.on);
        b->setStyleSheet(BUTTON_QSS);
        if (*a.tip) b->setToolTip(QString::fromUtf8(a.tip));
        sb->addWidget(b);
        this->*a.slot = b;
    }

    auto label = [sb](const char* text) { sb->addWidget(new QLabel(QString::fromUtf8(text), sb)); };
    label("  Kolor:");
    cb_color = new widgets::ColorCombo(sb);
    cb_color->setObjectName("cb_color");
    cb_color->setToolTip(
        "Kolor NOWYCH obiektów (linie, teksty, wstawiane części). Kolor zaznaczonych zmienisz we "
        "Właściwościach, kolor warstwy — PPM w panelu Warstwy.");
    cb_color->set_aci(cur_color);
    sb->addWidget(cb_color);

    label("  Linia:");
    cb_lt = new widgets::LinetypeCombo(sb);
    cb_lt->setObjectName("cb_lt");
    cb_lt->setMinimumWidth(125);
    cb_lt->setToolTip(
        "Typ linii NOWYCH obiektów (ciągła, ukryta, osiowa). Typ linii zaznaczonych zmienisz we "
        "Właściwościach.");
    cb_lt->set_lt(cur_linetype);
    sb->addWidget(cb_lt);

    label("  Skala:");
    cb_scale = new QComboBox(sb);
    cb_scale->setObjectName("cb_scale");
    for (const double s : sheets::ISO_SCALES) cb_scale->addItem(QString::fromStdString(sheets::scale_label(s)));
    cb_scale->setToolTip("Skala rysunku — od niej zależy wielkość tekstu i strzałek wymiarów");
    sb->addWidget(cb_scale);

    label("  Dokładność:");
    cb_dec = new QComboBox(sb);
    cb_dec->setObjectName("cb_dec");
    cb_dec->addItems({"1", "0,1", "0,01", "0,001", "0,0001"});
    cb_dec->setToolTip("Dokładność wymiarów (zaokrąglanie wyświetlanej wartości)");
    sb->addWidget(cb_dec);

    // One wheel filter for the window: scrolling over the status bar never
    // changes a choice.
    wheel_ = new widgets::WheelFilter(this);
    for (QComboBox* c : {static_cast<QComboBox*>(cb_color), static_cast<QComboBox*>(cb_lt), cb_scale, cb_dec}) {
        wheel_->install_on(c);
        c->setStyleSheet(COMBO_QSS);
    }
}

}  // namespace vm
