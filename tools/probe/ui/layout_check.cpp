#include "tools/probe/ui/layout_check.h"

#include <algorithm>
#include <set>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include "gui/widgets/elide_label.h"
#include "gui/widgets/picture_combo.h"
#include "gui/widgets/screen_area.h"
#include "tools/probe/ui/describe.h"
#include "tools/probe/ui/targets.h"

namespace vm::probe::ui {

namespace {

// Rounding of font metrics and styles: a text one pixel wider than its room
// still reads whole.
constexpr int TOL = 1;
// A group box's title: its left offset and padding in the theme.
constexpr int GROUP_TITLE_EDGE = 16;

Json size_json(QSize s) { return Json::array({s.width(), s.height()}); }

Json brief(QWidget* w, QWidget* place) {
    Json j = Json::object();
    const std::string kind = kind_of(w);
    j["kind"] = kind.empty() ? std::string(w->metaObject()->className()) : kind;
    if (!w->objectName().isEmpty()) j["name"] = w->objectName().toStdString();
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = plain_text(b->text(), false);
    else if (auto* l = qobject_cast<QLabel*>(w))
        text = label_text(l);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        text = c->currentText();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        text = plain_text(g->title(), false);
    if (!text.isEmpty()) j["text"] = text.toStdString();
    // Through the screen: `w` may stand above the place (the window that
    // clips it), where mapping down to the place is not defined.
    const QPoint p = w->mapToGlobal(QPoint(0, 0)) - place->mapToGlobal(QPoint(0, 0));
    j["geom"] = Json::array({p.x(), p.y(), w->width(), w->height()});
    return j;
}

// Parts of other widgets and of the style, never checked on their own.
bool part_of_style(const QWidget* w) {
    return qobject_cast<const QScrollBar*>(w) || qobject_cast<const QSizeGrip*>(w) || w->objectName().startsWith("qt_");
}

// The visible widgets under the place, containers and controls alike; the
// insides of controls (a combo's field, a list's viewport) are the
// controls' own, except a group box's.
void visible_widgets(QWidget* w, QWidget* place, std::vector<QWidget*>& out) {
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || part_of_style(c) || !c->isVisibleTo(place) || c->size().isEmpty()) continue;
        out.push_back(c);
        if (kind_of(c).empty() || qobject_cast<QGroupBox*>(c)) visible_widgets(c, place, out);
    }
}

// The widgets that `parent`'s layout (with the layouts inside it) places.
std::set<QWidget*> laid_out(QWidget* parent) {
    std::set<QWidget*> out;
    std::vector<QLayout*> todo;
    if (parent->layout()) todo.push_back(parent->layout());
    while (!todo.empty()) {
        QLayout* l = todo.back();
        todo.pop_back();
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem* it = l->itemAt(i);
            if (!it) continue;
            if (QWidget* c = it->widget())
                out.insert(c);
            else if (QLayout* sub = it->layout())
                todo.push_back(sub);
        }
    }
    return out;
}

