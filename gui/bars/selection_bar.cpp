#include "gui/bars/selection_bar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSettings>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/finite_entity.h"
#include "engine/calculator.h"
#include "engine/commands/edit_cmd.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/value_field.h"

namespace vm {

namespace {

const QString REF_KEY = "selbar_ref";
const QString LOCK_KEY = "selbar_lock";
const QString MODE_KEY = "selbar_mode";

constexpr std::string_view LOCK_ON_TIP = "Proporcje zablokowane — X i Y zmieniają się razem (klik = odblokuj)";
constexpr std::string_view LOCK_OFF_TIP = "Proporcje odblokowane — X i Y osobno (klik = zablokuj)";
constexpr std::string_view HOLE_TIP =
    "Średnica otworu — wpisz nową i Enter: każdy zaznaczony okrąg zmienia się wokół własnego środka";

constexpr std::string_view BAR_QSS =
    "#selbar { background: #F5F2ED; border-top: 1px solid #D4CFC8; }\n"
    "QLabel[class=\"cap\"] { color: #8A8680; font-size: 10px; }\n"
    "QLineEdit[class=\"val\"] { padding: 1px 4px; border: 1px solid #D4CFC8; border-radius: 3px; "
    "background: #FFFFFF; }\n"
    "QLineEdit[class=\"val\"]:focus { border-color: #C8410A; }\n"
    "QToolButton#ref { border: 1px solid #BDB7AE; border-radius: 2px; background: #FFFFFF; padding: 0px; }\n"
    "QToolButton#ref:checked { background: #C8410A; border-color: #A83208; }\n"
    "QToolButton#lock { border: none; padding: 2px; background: transparent; }\n"
    "QToolButton#lock:checked { background: #FDEAE0; border-radius: 3px; }\n"
    "QLabel#info { color: #8A8680; font-size: 10px; }\n";

bool is_ref_code(const QString& code) {
    return std::any_of(resize::REF_POINTS.begin(), resize::REF_POINTS.end(),
                       [&](const resize::RefPoint& r) { return qstr(r.code) == code; });
}

}  // namespace

const std::array<SelectionBar::FieldSpec, 7> SelectionBar::FIELDS{{
    {"x", "Pozycja X", 78, "Pozycja X punktu odniesienia — wpisz i Enter = przesuń zaznaczenie"},
    {"y", "Pozycja Y", 78, "Pozycja Y punktu odniesienia — wpisz i Enter = przesuń zaznaczenie"},
    {"w", "Rozmiar X", 78, "Szerokość gabarytu — wpisz nową i Enter (np. 220 albo 170+50)"},
    {"h", "Rozmiar Y", 78, "Wysokość gabarytu — wpisz nową i Enter"},
    {"sx", "Skala X %", 62, "Skala X w % (110 = +10 %). Po wykonaniu wraca do 100."},
    {"sy", "Skala Y %", 62, "Skala Y w %. Po wykonaniu wraca do 100."},
    {"rot", "Obrót °", 56, "Obrót o podany kąt (+ w lewo, − w prawo) wokół punktu odniesienia. Wraca do 0."},
}};

// ---- value field -----------------------------------------------------------

SelectionBar::Val::Val(std::string_view key, SelectionBar* bar) : key_(key), bar_(bar) {
    setProperty("class", "val");
    // Named by its key, whatever its caption says (holes rename the captions).
    setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    setProperty("key", objectName());
    setAlignment(Qt::AlignRight);
    widgets::value_field(*this);
}

void SelectionBar::Val::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        bar_->refresh();  // every value back
        bar_->back_to_canvas();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- building --------------------------------------------------------------

QWidget* SelectionBar::make_cell(const QString& caption, QWidget* control, QLabel** caption_out) {
    auto* cell = new QWidget(this);
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* cap = new QLabel(caption, cell);
    cap->setProperty("class", "cap");
    v->addWidget(cap);
    v->addWidget(control);
    if (caption_out) *caption_out = cap;
    return cell;
}

SelectionBar::SelectionBar(QWidget* parent) : QWidget(parent) {
    setObjectName("selbar");
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(qstr(BAR_QSS));
    const auto s = widgets::open_settings();
    const QString stored_ref = s->value(REF_KEY).toString();
    ref_ = is_ref_code(stored_ref) ? stored_ref.toStdString() : "SS";

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 3);
    row->setSpacing(6);

