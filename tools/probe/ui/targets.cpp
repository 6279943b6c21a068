#include "tools/probe/ui/targets.h"

#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVariant>

#include "core/geom/num.h"
#include "tools/probe/ui/describe.h"

namespace vm::probe::ui {

namespace {

std::vector<Place>& places() {
    static std::vector<Place> p;
    return p;
}

// Widgets the drivers never list: parts of other controls and of the style.
bool skipped(const QWidget* w) {
    return w->isWindow() || qobject_cast<const QScrollBar*>(w) || qobject_cast<const QSizeGrip*>(w) ||
           w->objectName().startsWith("qt_scrollarea_");
}

// The direct children of `w` in the order its layouts hold them, then the
// ones outside any layout in the order they were made.
std::vector<QWidget*> ordered_children(QWidget* w) {
    std::vector<QWidget*> out;
    if (auto* tw = qobject_cast<QTabWidget*>(w)) {
        out.push_back(tw->tabBar());
        // Buttons beside the tabs (the side panel's pin).
        for (const Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner})
            if (QWidget* c = tw->cornerWidget(corner)) out.push_back(c);
        if (tw->currentWidget()) out.push_back(tw->currentWidget());
        return out;
    }
    if (auto* sa = qobject_cast<QScrollArea*>(w)) {
        if (sa->widget()) out.push_back(sa->widget());
        return out;
    }
    std::set<QWidget*> seen;
    std::function<void(QLayout*)> walk = [&](QLayout* l) {
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem* it = l->itemAt(i);
            if (!it) continue;
            if (QWidget* c = it->widget()) {
                if (seen.insert(c).second) out.push_back(c);
            } else if (QLayout* sub = it->layout()) {
                walk(sub);
            }
        }
    };
    if (w->layout()) walk(w->layout());
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && seen.insert(c).second) out.push_back(c);
    return out;
}

void collect(QWidget* w, QWidget* root, bool hidden, std::vector<QWidget*>& out) {
    for (QWidget* c : ordered_children(w)) {
        if (skipped(c)) continue;
        if (!hidden && !c->isVisibleTo(root)) continue;
        const bool control = !kind_of(c).empty();
        if (control) out.push_back(c);
        // A checkable group is a control that holds controls.
        if (!control || qobject_cast<QGroupBox*>(c)) collect(c, root, hidden, out);
    }
}

QString norm(const QString& s) { return s.trimmed(); }

QString no_colon(QString s) {
    s = s.trimmed();
    if (s.endsWith(':')) s.chop(1);
    return s.trimmed();
}

// The text a user reads on a control that is pressed by its text.
std::optional<QString> own_text(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return plain_text(b->text(), false);
    if (auto* g = qobject_cast<QGroupBox*>(w); g && g->isCheckable()) return plain_text(g->title(), false);
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text().contains("<a ")) return label_text(l);
    return std::nullopt;
}

// The controls of a form row or after a label, from the label on.
std::vector<QWidget*> after_label(QLabel* label, const std::vector<QWidget*>& all) {
    std::vector<QWidget*> out;
    if (label->buddy()) out.push_back(label->buddy());
    if (const auto fr = form_row(label); fr && fr->is_label) {
        for (QWidget* c : all)
            if (c != label)
                if (const auto other = form_row(c); other && other->form == fr->form && other->row == fr->row)
                    out.push_back(c);
        return out;
    }
    bool past = false;
    for (QWidget* c : all) {
        if (c == label)
            past = true;
        else if (past && !qobject_cast<QLabel*>(c))
            out.push_back(c);
    }
    return out;
}

bool holds(QLayout* l, QWidget* w) {
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* it = l->itemAt(i);
        if (it->widget() == w || (it->layout() && holds(it->layout(), w))) return true;
    }
    return false;
}

std::optional<FormRow> find_form(QLayout* l, QWidget* w) {
    if (auto* form = qobject_cast<QFormLayout*>(l)) {
        for (int r = 0; r < form->rowCount(); ++r)
            for (const auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                QLayoutItem* it = form->itemAt(r, role);
                if (!it) continue;
                if (it->widget() == w || (it->layout() && holds(it->layout(), w)))
                    return FormRow{form, r, role == QFormLayout::LabelRole && it->widget() == w};
            }
    }
    for (int i = 0; i < l->count(); ++i)
        if (QLayout* sub = l->itemAt(i)->layout())
            if (auto f = find_form(sub, w)) return f;
    return std::nullopt;
}

