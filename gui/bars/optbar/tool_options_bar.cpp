#include "gui/bars/optbar/tool_options_bar.h"

#include <QAbstractButton>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

#include "core/geom/num.h"
#include "gui/bars/optbar/option_sets.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/elide_label.h"
#include "gui/widgets/flow_layout.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::optbar {

namespace {

constexpr std::string_view QSS =
    "#optbar { background: #F5F2ED; border-bottom: 1px solid #D4CFC8; }\n"
    "#optbar QLabel#tname { font-weight: bold; font-size: 12px; color: #1A1814; }\n"
    "#optbar QLabel#hint { color: #5A5650; }\n"
    "#optbar QPushButton { padding: 3px 10px; font-weight: normal; }\n"
    "#optbar QPushButton:checked { font-weight: bold; }\n"
    "#optbar QLineEdit { padding: 2px 5px; }\n";

// The header's 20 × 20 picture, drawn once per icon and screen scale.
// Never destroyed: at exit pixmaps would outlive the application.
QPixmap header_icon(std::string_view name, qreal dpr) {
    static auto* made = new QHash<QPair<QString, qreal>, QPixmap>();
    const QPair<QString, qreal> key{qs(name), dpr};
    auto it = made->constFind(key);
    if (it != made->constEnd()) return *it;
    return made->insert(key, icons::icon(name).pixmap(QSize(20, 20), dpr)).value();
}

void set_checked(QAbstractButton* b, bool on) {
    if (!b || b->isChecked() == on) return;
    const QSignalBlocker block(b);
    b->setChecked(on);
}

}  // namespace

ToolOptionsBar::ToolOptionsBar(QWidget* parent)
    : QWidget(parent), ctx_(std::make_unique<SetContext>(*this)), set_(std::make_unique<SetState>()) {
    setObjectName("optbar");
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(qs(QSS));
    // Never asks the window for width: the options wrap instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(START_HEIGHT);
    flow_ = new widgets::FlowLayout(this);
    flow_->setContentsMargins(8, 3, 8, 3);
    flow_->setSpacing(6);
    wheel_ = new widgets::WheelFilter(this);
    set_tool({});
}

ToolOptionsBar::~ToolOptionsBar() {
    // The controls go while the bar is whole: none of their last signals
    // may reach a half-destroyed bar.
    clear();
    for (const QPointer<QWidget>& w : dying_) delete w.data();
}

QLineEdit* ToolOptionsBar::option_field(const QString& key) const {
    auto it = set_->fields.find(key);
    return it == set_->fields.end() ? nullptr : it->second.data();
}

void ToolOptionsBar::clear() {
    ++generation_;
    while (QLayoutItem* it = flow_->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // Out of the layout and out of sight at once, deleted later: the
            // control may be the one whose signal led here. Not reparented:
            // leaving the bar's style sheet restyles every control (lists
            // even make their popups) and would double the rebuild's cost.
            w->hide();
            w->setObjectName({});
            w->deleteLater();
            dying_.emplace_back(w);
        }
        delete it;
    }
    std::erase_if(dying_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    set_ = std::make_unique<SetState>();
    compact_ = false;
    full_width_.reset();
}

void ToolOptionsBar::set_tool(const QString& key, std::optional<double> dim_dir, const OptState& draw) {
    std::optional<QString> mode;
    if (key == "array" && !text_of(draw, "arr_mode").isEmpty()) mode = text_of(draw, "arr_mode");
    if (built_ && key == key_ && mode == arr_mode_) {
        sync(dim_dir, draw);
        return;
    }
    built_ = true;
    key_ = key;
    clear();
    arr_mode_ = mode;
    state_ = draw;

    const ToolInfo* info = find_tool_info(key);
    QString hint = info ? qs(info->hint) : QString();
    auto* icon = new QLabel(this);
    icon->setPixmap(header_icon(info ? info->icon : "select", devicePixelRatioF()));
    ctx_->add(icon);
    auto* title = new QLabel(info ? qs(info->title) : key, this);
    title->setObjectName("tname");
    title->setToolTip(hint);
    ctx_->add(title);
    ctx_->spacing(12);

    set_->set = find_set(key);
    if (set_->set) {
        set_->set->build(*ctx_);
        if (!set_->set->hint.empty()) hint = qs(set_->set->hint);
    }

    // Cut with "…" where the row leaves it too little room; whole in its tooltip.
    auto* h = new widgets::ElideLabel(this);
    h->set_text(hint, hint);
    h->setObjectName("hint");
    h->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ctx_->add(h, 1);
    show_controls();

    sync(dim_dir, draw);
}