    // The reference point: a 3 × 3 grid of the box's points.
    auto* grid_box = new QWidget(this);
    auto* grid = new QGridLayout(grid_box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid_box->setToolTip("Punkt odniesienia: wg niego Pozycja X/Y, wokół niego skala i obrót");
    ref_group_ = new QButtonGroup(this);
    ref_group_->setExclusive(true);
    for (std::size_t i = 0; i < resize::REF_POINTS.size(); ++i) {
        const resize::RefPoint& r = resize::REF_POINTS[i];
        auto* b = new QToolButton(grid_box);
        b->setObjectName("ref");
        b->setCheckable(true);
        b->setFixedSize(9, 9);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip("Punkt odniesienia: " + qstr(r.name));
        b->setChecked(r.code == ref_);
        ref_group_->addButton(b);
        grid->addWidget(b, static_cast<int>(2 - r.fy * 2), static_cast<int>(r.fx * 2));
        const std::string_view code = r.code;
        connect(b, &QToolButton::clicked, this, [this, code] { choose_ref(code); });
        refs_[i] = b;
    }
    row->addWidget(make_cell("Odniesienie", grid_box));

    for (std::size_t i = 0; i < FIELDS.size(); ++i) {
        const FieldSpec& f = FIELDS[i];
        auto* val = new Val(f.key, this);
        val->setFixedWidth(f.width);
        val->setToolTip(qstr(f.tip));
        const std::string_view key = f.key;
        connect(val, &QLineEdit::returnPressed, this, [this, key] { apply(key); });
        connect(val, &QLineEdit::textEdited, this, [this, key] { preview(key); });
        fields_[i] = val;
        cells_[i].cell = make_cell(qstr(f.caption), val, &cells_[i].caption);
        row->addWidget(cells_[i].cell);
        if (f.key == "w") {
            lock_ = new QToolButton(this);
            lock_->setObjectName("lock");
            lock_->setCheckable(true);
            lock_->setIconSize(QSize(16, 16));
            lock_->setFocusPolicy(Qt::NoFocus);
            set_lock(widgets::setting_on(*s, LOCK_KEY, true));
            connect(lock_, &QToolButton::clicked, this, [this](bool on) {
                set_lock(on);
                widgets::open_settings()->setValue(LOCK_KEY, on);
                refresh();
            });
            lock_cell_ = make_cell(" ", lock_);
            row->addWidget(lock_cell_);
        }
        if (f.key == "sy") row->addSpacing(4);
    }

    mode_ = new QComboBox(this);
    mode_->setObjectName("mode");
    mode_->setFocusPolicy(Qt::NoFocus);  // typing stays with the drawing
    mode_->addItem("Wydłuż — otwory bez zmian", qstr(to_key(resize::ResizeMode::Stretch)));
    mode_->addItem("Skaluj wszystko", qstr(to_key(resize::ResizeMode::Scale)));
    mode_->setToolTip(
        "Wydłuż: obrys zmienia wymiar, otwory i zaokrąglenia naroży zostają (przesuwają się).\n"
        "Skaluj: wszystko w skali; przy różnej skali X i Y okręgi stają się elipsami.");
    // A stored word that is no mode selects the first.
    mode_->setCurrentIndex(std::max(0, mode_->findData(s->value(MODE_KEY).toString())));
    connect(mode_, &QComboBox::currentIndexChanged, this,
            [this] { widgets::open_settings()->setValue(MODE_KEY, mode_->currentData().toString()); });
    // Its choice is read whole, however narrow the drawing.
    mode_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mode_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    mode_cell_ = make_cell("Rozmiar / skala", mode_);
    row->addWidget(mode_cell_);

    // The information gives up its room first: cut with "…", whole in its tooltip.
    info_ = new widgets::ElideLabel(this);
    info_->setObjectName("info");
    row->addWidget(info_, 1);

    for (std::size_t i = 1; i < fields_.size(); ++i) setTabOrder(fields_[i - 1], fields_[i]);

    anim_ = new QPropertyAnimation(this, "pos", this);
    anim_->setDuration(SLIDE_MS);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim_, &QPropertyAnimation::finished, this, [this] {
        if (!showing_) hide();
    });
    hide();
}

