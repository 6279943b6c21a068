// The drawing's context menu: the window's own actions (actions.h) for what
// is selected, in a fixed order, with a disabled header naming the
// selection, the tolerance presets for selected dimensions, and, without a
// selection, the repeat of the last command and the part flows.
//
// The entries are the shared actions, so their state is the menus' and tool
// bars' state; "Zaznacz identyczne" is enabled only where it can find
// something and is enabled again once the menu is gone.
#include "gui/mainwindow/context_menu.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QStatusBar>
#include <QUndoStack>

#include <algorithm>
#include <string>
#include <vector>

#include "core/analysis/parts.h"
#include "core/edit/explode.h"
#include "core/edit/similar.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "engine/commands/state_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"
#include "gui/canvas/modify.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

QString qnum(long long v) { return QString::fromStdString(num::int_text(v)); }

// Two blanks, a middle dot, two blanks.
const QString SEP = QStringLiteral("  ·  ");

// A size of the header: at most two decimals, a decimal comma.
QString size_text(double v) { return QString::fromStdString(num::shown(v, 2)); }

bool is_tol_dimension(const Entity& e) {
    return e.kind() == Kind::Dimension && static_cast<const Dimension&>(e).kind != DimKind::Leader;
}

}  // namespace

QString selection_header(const Document& doc, const std::set<int>& ids) {
    std::vector<int> present;
    for (int id : ids)
        if (doc.entities.get(id)) present.push_back(id);
    const std::optional<Box> box = analysis::bbox_of(present, analysis::lookup_in(doc));
    const double w = box ? box->xmax - box->xmin : 0.0, h = box ? box->ymax - box->ymin : 0.0;
    return "Zaznaczono: " + qnum(static_cast<long long>(present.size())) + SEP + size_text(w) + " × " + size_text(h);
}

std::unique_ptr<QMenu> MainWindow::build_context_menu() {
    auto m = std::make_unique<QMenu>(this);
    m->setObjectName("context_menu");
    m->setToolTipsVisible(true);
    if (!tab_) return m;
    canvas::Canvas& c = canvas();
    const Document& d = doc();
    const WindowActions& a = acts();
    std::vector<const Entity*> sel;
    for (int id : c.selected)
        if (const Entity* e = d.entities.get(id)) sel.push_back(e);
    const bool clip = canvas::clip_available();

    if (sel.empty()) {
        if (clip) {
            m->addAction(a.a_clip_paste);
            m->addAction(a.a_clip_orig);
            m->addSeparator();
        }
        if (!c.cmd.last_cmd.empty()) {
            QAction* again = m->addAction("Powtórz: " + QString::fromStdString(c.cmd.last_cmd).toUpper());
            QFont f = again->font();
            f.setBold(true);
            again->setFont(f);
            connect(again, &QAction::triggered, this, [this] {
                if (tab_) canvas().command("");
            });
            m->addSeparator();
        }
        m->addAction(a.a_fit);
        m->addAction(a.a_all);
        m->addSeparator();
        m->addAction(a.a_detect);
        m->addAction(a.a_layout);
        return m;
    }

    // 1. The header.
    const auto [g, part] = selection_part();
    const QString header =
        g ? "Poz. " + qnum(g->number) + SEP + QString::fromStdString(g->name) + SEP + qnum(g->qty()) + " szt."
          : selection_header(d, c.selected);
    m->addAction(header)->setEnabled(false);
    // 2. Export, the part flows.
    m->addSeparator();
    m->addAction(a.a_exp_sel);
    m->setDefaultAction(a.a_exp_sel);
    m->addAction(a.a_dimpart);
    m->addAction(a.a_newpart);
    m->addAction(a.a_same);
    const bool same = (g && g->qty() > 1) ||
                      std::any_of(sel.begin(), sel.end(), [](const Entity* e) { return similar::shape_key(*e); });
    a.a_same->setEnabled(same);
    // 3. Tolerances of the dimensions among the selection.
    m->addSeparator();
    std::vector<int> dims;
    for (const Entity* e : sel)
        if (is_tol_dimension(*e)) dims.push_back(e->id);
    if (!dims.empty()) tol_menu(*m->addMenu(qstr(TOL_MENU)), dims);
    // 4. One text: its editor.
    if (sel.size() == 1 && (sel[0]->kind() == Kind::Text || sel[0]->kind() == Kind::LaserText)) {
        const bool laser = sel[0]->kind() == Kind::LaserText;
        QAction* edit = m->addAction(icons::icon(laser ? "text_laser" : "text"), "Edytuj tekst…");
        connect(edit, &QAction::triggered, this, [this, id = sel[0]->id] { edit_text(id); });
    }
    // 5. Editing.
    if (std::any_of(sel.begin(), sel.end(), [](const Entity* e) { return explode::can_explode(*e); }))
        m->addAction(a.a_explode);
    if (sel.size() >= 2) {
        m->addAction(a.a_join);
        m->addAction(a.a_merge);
        m->addAction(a.a_overkill);
    }
    for (QAction* act : {a.a_move, a.a_copy, a.f_rot, a.f_mir, a.a_del}) m->addAction(act);
    // 6. Clipboard.
    m->addSeparator();
    for (QAction* act : {a.a_clip_cut, a.a_clip_copy, a.a_clip_base}) m->addAction(act);
    if (clip) {
        m->addAction(a.a_clip_paste);
        m->addAction(a.a_clip_orig);
    }
    // 7. Properties.
    m->addSeparator();
    QAction* props = m->addAction(icons::icon("props"), "Właściwości");
    connect(props, &QAction::triggered, this, [this] { show_panel("props"); });
    return m;
}

void MainWindow::context_menu(const QPoint& global) {
    std::unique_ptr<QMenu> m = build_context_menu();
    m->exec(global);
    acts().a_same->setEnabled(true);
}

void MainWindow::tol_menu(QMenu& menu, const std::vector<int>& dims) {
    for (const TolPreset& p : TOL_PRESETS) {
        if (p.label.empty()) {
            menu.addSeparator();
            continue;
        }
        QAction* act = menu.addAction(qstr(p.label));
        connect(act, &QAction::triggered, this, [this, dims, p] { apply_tol(dims, p.kind, p.upper, p.lower); });
    }
    menu.addSeparator();
    QAction* other = menu.addAction(icons::icon("props"), qstr(TOL_OTHER));
    other->setToolTip(qstr(TOL_OTHER_TIP));
    menu.setToolTipsVisible(true);
    connect(other, &QAction::triggered, this, [this] { show_panel("props"); });
}

void MainWindow::apply_tol(const std::vector<int>& ids, TolKind kind, std::optional<double> upper,
                           std::optional<double> lower) {
    if (!tab_) return;
    std::vector<EntityPtr> dims;
    for (int id : ids)
        if (EntityPtr e = doc().entities.get_ptr(id)) dims.push_back(std::move(e));
    const std::string msg = set_tolerance(doc(), qt_undo::pusher(undo()), dims, kind, upper, lower);
    statusBar()->showMessage(QString::fromStdString(msg), TOL_NOTICE_MS);
}

void MainWindow::wire_tab_menu(DocTab* t) {
    canvas::Canvas* c = t->canvas();
    connect(c, &canvas::Canvas::context_menu_requested, this, [this, c](const QPoint& global) {
        if (is_active(c)) context_menu(global);
    });
    // The checkable tool actions show the active canvas's tool, whatever
    // started or ended it.
    connect(c, &canvas::Canvas::prompt, this, [this, c] {
        if (is_active(c)) acts().sync_checks(canvas::optbar_state(*c).key);
    });
}

}  // namespace vm