using Matches = std::vector<Target>;

Target of(QWidget* w) {
    Target t;
    t.widget = w;
    return t;
}

// The first rule that matches anything, in the order of the header.
Matches by_text(QWidget* root, const QList<QAction*>& actions, const QString& sel) {
    const std::vector<QWidget*> all = controls(root);
    Matches m;
    // Own text: controls, tabs, menu entries, actions.
    for (QWidget* w : all) {
        if (auto t = own_text(w); t && *t == sel) m.push_back(of(w));
        if (auto* bar = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && (plain_text(bar->tabText(i), false) == sel || tab_key(bar, i) == sel)) {
                    Target t = of(w);
                    t.index = i;
                    m.push_back(t);
                }
    }
    QList<QAction*> acts = actions;
    if (auto* menu = qobject_cast<QMenu*>(root)) acts += menu->actions();
    for (QAction* a : acts) {
        if (a->isSeparator() || !a->isVisible()) continue;
        if (plain_text(a->text(), false) == sel || a->objectName() == sel) {
            Target t = of(qobject_cast<QMenu*>(root));
            t.action = a;
            m.push_back(t);
        }
    }
    if (!m.empty()) return m;
    // The control after the label with that text.
    for (QWidget* w : all)
        if (auto* l = qobject_cast<QLabel*>(w); l && no_colon(label_text(l)) == no_colon(sel)) {
            const auto next = after_label(l, all);
            if (!next.empty()) m.push_back(of(next.front()));
        }
    if (!m.empty()) return m;
    // Placeholder.
    for (QWidget* w : all) {
        QString ph;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            ph = e->placeholderText();
        else if (auto* te = qobject_cast<QTextEdit*>(w))
            ph = te->placeholderText();
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
            ph = pe->placeholderText();
        if (!ph.isEmpty() && norm(ph) == sel) m.push_back(of(w));
    }
    if (!m.empty()) return m;
    // Tooltip (tabs too).
    for (QWidget* w : all) {
        if (!w->toolTip().isEmpty() && plain_text(w->toolTip(), Qt::mightBeRichText(w->toolTip())) == sel)
            m.push_back(of(w));
        if (auto* bar = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && norm(bar->tabToolTip(i)) == sel) {
                    Target t = of(w);
                    t.index = i;
                    m.push_back(t);
                }
    }
    if (!m.empty()) return m;
    for (QWidget* w : all)
        if (w->objectName() == sel) m.push_back(of(w));
    return m;
}

// A number in brackets at the end: "SEL[n]" or "SEL[r,c]".
struct Suffix {
    std::string base;
    std::vector<int> nums;
};
std::optional<Suffix> bracket_suffix(const std::string& s) {
    if (s.size() < 3 || s.back() != ']') return std::nullopt;
    const auto open = s.rfind('[');
    if (open == std::string::npos || open == 0) return std::nullopt;
    Suffix out;
    out.base = s.substr(0, open);
    const std::string inner = s.substr(open + 1, s.size() - open - 2);
    std::size_t from = 0;
    while (true) {
        const auto comma = inner.find(',', from);
        const auto v =
            num::parse_int(inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!v || *v < 1 || *v > 1000000) return std::nullopt;
        out.nums.push_back(static_cast<int>(*v));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (out.nums.size() > 2) return std::nullopt;
    return out;
}

}  // namespace

bool register_place(Place p) {
    places().push_back(std::move(p));
    return true;
}

const Place* find_place(const std::string& name, unsigned driver) {
    for (const Place& p : places())
        if (p.name == name && (p.drivers & driver)) return &p;
    return nullptr;
}

std::vector<QWidget*> controls(QWidget* root, bool hidden) {
    std::vector<QWidget*> out;
    if (root) collect(root, root, hidden, out);
    return out;
}