// ---- parts -----------------------------------------------------------------

int SelectionBar::index_of(std::string_view key) const {
    for (std::size_t i = 0; i < FIELDS.size(); ++i)
        if (FIELDS[i].key == key) return static_cast<int>(i);
    return 0;
}

SelectionBar::Val& SelectionBar::field(std::string_view key) const { return *fields_[index_of(key)]; }
QLabel& SelectionBar::caption(std::string_view key) const { return *cells_[index_of(key)].caption; }
QWidget& SelectionBar::cell(std::string_view key) const { return *cells_[index_of(key)].cell; }

QToolButton& SelectionBar::ref_button(std::string_view code) const {
    for (std::size_t i = 0; i < resize::REF_POINTS.size(); ++i)
        if (resize::REF_POINTS[i].code == code) return *refs_[i];
    return *refs_[4];
}

QString SelectionBar::mode() const { return mode_->currentData().toString(); }
bool SelectionBar::locked() const { return lock_->isChecked(); }

QString SelectionBar::fmt(double v) { return qstr(num::shown(v, 3)); }

void SelectionBar::say(const QString& text) const {
    if (prompt) prompt(text);
}

void SelectionBar::back_to_canvas() {
    if (canvas) canvas->setFocus();
}

void SelectionBar::set_lock(bool on) {
    lock_->setChecked(on);
    lock_->setIcon(icons::icon(on ? "lock" : "unlock"));
    lock_->setToolTip(qstr(on ? LOCK_ON_TIP : LOCK_OFF_TIP));
}

void SelectionBar::choose_ref(std::string_view code) {
    ref_ = std::string(code);
    ref_button(code).setChecked(true);
    widgets::open_settings()->setValue(REF_KEY, qstr(code));
    refresh();
}

resize::Ents SelectionBar::selected() const {
    resize::Ents out;
    if (!doc || !canvas) return out;
    for (int id : canvas->selected)
        if (const Entity* e = doc->entities.get(id)) out.push_back(e);
    return out;
}

// ---- refresh ---------------------------------------------------------------

void SelectionBar::refresh() {
    resize::Ents ents;
    try {
        ents = selected();
        info_values_ = ents.empty() ? std::nullopt : resize::info(ents, ref_);
    } catch (const std::bad_alloc&) {
        // No room to measure the selection: the bar goes rather than show
        // the figures of another one; the window says why.
        info_values_.reset();
        slide_out();
        throw;
    }
    if (!info_values_) {
        slide_out();
        return;
    }
    const resize::Info& i = *info_values_;
    const bool holes = i.holes;
    // A field being typed in gets its new value selected whole: the next
    // value typed replaces it.
    auto show = [this](std::string_view key, const QString& text) { widgets::show_value(field(key), text); };
    show("x", fmt(i.x));
    show("y", fmt(i.y));
    caption("x").setText(holes ? "Środek X" : "Pozycja X");
    caption("y").setText(holes ? "Środek Y" : "Pozycja Y");
    if (holes) {
        caption("w").setText("Średnica Ø");
        show("w", fmt(i.diam.value_or(0.0)));
        field("w").setToolTip(qstr(HOLE_TIP));
        caption("sx").setText("Skala %");
    } else {
        caption("w").setText(qstr(FIELDS[2].caption));
        show("w", fmt(i.w));
        field("w").setToolTip(qstr(FIELDS[2].tip));
        caption("sx").setText(qstr(FIELDS[4].caption));
    }
    show("h", fmt(i.h));
    show("sx", "100");
    show("sy", "100");
    show("rot", "0");
    for (QWidget* w : {&cell("h"), &cell("sy"), lock_cell_, mode_cell_}) w->setVisible(!holes);
    info_->set_text(holes ? "Otwory: " + qstr(num::int_text(i.n_holes)) + " × Ø" + fmt(i.diam.value_or(0.0))
                          : "Zaznaczono: " + qstr(num::int_text(static_cast<long long>(ents.size()))));
    slide_in();
}

