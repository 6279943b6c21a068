// The status bar's left part: the cursor's coordinates, the five drafting
// aids, and the pickers of the colour and linetype of new objects, the
// dimension scale and the precision. What each control does is the drafting
// controls' (drafting.cpp); the right part joins with the window's services.
//
// The left part is one row among the bar's permanent items, so a notice
// (`statusBar()->showMessage`) never hides it; notices show in a label of
// their own beside the prompt line. The colour and linetype pickers ask for
// the width of the choice they show (at least their own minimum widths), not
// of their longest entry, and the row fits again when a choice changes. A
// row too narrow for its items gives up room in a stated order instead of
// letting them cover each other:
//   1. the captions "Kolor:", "Linia:", "Skala:", "Dokładność:" go (each
//      picker's tooltip says what it is, and a whole picker shows its
//      choice), so the window's own width keeps the pickers whole;
//   2. the colour and linetype pickers show only their pictures;
//   3. the drafting buttons drop their keys ("OBIEKT [F3]" reads "OBIEKT",
//      the key in its tooltip);
//   4. the items at the row's end go, the precision first.
// The coordinates keep the width of five digits before the point; a longer
// position (the drawing reaches ±1 000 000 000 mm) is cut with "…" and
// shown whole in the label's tooltip.
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <functional>
#include <vector>

#include "core/geom/num.h"
#include "core/model/sheets.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/elide_label.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/wheel_filter.h"

namespace vm {

namespace {

constexpr const char* BUTTON_QSS = "padding:2px 8px; font-size:10px;";
constexpr const char* COMBO_QSS = "padding:1px 6px; font-size:10px;";
constexpr const char* NOTICE_QSS =
    "QLabel#lbl_notice { color: #A83208; background: #FDEAE0; border-radius: 3px; padding: 1px 8px; }";
// A notice never takes the prompt line's room.
constexpr int NOTICE_MAX_W = 360;
constexpr int ROW_SPACING = 4;

// One drafting-aid button: its attribute, name, text, the text without its
// key, start state, tooltip.
struct AidButton {
    QPushButton* MainWindow::*slot;
    const char* name;
    const char* text;
    const char* short_text;
    bool on;
    const char* tip;
};
const AidButton AID_BUTTONS[] = {
    {&MainWindow::btn_osnap, "btn_osnap", "OBIEKT [F3]", "OBIEKT", true, ""},
    {&MainWindow::btn_ortho, "btn_ortho", "ORTO [F8]", "ORTO", false, ""},
    {&MainWindow::btn_polar, "btn_polar", "BIEGUN [F10]", "BIEGUN", true,
     "Śledzenie biegunowe: od punktu bazowego linia łapie poziom/pion/45° i przecięcie z krawędzią"},
    {&MainWindow::btn_track, "btn_track", "ŚLEDZENIE [F11]", "ŚLEDZENIE", true,
     "Zatrzymaj kursor na punkcie (narożnik, środek…) — pojawi się „+”. Odjedź w pion/poziom: linia pomocnicza "
     "łapie ten sam pion/poziom (dwa punkty — ich przecięcie). Ponowne zatrzymanie usuwa punkt."},
    {&MainWindow::btn_dyn, "btn_dyn", "DYN [F12]", "DYN", true,
     "Pola wymiarów przy rysowanej figurze: Tab — wpisz / następne pole, Enter — gotowe, Esc — wróć do myszy"},
};

// The widest coordinates the label is sized for, in whatever font the theme
// gives it; wider ones are cut.
constexpr const char* XY_WIDEST = "X: -00000.00  Y: -00000.00";
constexpr int XY_EXTRA = 24;

class CoordLabel : public widgets::ElideLabel {
public:
    CoordLabel(const QString& text, QWidget* parent) : ElideLabel(parent) { set_text(text); }
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(XY_WIDEST) + XY_EXTRA + m.left() + m.right(),
                QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The canvases write the position as a label's plain text, which tells
    // the label nothing; each new text is painted, so the tooltip (the
    // whole position while it is cut) follows here.
    void paintEvent(QPaintEvent* e) override {
        setToolTip(elided() ? text() : QString());
        ElideLabel::paintEvent(e);
    }
};

// The left part: the steps of giving up room, tried in order until the row
// fits its width; then the items at the end go.
class StatusRow : public QWidget {
public:
    explicit StatusRow(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(ROW_SPACING);
        // The row takes the width the bar leaves it and decides itself what
        // fits (fit); the layout never squeezes an item below its size.
        row_->setSizeConstraint(QLayout::SetNoConstraint);
    }
    QHBoxLayout* row() const { return row_; }
    // A step of giving up room: `on` true gives it up, false takes it back.
    void add_step(std::function<void(bool on)> step) { steps_.push_back(std::move(step)); }
    // Items that go last-first when the steps are not enough.
    void add_tail(std::vector<QWidget*> group) { tail_.push_back(std::move(group)); }

