/*
 * Decides which options a tool key brings to the options bar and supplies the parts those options
 * are built from. find_set picks a row from two static tables; the row's build function calls
 * SetContext methods, which create controls as children of the bar and append them to its flow
 * layout in call order. Builders also record controls in the SetState, so that a later sync can
 * bring them to the canvas state. In the other direction, user input leaves as signals of the bar:
 * command text from buttons, fields and spin boxes, and separate signals for layer, colour and
 * linetype.
 */
#include "gui/bars/optbar/option_sets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <cmath>

#include "gui/widgets/color_picker.h"
#include "gui/widgets/flow_layout.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/value_field.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::optbar {

namespace {

constexpr std::string_view DIM_HINT =
    "2 punkty lub klik w krawędź, potem położenie  ·  po wstawieniu: klik = akceptuj, liczba = zmień";

// Matched by whole key; find_set does not read the prefix flag here. The array size has to equal
// the number of rows: one too small does not compile, and one too large leaves a row with an empty
// key and a null build function, which an empty key would then find.
const std::array<OptionSet, 22> SETS{{
    {"move", false, build_vector, nullptr, {}},
    {"copy", false, build_vector, nullptr, {}},
    {"stretch", false, build_vector, nullptr, {}},
    {"insert", false, build_insert, nullptr, {}},
    {"text", false, build_insert, nullptr, {}},  // a new text is placed by the insert command
    {"paste", false, build_paste, nullptr, {}},
    {"rotate", false, build_turn, nullptr, {}},
    {"scale", false, build_turn, nullptr, {}},
    {"mirror", false, build_mirror, nullptr, {}},
    {"offset", false, build_value, sync_value, {}},
    {"fillet", false, build_value, sync_value, {}},
    {"chamfer", false, build_value, sync_value, {}},
    {"divide", false, build_value, sync_value, {}},
    {"measure", false, build_value, sync_value, {}},
    {"centermark", false, build_value, sync_value, {}},
    {"centerline", false, build_value, sync_value, {}},
    {"circle_ttr", false, build_value, sync_value, {}},
    {"tangent", false, build_tangent, nullptr, {}},
    {"hatch", false, build_hatch, sync_hatch, {}},
    {"break", false, build_break, nullptr, {}},
    {"dim:linear", false, build_dim_linear, sync_dim_linear, DIM_HINT},
    {"dim:aligned", false, build_dim_offset, nullptr, DIM_HINT},
}};

// Families whose every key shares one set.
const std::array<OptionSet, 2> PREFIXED{{
    {"draw:", true, build_draw, sync_draw, {}},
    {"array", false, build_array, sync_array, {}},
}};

// A null value counts as nothing, but 0 and false are real values.
bool nothing_value(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A button of the bar: a toggle's text turns bold while it is pressed in,
// so it asks for the room of its bold text and never clips it.
class OptionButton : public QPushButton {
public:
    OptionButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}
    QSize sizeHint() const override {
        QSize s = QPushButton::sizeHint();
        if (!isCheckable()) return s;
        QFont bold = font();
        bold.setBold(true);
        // If the text is 40 pixels wide in the normal font and 46 in bold, the hint grows by 6; a
        // bold face that is narrower adds nothing.
        const int extra = QFontMetrics(bold).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text());
        s.rwidth() += std::max(0, extra);
        return s;
    }
};

}  // namespace

// "dim:linear" is found in SETS, "draw:line" falls through to the "draw:" prefix, and "dim:radius"
// gives null. The "array" row has its prefix flag off, so it matches that exact key alone. The
// pointer refers to a static table, so it stays valid and must not be deleted.
const OptionSet* find_set(const QString& key) {
    const std::string k = key.toStdString();
    for (const OptionSet& s : SETS)
        if (s.key == k) return &s;
    const OptionSet* best = nullptr;
    for (const OptionSet& s : PREFIXED) {
        const bool hit = s.prefix ? std::string_view(k).starts_with(s.key) : s.key == k;
        if (hit && (!best || s.key.size() > best->key.size())) best = &s;
    }
    return best;
}

bool has(const OptState& s, const QString& key) { return s.contains(key); }

bool is_nothing(const OptState& s, const QString& key) {
    auto it = s.constFind(key);
    return it != s.constEnd() && nothing_value(*it);
}