// ---- typed values ----------------------------------------------------------

std::optional<double> SelectionBar::read_value(std::string_view key, bool quiet) {
    const QString text = field(key).text();
    try {
        return calc::evaluate(text.toStdString());
    } catch (const calc::CalcError& e) {
        if (!quiet) say("Nieprawidłowa wartość: " + text + " (" + QString::fromUtf8(e.what()) + ")");
        return std::nullopt;
    }
}

void SelectionBar::preview(std::string_view key) {
    if (!info_values_ || info_values_->holes || !locked()) return;
    const std::optional<double> v = read_value(key, true);
    if (!v) return;
    const resize::Info& i = *info_values_;
    if (key == "w" && i.w > 1e-9) field("h").setText(fmt(i.h * *v / i.w));
    if (key == "h" && i.h > 1e-9) field("w").setText(fmt(i.w * *v / i.h));
    if (key == "sx") field("sy").setText(field("sx").text());
    if (key == "sy") field("sx").setText(field("sy").text());
}

void SelectionBar::apply(std::string_view key) {
    const resize::Ents ents = selected();
    if (ents.empty() || !undo) return;
    const std::optional<resize::Info> info = resize::info(ents, ref_);
    if (!info) return;
    const std::optional<double> read = read_value(key, false);
    if (!read) {
        refuse(key);
        return;
    }
    const double v = *read;
    // Positions and sizes stay within the drawing's range, as in a file.
    if ((key == "x" || key == "y" || key == "w" || key == "h") && !(std::fabs(v) <= MAX_DRAWING_MM)) {
        say(qstr(BEYOND_RANGE));
        refuse(key);
        return;
    }
    const Pt center{info->x, info->y};
    std::optional<Edit> edit;
    std::string_view text;
    try {
        if (key == "x") {
            if (std::fabs(v - info->x) > 1e-9) edit = resize::move(ents, v - info->x, 0), text = "Pozycja X";
        } else if (key == "y") {
            if (std::fabs(v - info->y) > 1e-9) edit = resize::move(ents, 0, v - info->y), text = "Pozycja Y";
        } else if (key == "rot") {
            if (std::fabs(v) > 1e-12) edit = resize::rotate(ents, center, v), text = "Obrót";
        } else if (info->holes && (key == "w" || key == "sx")) {
            const double diam = info->diam.value_or(0.0);
            const double d = key == "w" ? v : diam * v / 100.0;
            if (d <= 0.0) throw EditError("Średnica musi być większa od zera.");
            if (std::fabs(d - diam) > 1e-9) edit = resize::set_hole_diameter(ents, d), text = "Średnica";
        } else {
            double kx = 1.0, ky = 1.0;
            if (key == "w") {
                if (info->w < 1e-9) throw EditError("Zaznaczenie ma zerową szerokość — użyj Rozmiar Y albo Skala.");
                kx = v / info->w;
                ky = locked() ? kx : 1.0;
            } else if (key == "h") {
                if (info->h < 1e-9) throw EditError("Zaznaczenie ma zerową wysokość — użyj Rozmiar X albo Skala.");
                ky = v / info->h;
                kx = locked() ? ky : 1.0;
            } else if (key == "sx") {
                kx = v / 100.0;
                ky = locked() ? kx : 1.0;
            } else if (key == "sy") {
                ky = v / 100.0;
                kx = locked() ? ky : 1.0;
            }
            if (kx <= 0.0 || ky <= 0.0) throw EditError("Wartość musi być większa od zera.");
            if (std::fabs(kx - 1.0) > 1e-12 || std::fabs(ky - 1.0) > 1e-12) {
                const resize::ResizeMode m =
                    from_key<resize::ResizeMode>(mode().toStdString()).value_or(resize::ResizeMode::Stretch);
                edit = resize::resize(ents, center, kx, ky, m);
                text = m == resize::ResizeMode::Scale ? "Skala" : "Rozmiar";
            }
        }
    } catch (const UserError& e) {
        say(QString::fromUtf8(e.what()));
        refresh();
        return;
    }
    if (!edit) {
        refresh();
        return;
    }
    // A value placing the selection beyond the drawing's range (a scale of
    // 1e12 %, a turn about a far point) is refused like a value beyond it:
    // nothing pushed, the typed text kept for correction.
    if (!within_drawing(*edit)) {
        say(qstr(BEYOND_RANGE));
        refuse(key);
        return;
    }
    const std::set<int> removed(edit->removes.begin(), edit->removes.end());
    std::vector<int> ids;
    for (const Entity* e : ents)
        if (!removed.count(e->id)) ids.push_back(e->id);
    const std::vector<EntityPtr> added = edit->adds;  // their ids come with the push
    const QString msg = QString::fromStdString(edit->msg);
    qt_undo::push(*undo, std::make_unique<EditCmd>(*doc, std::move(*edit), text));
    for (const EntityPtr& a : added) ids.push_back(a->id);
    if (canvas) {
        canvas->set_selection(ids);
        canvas->update();
    }
    say(msg + qstr(UNDO_NOTE));
    refresh();
}

