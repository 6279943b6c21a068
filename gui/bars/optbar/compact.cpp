// Compact mode of the tool options bar: when the bar is narrower than its
// options in one row (the full width, measured in the full look), labels and
// buttons take their short forms from SHORT_TEXT or hide, lists narrow to
// COMPACT_COMBO (naming their choice whole in the tooltip), and the controls
// marked "wide" give way to those marked "narrow". The height always follows
// the rows the flow layout needs.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "gui/bars/optbar/tool_options_bar.h"
#include "gui/widgets/flow_layout.h"
#include "gui/widgets/toolbox_tables.h"

namespace vm::optbar {

namespace {

QString text_of(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return static_cast<QPushButton*>(w)->text();
}

void set_text(QWidget* w, const QString& t) {
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else
        static_cast<QPushButton*>(w)->setText(t);
}

// A narrowed list may cut its choice: its tooltip then names the choice
// whole, under the list's own tip.
void show_choice_in_tip(QComboBox* c, bool compact) {
    if (!c->property("owntip").isValid()) {
        c->setProperty("owntip", c->toolTip());
        QObject::connect(c, &QComboBox::currentTextChanged, c, [c] {
            if (c->property("choicetip").toBool()) show_choice_in_tip(c, true);
        });
    }
    const QString own = c->property("owntip").toString();
    c->setProperty("choicetip", compact);
    const QString choice = c->currentText();
    c->setToolTip(compact && !choice.isEmpty() ? (own.isEmpty() ? choice : own + "\n" + choice) : own);
}

void narrow_list(QComboBox* c, bool compact) {
    show_choice_in_tip(c, compact);
    if (!c->property("minw").isValid()) c->setProperty("minw", c->minimumWidth());
    const int own = c->property("minw").toInt();
    if (compact) {
        c->setMinimumWidth(std::min(own, ToolOptionsBar::COMPACT_COMBO));
        c->setMaximumWidth(ToolOptionsBar::COMPACT_COMBO);
    } else {
        c->setMinimumWidth(own);
        c->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// A text the widget shows now, or the long text it stands for.
void shorten(QWidget* w) {
    const auto& table = widgets::SHORT_TEXT();
    QString t = text_of(w);
    const QVariant long_text = w->property("longtext");
    if (long_text.isValid()) {
        auto it = table.find(long_text.toString());
        if (it != table.end() && it->second == t) t = long_text.toString();
    }
    auto it = table.find(t);
    if (it == table.end()) return;
    w->setProperty("longtext", t);
    if (it->second.isEmpty()) {
        w->hide();
        w->setProperty("chid", true);
    } else {
        set_text(w, it->second);
    }
}

void restore(QWidget* w) {
    const QVariant long_text = w->property("longtext");
    if (long_text.isValid()) {
        set_text(w, long_text.toString());
        w->setProperty("longtext", QVariant());
    }
    if (w->property("chid").toBool()) {
        w->setProperty("chid", QVariant());
        w->show();
    }
}

}  // namespace

bool ToolOptionsBar::compact_wanted() const {
    return full_width_ && width() >= COMPACT_MIN_BAR && width() < *full_width_;
}

void ToolOptionsBar::update_compact(bool force) {
    const bool wanted = compact_wanted();
    if (wanted != compact_ || force) {
        compact_ = wanted;
        apply_look();
    }
    fit_height();
}

void ToolOptionsBar::apply_look() {
    // Every show or hide would lay the bar out again: once, at the end.
    flow_->setEnabled(false);
    for (int i = 0; i < flow_->count(); ++i) {
        QWidget* w = flow_->itemAt(i)->widget();
        if (!w) continue;
        const QString mode = w->property("cmode").toString();
        if (mode == "wide") w->setVisible(!compact_);
        if (mode == "narrow") w->setVisible(compact_);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            // The rectangle's choice list keeps its own width.
            if (c->objectName() != "rect_choice") narrow_list(c, compact_);
            continue;
        }
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QPushButton*>(w)) continue;
        if (w->objectName() == "tname" || w->objectName() == "hint") continue;
        compact_ ? shorten(w) : restore(w);
    }
    flow_->setEnabled(true);
    flow_->invalidate();
}

void ToolOptionsBar::fit_height() {
    if (width() < COMPACT_MIN_BAR) return;
    const int h = flow_->heightForWidth(width());
    if (h != height() || h != minimumHeight()) setFixedHeight(h);
}

}  // namespace vm::optbar