// Shown together at once: the toolkit would show each new control on the
// next turn, and every one of those shows lays the whole bar out again.
void ToolOptionsBar::show_controls() {
    flow_->setEnabled(false);
    for (int i = 0; i < flow_->count(); ++i) {
        QWidget* w = flow_->itemAt(i)->widget();
        if (w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    }
    flow_->setEnabled(true);
    flow_->invalidate();
}

void ToolOptionsBar::sync(std::optional<double> dim_dir, const OptState& draw) {
    state_ = draw;
    dim_dir_ = dim_dir;
    sync_bindings();
    sync_option_fields();
    if (set_->set && set_->set->sync) set_->set->sync(*ctx_);
    // A control the toolkit has not shown yet tells the layout nothing of
    // its new text: the layout measures it again.
    for (int i = 0; i < flow_->count(); ++i) {
        QWidget* w = flow_->itemAt(i)->widget();
        if (w && w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            flow_->invalidate();
            break;
        }
    }
    if (!compact_) full_width_ = flow_->one_row_width(false);
    // Forced while compact: texts just set (the array's "Długość X") are
    // shortened again.
    update_compact(compact_);
}

void ToolOptionsBar::sync_bindings() {
    for (const SetState::Toggle& t : set_->toggles) {
        std::optional<bool> v = t.missing;
        if (has(state_, t.key) && !is_nothing(state_, t.key)) v = flag(state_, t.key);
        if (v) set_checked(t.button, t.invert ? !*v : *v);
    }
    for (const SetState::Choice& c : set_->choices) {
        if (c.only_present && !has(state_, c.key)) continue;
        QAbstractButton* on = nullptr;
        if (has(state_, c.key))
            for (const auto& [b, v] : c.buttons)
                if (v.typeId() == QMetaType::Bool ? flag(state_, c.key) == v.toBool()
                                                  : text_of(state_, c.key) == v.toString()) {
                    on = b;
                    break;
                }
        if (!on)
            for (const auto& [b, v] : c.buttons)
                if (v == c.fallback) on = b;
        set_checked(on, true);
    }
    for (const SetState::Spin& s : set_->spins) {
        if (!s.spin || !has(state_, s.key) || is_nothing(state_, s.key)) continue;
        bool ok = false;
        const double v = state_.value(s.key).toDouble(&ok);
        if (!ok || !std::isfinite(v)) continue;
        const int n = int(std::lround(std::clamp(v, double(s.spin->minimum()), double(s.spin->maximum()))));
        if (s.spin->value() == n) continue;
        const QSignalBlocker block(s.spin);
        s.spin->setValue(n);
    }
}

// Nothing empties a field (its placeholder shows); a number shows times
// the field's scale with at most three decimals and a decimal comma. A field
// the user is typing in is never overwritten.
void ToolOptionsBar::sync_option_fields() {
    for (const auto& [key, f] : set_->fields) {
        if (!f || f->hasFocus() || !has(state_, key)) continue;
        if (is_nothing(state_, key)) {
            if (!f->text().isEmpty()) f->clear();
            continue;
        }
        bool ok = false;
        const double v = state_.value(key).toDouble(&ok);
        if (!ok || !std::isfinite(v)) continue;
        const QString t = QString::fromStdString(num::shown(v * f->property("scale").toDouble(), 3));
        if (f->text() != t) f->setText(t);
    }
}

void ToolOptionsBar::set_color(const colors::Color& value) {
    if (auto* c = ctx_->find<widgets::ColorCombo>("color")) c->set_aci(value);
}

void ToolOptionsBar::set_linetype(const std::optional<std::string>& value) {
    if (auto* c = ctx_->find<widgets::LinetypeCombo>("linetype")) c->set_lt(value);
}

bool ToolOptionsBar::focus_first(const QString& ch) {
    QLineEdit* f = first_array_field(*ctx_);
    if (!f) return false;
    f->setFocus(Qt::OtherFocusReason);
    f->setText(ch);
    if (!ch.isEmpty()) emit param_changed(f->property("arrkey").toString(), ch);
    return true;
}

void ToolOptionsBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    update_compact(false);
}

bool ToolOptionsBar::eventFilter(QObject* watched, QEvent* e) {
    const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride;
    if (key && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && watched->property("arrkey").isValid()) {
        // Claimed before any shortcut of the window sees it.
        e->accept();
        if (e->type() == QEvent::KeyPress) emit cancel_requested();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace vm::optbar