// An absent key and a null value both give `missing`, so a caller that must tell them apart needs
// has or is_nothing.
bool flag(const OptState& s, const QString& key, bool missing) {
    auto it = s.constFind(key);
    if (it == s.constEnd() || nothing_value(*it)) return missing;
    return it->toBool();
}

QString text_of(const OptState& s, const QString& key) {
    auto it = s.constFind(key);
    return it == s.constEnd() || nothing_value(*it) ? QString() : it->toString();
}

// ---- layout ----------------------------------------------------------------

void SetContext::add(QWidget* w, int stretch) { bar_.flow_->addWidget(w, stretch); }

void SetContext::spacing(int n) { bar_.flow_->addSpacing(n); }

// Compact mode looks this text up in SHORT_TEXT, so rewording a label needs the same change to its
// key there, or the label keeps its full form.
QLabel* SetContext::label(const QString& text) {
    auto* l = new QLabel(text, &bar_);
    add(l);
    return l;
}

QPushButton* SetContext::option_button(const QString& text, const QString& tip, const QString& cmd, bool toggle) {
    auto* b = new OptionButton(text, &bar_);
    // Typing keeps going to the drawing.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(toggle);
    if (!tip.isEmpty()) b->setToolTip(tip);
    add(b);
    // Qt emits clicked for a user's click but not for setChecked, so bringing a toggle to the
    // state does not send its command back. The lambda holds `this`, so the context must outlive
    // the button.
    if (!cmd.isEmpty()) QObject::connect(b, &QPushButton::clicked, &bar_, [this, cmd] { send(cmd); });
    return b;
}

QPushButton* SetContext::push_button(const QString& text, const QString& tip) {
    auto* b = new OptionButton(text, &bar_);
    if (!tip.isEmpty()) b->setToolTip(tip);
    // Inside a dialog, an auto-default button could be pressed by Enter meant for a field.
    b->setAutoDefault(false);
    add(b);
    return b;
}

QButtonGroup* SetContext::exclusive(const std::vector<QAbstractButton*>& buttons) {
    // The list must not be empty, as front() has no meaning then. Deleting the first button
    // deletes the group and ends the exclusivity.
    auto* g = new QButtonGroup(buttons.front());
    g->setExclusive(true);
    for (QAbstractButton* b : buttons) g->addButton(b);
    return g;
}

QLineEdit* SetContext::field(int width, const QString& tip, const QString& placeholder) {
    auto* f = new QLineEdit(&bar_);
    f->setFixedWidth(width);
    if (!tip.isEmpty()) f->setToolTip(tip);
    if (!placeholder.isEmpty()) f->setPlaceholderText(placeholder);
    // A click or Tab into the field selects its value, so a value typed
    // replaces it ("10", click, "5" is 5, never 105). A field Enter leaves
    // the focus in (nothing sent: a vector without a selection, a text that
    // is no number) has its text selected again. The sets' Enter handlers
    // never set the field's own text, so their order does not matter. Enter
    // sends a request (a vector, a size, a value to the tool): a field left
    // keeps its text for the request to come, and the sets that take a
    // value left say so themselves.
    widgets::value_field(*f, {}, widgets::Leaving::KeepsText);
    add(f);
    return f;
}

QLineEdit* SetContext::labelled_field(const QString& text, int width, const QString& tip, const QString& placeholder) {
    if (!text.isEmpty()) label(text);
    return field(width, tip, placeholder);
}

void SetContext::send_on_enter(QLineEdit* f, const QString& prefix) {
    // `live` is a snapshot taken when connecting: a field built in generation 4 goes quiet once
    // the bar's generation is 5. Blank text sends nothing, while " 12 " with prefix "R" sends
    // "R12".
    QObject::connect(f, &QLineEdit::returnPressed, &bar_, [this, f, prefix, live = live()] {
        if (!live()) return;
        const QString t = f->text().trimmed();
        if (!t.isEmpty()) send(prefix + t);
    });
}

void SetContext::option_field(QLineEdit* f, const QString& key, double scale) {
    f->setProperty("key", key);
    f->setProperty("scale", scale);
    set().fields[key] = f;
}