std::optional<FormRow> form_row(QWidget* w) {
    // The control, or the widget of the form's field that holds it.
    for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget()) {
        if (QLayout* l = p->parentWidget()->layout())
            if (auto f = find_form(l, p)) return f;
        if (p->isWindow()) break;
    }
    return std::nullopt;
}

QString plain_text(const QString& s, bool rich) {
    QString t = rich ? QTextDocumentFragment::fromHtml(s).toPlainText() : s;
    if (!rich) {
        // "&&" is a written "&"; a single "&" marks the mnemonic.
        t.replace("&&", QString(QChar(0xE000)));
        t.remove('&');
        t.replace(QChar(0xE000), '&');
        const auto tab = t.indexOf('\t');  // a menu entry's shortcut
        if (tab >= 0) t.truncate(tab);
    }
    return t.trimmed();
}

QString tab_key(const QTabBar* bar, int i) {
    const QVariant d = bar->tabData(i);
    return d.typeId() == QMetaType::QString ? d.toString() : QString();
}

QString label_text(const QWidget* w) {
    const auto* l = qobject_cast<const QLabel*>(w);
    if (!l) return {};
    const bool rich =
        l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    return plain_text(l->text(), rich);
}

std::optional<Target> resolve(QWidget* root, const QList<QAction*>& actions, const std::string& selector) {
    if (selector.empty()) {
        Target t;
        t.widget = root;
        return t;
    }
    const std::vector<QWidget*> all = controls(root);
    Matches m;
    int nth = 1;
    const auto suffix = bracket_suffix(selector);
    if (suffix && !suffix->base.empty()) {
        auto base = resolve(root, actions, suffix->base);
        if (suffix->nums.size() == 2) {
            auto* view = base ? qobject_cast<QAbstractItemView*>(base->widget) : nullptr;
            if (!view) return std::nullopt;
            base->row = suffix->nums[0] - 1;
            base->col = suffix->nums[1] - 1;
            // A control standing in the cell (a table's combo box) is the target itself.
            if (view->model())
                if (QWidget* cell = view->indexWidget(view->model()->index(base->row, base->col, view->rootIndex()))) {
                    base->widget = cell;
                    base->row = base->col = -1;
                }
            return base;
        }
        nth = suffix->nums[0];
        const std::string& b = suffix->base;
        // Resolve the base again keeping every match.
        if (b[0] == '#' || b[0] == '@') {
            for (QWidget* w : all) {
                const bool hit = b[0] == '#' ? w->objectName() == QString::fromStdString(b.substr(1))
                                             : w->property("key").toString() == QString::fromStdString(b.substr(1));
                if (hit) m.push_back(of(w));
            }
        } else {
            m = by_text(root, actions, norm(QString::fromStdString(b)));
        }
    } else if (selector[0] == '#' || selector[0] == '@') {
        const QString want = QString::fromStdString(selector.substr(1));
        for (QWidget* w : all) {
            const bool hit = selector[0] == '#' ? w->objectName() == want : w->property("key").toString() == want;
            if (hit) m.push_back(of(w));
        }
        if (selector[0] == '#' && root->objectName() == want) m.insert(m.begin(), of(root));
        if (selector[0] == '#')
            for (QAction* a : actions)
                if (a->objectName() == want) {
                    Target t;
                    t.action = a;
                    m.push_back(t);
                }
    } else if (const auto hash = selector.rfind('#');
               hash != std::string::npos && hash > 0 && num::parse_int(selector.substr(hash + 1)).has_value()) {
        const int n = static_cast<int>(*num::parse_int(selector.substr(hash + 1)));
        const QString label = no_colon(QString::fromStdString(selector.substr(0, hash)));
        for (QWidget* w : all)
            if (auto* l = qobject_cast<QLabel*>(w); l && no_colon(label_text(l)) == label) {
                const auto row = after_label(l, all);
                if (n >= 1 && n <= static_cast<int>(row.size())) m.push_back(of(row[static_cast<std::size_t>(n - 1)]));
            }
    } else {
        m = by_text(root, actions, norm(QString::fromStdString(selector)));
    }
    if (nth < 1 || nth > static_cast<int>(m.size())) return std::nullopt;
    return m[static_cast<std::size_t>(nth - 1)];
}

}  // namespace vm::probe::ui