    QSize minimumSizeHint() const override { return {1, QWidget::minimumSizeHint().height()}; }

    void fit() {
        for (auto& g : tail_)
            for (QWidget* w : g) w->setVisible(true);
        std::size_t given = 0;
        for (auto& s : steps_) s(false);
        while (needed() > width() && given < steps_.size()) steps_[given++](true);
        for (std::size_t i = tail_.size(); i > 0 && needed() > width(); --i)
            for (QWidget* w : tail_[i - 1]) w->setVisible(false);
    }

    // Fits at the present width; also when an item asks for another width
    // (a picker showing another choice).
    void refit() {
        // Showing and hiding items lays the bar out again, which may resize
        // the row while it fits: that resize is taken up here, by fitting
        // again at the width the row ends with, not by a nested fit.
        if (fitting_) return;
        fitting_ = true;
        for (int i = 0; i < MAX_REFITS; ++i) {
            const int before = width();
            fit();
            if (width() == before) break;
        }
        fitting_ = false;
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        refit();
    }

private:
    int needed() const {
        row_->invalidate();
        return row_->sizeHint().width();
    }

    QHBoxLayout* row_;
    std::vector<std::function<void(bool)>> steps_;
    std::vector<std::vector<QWidget*>> tail_;
    bool fitting_ = false;
    static constexpr int MAX_REFITS = 3;
};

}  // namespace

QString MainWindow::xy_text(double x, double y) {
    return "X: " + QString::fromStdString(num::fixed(x, 2)) + "  Y: " + QString::fromStdString(num::fixed(y, 2));
}

void MainWindow::setup_status_bar() {
    QStatusBar* sb = statusBar();
    // The items together are wider than many screens: the row gives up room
    // (above) rather than refusing to get narrower.
    sb->setMinimumWidth(1);
    auto* left = new StatusRow(sb);
    left->setObjectName("status_left");
    QHBoxLayout* row = left->row();

    lbl_xy = new CoordLabel(xy_text(0, 0), left);
    lbl_xy->setObjectName("lbl_xy");
    lbl_xy->setContentsMargins(8, 0, 8, 0);
    row->addWidget(lbl_xy);

    std::vector<std::pair<QPushButton*, const AidButton*>> aids;
    for (const AidButton& a : AID_BUTTONS) {
        auto* b = new QPushButton(QString::fromUtf8(a.text), left);
        b->setObjectName(QString::fromUtf8(a.name));
        b->setCheckable(true);
        b->setChecked(a.on);
        b->setStyleSheet(BUTTON_QSS);
        if (*a.tip) b->setToolTip(QString::fromUtf8(a.tip));
        row->addWidget(b);
        this->*a.slot = b;
        aids.emplace_back(b, &a);
    }

    std::vector<QLabel*> captions;
    auto caption = [&](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), left);
        row->addWidget(l);
        captions.push_back(l);
        return l;
    };
    QLabel* c_color = caption("  Kolor:");
    cb_color = new widgets::ColorCombo(left);
    cb_color->setObjectName("cb_color");
    cb_color->setToolTip(
        "Kolor NOWYCH obiektów (linie, teksty, wstawiane części). Kolor zaznaczonych zmienisz we "
        "Właściwościach, kolor warstwy — PPM w panelu Warstwy.");
    cb_color->set_fit_choice(true);
    cb_color->set_aci(cur_color);
    row->addWidget(cb_color);

    QLabel* c_lt = caption("  Linia:");
    cb_lt = new widgets::LinetypeCombo(left);
    cb_lt->setObjectName("cb_lt");
    cb_lt->setMinimumWidth(125);
    cb_lt->setToolTip(
        "Typ linii NOWYCH obiektów (ciągła, ukryta, osiowa). Typ linii zaznaczonych zmienisz we "
        "Właściwościach.");
    cb_lt->set_fit_choice(true);
    cb_lt->set_lt(cur_linetype);
    row->addWidget(cb_lt);

    QLabel* c_scale = caption("  Skala:");
    cb_scale = new QComboBox(left);
    cb_scale->setObjectName("cb_scale");
    for (const double s : sheets::ISO_SCALES) cb_scale->addItem(QString::fromStdString(sheets::scale_label(s)));
    cb_scale->setToolTip("Skala rysunku — od niej zależy wielkość tekstu i strzałek wymiarów");
    row->addWidget(cb_scale);

    QLabel* c_dec = caption("  Dokładność:");
    cb_dec = new QComboBox(left);
    cb_dec->setObjectName("cb_dec");
    cb_dec->addItems({"1", "0,1", "0,01", "0,001", "0,0001"});
    cb_dec->setToolTip("Dokładność wymiarów (zaokrąglanie wyświetlanej wartości)");
    row->addWidget(cb_dec);
    // Spare room stays after the last item instead of widening the captions
    // away from their pickers.
    row->addStretch(1);

    // The order of giving up room (the file's head).
    left->add_step([captions](bool on) {
        for (QLabel* l : captions) l->setVisible(!on);
    });
    left->add_step([this](bool on) {
        cb_color->set_picture_only(on);
        cb_lt->set_picture_only(on);
    });
    left->add_step([aids](bool on) {
        for (const auto& [b, a] : aids) {
            b->setText(QString::fromUtf8(on ? a->short_text : a->text));
            const QString tip = QString::fromUtf8(a->tip);
            b->setToolTip(on ? QString::fromUtf8(a->text) + (tip.isEmpty() ? QString() : " — " + tip) : tip);
        }
    });
    // A picker showing another choice needs another width.
    for (widgets::PictureCombo* p :
         {static_cast<widgets::PictureCombo*>(cb_color), static_cast<widgets::PictureCombo*>(cb_lt)})
        connect(p, &widgets::PictureCombo::fit_changed, left, [left] { left->refit(); });
    left->add_tail({c_color, cb_color});
    left->add_tail({c_lt, cb_lt});
    left->add_tail({c_scale, cb_scale});
    left->add_tail({c_dec, cb_dec});
    // Before the right part's permanent items, taking all the room they leave.
    sb->addPermanentWidget(left, 1);

    // One wheel filter for the window: scrolling over the status bar never
    // changes a choice.
    wheel_ = new widgets::WheelFilter(this);
    for (QComboBox* c : {static_cast<QComboBox*>(cb_color), static_cast<QComboBox*>(cb_lt), cb_scale, cb_dec}) {
        wheel_->install_on(c);
        c->setStyleSheet(COMBO_QSS);
    }

    // The bar's notices show beside the prompt line.
    connect(sb, &QStatusBar::messageChanged, this, [this](const QString& text) { show_notice(text); });
}

widgets::ElideLabel* MainWindow::make_notice_label(QWidget* parent) {
    auto* l = new widgets::ElideLabel(parent);
    l->setObjectName("lbl_notice");
    l->setStyleSheet(NOTICE_QSS);
    l->setMaximumWidth(NOTICE_MAX_W);
    l->hide();
    return l;
}

void MainWindow::show_notice(const QString& text) {
    lbl_notice_->set_text(text);
    lbl_notice_->setVisible(!text.isEmpty());
}

}  // namespace vm