// The scale concerns display only, because Enter sends the text as typed. With scale 100 a state
// value of 0.5 is shown as 50, and typing 50 sends the prefix and "50", so the receiver of the
// command must expect the scaled number.
QLineEdit* SetContext::value_option_field(const QString& key, const QString& text, int width, const QString& tip,
                                          const QString& prefix, double scale) {
    QLineEdit* f = labelled_field(text, width, tip);
    option_field(f, key, scale);
    send_on_enter(f, prefix);
    return f;
}

QSpinBox* SetContext::spin(const QString& key, int lo, int hi, int width, const QString& prefix_cmd) {
    auto* s = new QSpinBox(&bar_);
    s->setRange(lo, hi);
    s->setFixedWidth(width);
    s->setProperty("key", key);
    add(s);
    set().spins.push_back({s, key});
    // Connected after setRange on purpose: a range of 2 to 100 moves the initial 0 to 2, which
    // would otherwise send a command during the build. Later setValue calls that change the number
    // do emit valueChanged, so code that syncs the box must block its signals.
    QObject::connect(s, &QSpinBox::valueChanged, &bar_, [this, prefix_cmd, live = live()](int v) {
        if (live()) send(prefix_cmd + QString::number(v));
    });
    return s;
}

void SetContext::attributes(bool layer) {
    if (layer && bar_.layers_provider) {
        const auto [names, current] = bar_.layers_provider();
        label("Warstwa:");
        auto* list = new QComboBox(&bar_);
        list->addItems(names);
        // A current layer missing from the names gives index -1, which leaves the list with no
        // choice shown.
        list->setCurrentIndex(int(names.indexOf(current)));
        list->setToolTip("Warstwa, na którą trafią nowe obiekty");
        list->setMinimumWidth(110);
        list->setFocusPolicy(Qt::NoFocus);
        add(list);
        keep("layer", list);
        // activated fires for a user's pick, not for setCurrentIndex, so selecting a layer from
        // code does not report a layer change.
        QObject::connect(list, &QComboBox::activated, &bar_,
                         [this, list](int i) { emit bar_.layer_changed(list->itemText(i)); });
        spacing(6);
    }
    // Without a colour provider the linetype list and the closing gap are left out too, even when
    // a linetype provider is installed.
    if (!bar_.color_provider) return;
    label("Kolor:");
    auto* color = new widgets::ColorCombo(&bar_);
    color->set_aci(bar_.color_provider());
    color->setToolTip("Kolor nowych obiektów (DuWarstwy = kolor warstwy)");
    color->setFocusPolicy(Qt::NoFocus);
    add(color);
    keep("color", color);
    QObject::connect(color, &widgets::ColorCombo::aci_chosen, &bar_,
                     [this](colors::Color v) { emit bar_.color_changed(v); });
    if (bar_.linetype_provider) {
        label("Linia:");
        auto* lt = new widgets::LinetypeCombo(&bar_);
        lt->set_lt(bar_.linetype_provider());
        lt->setToolTip("Typ linii nowych obiektów: ciągła, ukryta (przerywana), osiowa");
        lt->setFocusPolicy(Qt::NoFocus);
        add(lt);
        keep("linetype", lt);
        QObject::connect(lt, &widgets::LinetypeCombo::lt_chosen, &bar_,
                         [this](std::optional<std::string> v) { emit bar_.linetype_changed(v); });
    }
    spacing(10);
}

void SetContext::swallow_wheel(QWidget* w) { bar_.wheel_->install_on(w); }

// ---- bindings --------------------------------------------------------------

void SetContext::bind_toggle(QAbstractButton* b, const QString& key, std::optional<bool> missing, bool invert) {
    set().toggles.push_back({b, key, missing, invert});
}

void SetContext::bind_choice(std::vector<std::pair<QAbstractButton*, QVariant>> buttons, const QString& key,
                             const QVariant& fallback, bool only_present) {
    // Held through QPointer, so a button deleted before the set is dropped reads as null rather
    // than dangling.
    SetState::Choice c{{}, key, fallback, only_present};
    for (auto& [b, v] : buttons) c.buttons.emplace_back(b, v);
    set().choices.push_back(std::move(c));
}

// Emits without testing live(); send_on_enter and spin test it before calling, and a new handler
// that can fire during a rebuild has to do the same.
void SetContext::send(const QString& text) { emit bar_.command_text(text); }

}  // namespace vm::optbar