void overlaps(const std::vector<QWidget*>& all, QWidget* place, Json& problems) {
    std::set<QWidget*> parents;
    for (QWidget* w : all) parents.insert(w->parentWidget());
    const std::set<QWidget*> shown(all.begin(), all.end());
    for (QWidget* parent : parents) {
        std::vector<QWidget*> row;
        for (QWidget* c : laid_out(parent))
            if (shown.count(c)) row.push_back(c);
        // In the order the user reads them.
        std::sort(row.begin(), row.end(),
                  [](QWidget* a, QWidget* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
        for (std::size_t i = 0; i < row.size(); ++i)
            for (std::size_t k = i + 1; k < row.size(); ++k) {
                const QRect common = row[i]->geometry() & row[k]->geometry();
                if (common.width() < 1 || common.height() < 1) continue;
                problems.push_back(
                    Json{{"problem", "overlap"}, {"a", brief(row[i], place)}, {"b", brief(row[k], place)}});
            }
    }
}

// The innermost parent (or the window) that cuts the control off.
QWidget* clipping_parent(QWidget* w) {
    for (QWidget* a = w->parentWidget(); a; a = a->isWindow() ? nullptr : a->parentWidget()) {
        const QRect r(w->mapTo(a, QPoint(0, 0)), w->size());
        bool x = true, y = true;
        // A scroll area's viewport cuts only along an axis it cannot scroll.
        if (auto* sa = qobject_cast<QAbstractScrollArea*>(a->parentWidget()); sa && sa->viewport() == a) {
            x = sa->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
            y = sa->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        }
        const bool past_x = r.left() < 0 || r.right() > a->width() - 1 + TOL;
        const bool past_y = r.top() < 0 || r.bottom() > a->height() - 1 + TOL;
        if ((x && past_x) || (y && past_y)) return a;
    }
    return nullptr;
}

// The size the control's text needs when it does not fit; nothing when it
// fits, when there is no text, or when it is drawn elided with the whole
// text in the tooltip.
std::optional<QSize> text_needs(QWidget* w) {
    if (auto* e = dynamic_cast<widgets::ElideLabel*>(w)) {
        if (!e->elided() || e->toolTip() == e->text()) return std::nullopt;
        return e->sizeHint();
    }
    const QFontMetrics fm(w->font());
    QSize need;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().trimmed().isEmpty() || !l->pixmap().isNull()) return std::nullopt;
        if (l->wordWrap()) {
            const int h = l->heightForWidth(l->width());
            need = QSize(l->minimumSizeHint().width(), h > 0 ? h : l->sizeHint().height());
        } else {
            need = l->sizeHint();
        }
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QString text = plain_text(b->text(), false);
        if (text.isEmpty()) return std::nullopt;
        // A text of several lines: its widest line, each line's height.
        int tw = 0;
        const QStringList lines = text.split('\n');
        for (const QString& l : lines) tw = std::max(tw, fm.horizontalAdvance(l));
        const int th = fm.height() * static_cast<int>(lines.size());
        if (b->hasHeightForWidth()) {
            // Its text wraps: the longest word across, every line down.
            need = QSize(b->minimumSizeHint().width(), b->heightForWidth(b->width()));
            if (need.width() <= w->width() + TOL && need.height() <= w->height() + TOL) return std::nullopt;
            return need;
        }
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // The border the style draws round a button's face (none on a flat link).
        const int edge = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
            const int ind = w->style()->pixelMetric(
                check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
            const int gap = w->style()->pixelMetric(
                check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
            need = QSize(ind + gap + icon + tw, th);
        } else if (auto* t = qobject_cast<QToolButton*>(w)) {
            switch (t->toolButtonStyle()) {
                case Qt::ToolButtonIconOnly: return std::nullopt;
                case Qt::ToolButtonTextUnderIcon: need = QSize(std::max(tw, icon), th + t->iconSize().height()); break;
                default: need = QSize(tw + (t->toolButtonStyle() == Qt::ToolButtonTextOnly ? 0 : icon), th);
            }
            need.rwidth() += 2 * edge;
        } else {
            need = QSize(tw + icon + 2 * edge, th);
        }
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->currentText().isEmpty()) return std::nullopt;
        // A list of pictures showing only its picture has given up its text.
        if (auto* p = dynamic_cast<widgets::PictureCombo*>(c); p && p->picture_only()) return std::nullopt;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        opt.currentIcon = c->itemIcon(c->currentIndex());
        opt.iconSize = c->iconSize();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        const int icon = opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4;
        const int tw = fm.horizontalAdvance(c->currentText()) + icon;
        // The toolkit cuts a choice that does not fit with "…"; it reads
        // whole when the tooltip names it.
        if (tw <= field.width() + TOL || c->toolTip().contains(c->currentText())) return std::nullopt;
        return QSize(c->width() - field.width() + tw, c->height());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const QString title = plain_text(g->title(), false);
        if (title.isEmpty()) return std::nullopt;
        need = QSize(fm.horizontalAdvance(title) + GROUP_TITLE_EDGE, 0);
    } else {
        return std::nullopt;
    }
    if (need.width() <= w->width() + TOL && need.height() <= w->height() + TOL) return std::nullopt;
    return need;
}

}  // namespace

Json layout_check(QWidget* place) {
    Json problems = Json::array();
    std::vector<QWidget*> all;
    visible_widgets(place, place, all);
    overlaps(all, place, problems);
    for (QWidget* w : all) {
        if (kind_of(w).empty()) continue;
        if (QWidget* a = clipping_parent(w))
            problems.push_back(Json{{"problem", "outside"}, {"control", brief(w, place)}, {"of", brief(a, place)}});
        if (const auto need = text_needs(w))
            problems.push_back(Json{{"problem", "cut"}, {"control", brief(w, place)}, {"needs", size_json(*need)}});
    }
    QWidget* win = place->window();
    const auto area = screen_area::available(win);
    if (area && (win->width() > area->width() || win->height() > area->height()))
        problems.push_back(
            Json{{"problem", "window"}, {"size", size_json(win->size())}, {"screen", size_json(area->size())}});
    return Json{{"screen", area ? size_json(area->size()) : Json(nullptr)},
                {"window", size_json(win->size())},
                {"problems", problems}};
}

}  // namespace vm::probe::ui