void SelectionBar::refuse(std::string_view key) {
    // Entered, the typed text stays to be corrected; a field left for
    // another one (its value taken as Enter takes it) shows the drawing's
    // values again instead of a text the drawing does not hold.
    if (field(key).hasFocus())
        field(key).selectAll();
    else
        refresh();
}

// ---- overlay and slide -----------------------------------------------------

void SelectionBar::attach_overlay(QWidget* host, QWidget* ref, QWidget* above) {
    if (host_) host_->removeEventFilter(this);
    if (ref_widget_) ref_widget_->removeEventFilter(this);
    host_ = host;
    ref_widget_ = ref;
    above_ = above;
    setParent(host);
    host->installEventFilter(this);
    if (ref) ref->installEventFilter(this);
    showing_ = false;
    hide();
}

QPoint SelectionBar::shown_pos() const {
    if (!host_) return pos();
    const int left = ref_widget_ ? ref_widget_->mapTo(host_, QPoint(0, 0)).x() : 0;
    return {left, host_->height() - height()};
}

QPoint SelectionBar::hidden_pos() const {
    if (!host_) return pos();
    const int left = ref_widget_ ? ref_widget_->mapTo(host_, QPoint(0, 0)).x() : 0;
    return {left, host_->height()};
}

void SelectionBar::slide_in() {
    if (!host_) {
        show();
        return;
    }
    resize(ref_widget_ ? ref_widget_->width() : host_->width(), sizeHint().height());
    const QPoint target = shown_pos();
    if (showing_ && !isHidden()) {
        if (anim_->state() == QAbstractAnimation::Running)
            anim_->setEndValue(target);
        else
            move(target);
        return;
    }
    showing_ = true;
    if (isHidden()) {
        move(hidden_pos());
        show();
    }
    raise();
    if (above_ && above_->isVisible()) above_->raise();
    anim_->stop();
    anim_->setStartValue(pos());
    anim_->setEndValue(target);
    anim_->start();
}

void SelectionBar::slide_out() {
    if (!host_) {
        hide();
        return;
    }
    if (!showing_) return;
    showing_ = false;
    if (isHidden()) return;
    anim_->stop();
    anim_->setStartValue(pos());
    anim_->setEndValue(hidden_pos());
    anim_->start();
}

bool SelectionBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && showing_ && (watched == host_ || watched == ref_widget_)) {
        // Glued to the drawing: no slide, straight to the new place.
        anim_->stop();
        resize(ref_widget_ ? ref_widget_->width() : host_->width(), sizeHint().height());
        move(shown_pos());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vm
