// The part flows of the main window: the active drawing's recognised
// positions (kept in the drawing, outside the undo history, shown on the
// parts page), recognition, renaming, the detail layout beside the assembly,
// dimensioning a part in place, a part made from the selection, removing a
// position, and selecting identical objects.
//
// The list goes stale when the drawing changes under it (an id of a part
// deleted, replaced by an edit or undone, or moved onto a detail layer):
// the layout and the dimensioning in place recognise anew first, and the
// names the user gave follow their shapes.
#include <QDockWidget>
#include <QLabel>
#include <QPointer>
#include <QUndoStack>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/parts.h"
#include "core/edit/similar.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "engine/commands/settings_scope.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_step.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/parts_panel.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

QString qnum(long long v) { return QString::fromStdString(num::int_text(v)); }

// Texts, laser texts and dimensions are never part geometry.
bool is_geometry(const Entity& e) {
    // The test lists what is excluded, so a newly added entity kind counts as part geometry until
    // it is named here.
    const Kind k = e.kind();
    return k != Kind::Dimension && k != Kind::Text && k != Kind::LaserText;
}

// The selected ids that exist and are part geometry off the detail and
// label layers, ascending.
std::set<int> usable_selection(const Document& doc, const std::set<int>& selected) {
    std::set<int> out;
    for (int id : selected) {
        const Entity* e = doc.entities.get(id);
        // Ids come in ascending order from a set, so inserting with the end as hint avoids a
        // search for each one.
        if (e && is_geometry(*e) && !layout::is_layout_layer(e->layer)) out.insert(out.end(), id);
    }
    return out;
}

// Takes the ids out of a part: outline, sub-contours, holes (kinds kept)
// and loose ids; what is left empty goes.
void take_out(analysis::Part& p, const std::set<int>& ids) {
    // The id lists are thinned first and the emptied ones dropped after. Taking out 4 and 5 turns
    // the sub-contours {4, 5}, {6} into {6}. The part itself stays, even if its outline ends up
    // empty.
    auto keep = [&](std::vector<int>& v) { std::erase_if(v, [&](int id) { return ids.count(id) != 0; }); };
    keep(p.body);
    keep(p.extra);
    for (auto& s : p.subs) keep(s);
    std::erase_if(p.subs, [](const std::vector<int>& s) { return s.empty(); });
    for (auto& h : p.holes) keep(h.ents);
    std::erase_if(p.holes, [](const analysis::Hole& h) { return h.ents.empty(); });
}

// Lets groups() return a reference when no tab is active; a temporary list would be gone before
// the caller could read it.
const analysis::PartGroups NO_GROUPS;

}  // namespace

// ---- the list --------------------------------------------------------------

const analysis::PartGroups& MainWindow::groups() const { return tab_ ? doc().part_groups : NO_GROUPS; }

// Stores the list first and then hands the stored one to the page, so both show the same groups.
// Iterators and references into the old list are invalid afterwards, so callers read groups()
// again.
void MainWindow::set_groups(analysis::PartGroups list) {
    if (!tab_) return;
    doc().part_groups = std::move(list);
    parts_panel_->set_groups(doc().part_groups, doc());
}

// Returns a shared pointer, so the group outlives a replacement of the list while the caller still
// holds it. Null if no position has the number.
analysis::PartGroupPtr MainWindow::group(int number) const {
    for (const analysis::PartGroupPtr& g : groups())
        if (g && g->number == number) return g;
    return nullptr;
}

// Looks just at ids the list already holds: objects drawn since then don't make it stale. An empty
// list isn't stale either, which is why fresh_groups tests for that case itself.
bool MainWindow::groups_stale() const {
    if (!tab_) return false;
    const Document& d = doc();
    // Layer names are few: each is parsed once.
    std::map<std::string_view, bool> layout_layer;
    for (const analysis::PartGroupPtr& g : groups()) {
        if (!g) continue;
        for (const analysis::PartPtr& p : g->parts) {
            if (!p) continue;
            for (int id : p->all_ids()) {
                const Entity* e = d.entities.get(id);
                if (!e) return true;
                // One lookup both finds the layer and tells whether it is new. With 300 objects on
                // two layers, is_layout_layer runs at most twice.
                auto [it, fresh] = layout_layer.try_emplace(e->layer, false);
                if (fresh) it->second = layout::is_layout_layer(e->layer);
                if (it->second) return true;
            }
        }
    }
    return false;
}

// Recognises anew when the list is empty or stale. True means that an existing list was replaced;
// a first recognition returns false, so layout_parts doesn't tell the user that the drawing has
// changed.
bool MainWindow::fresh_groups() {
    if (!groups().empty() && !groups_stale()) return false;
    // Must be read before detect_parts, which replaces the list.
    const bool had = !groups().empty();
    // The names the user gave, by the shape of the position's first part.
    std::map<analysis::Signature, std::string> names;
    for (const analysis::PartGroupPtr& g : groups()) {
        if (!g || g->parts.empty()) continue;
        // One part with a custom name is enough to keep the position's name. If two positions
        // share a signature, emplace keeps the name of the first.
        if (std::any_of(g->parts.begin(), g->parts.end(), [](const analysis::PartPtr& p) { return p->custom_name; }))
            names.emplace(g->parts.front()->sig, g->name);
    }
    // Quiet: the list is replaced and shown, but the panel, the prompt and the selection stay as
    // they are.
    detect_parts(true);
    for (const analysis::PartGroupPtr& g : groups()) {
        if (!g || g->parts.empty()) continue;
        const auto it = names.find(g->parts.front()->sig);
        if (it == names.end()) continue;
        g->name = it->second;
        // The flag is set again along with the name, otherwise the next recognition would no
        // longer see the name as the user's and would lose it.
        for (const analysis::PartPtr& p : g->parts) {
            p->name = it->second;
            p->custom_name = true;
        }
    }
    // detect_parts filled the page before the names were restored, so it is filled once more.
    if (!names.empty()) parts_panel_->set_groups(groups(), doc());
    return had;
}

// ---- recognition -----------------------------------------------------------

void MainWindow::detect_parts(bool quiet) {
    if (!tab_) return;
    std::set<int> ids;
    // Objects on the layout layers are left out, so that details already laid out beside the
    // assembly aren't recognised as further parts.
    for (const auto& e : doc().entities)
        if (!layout::is_layout_layer(e->layer)) ids.insert(ids.end(), e->id);
    set_groups(analysis::detect_parts(doc(), ids));
    if (quiet) return;
    show_panel("parts");
    // Positions and pieces are counted apart: three positions with quantities 1, 4 and 2 are
    // reported as 3 positions and 7 pieces.
    long long pieces = 0;
    for (const analysis::PartGroupPtr& g : groups()) pieces += g->qty();
    show_prompt("Wykryto " + qnum(static_cast<long long>(groups().size())) + " pozycji (" + qnum(pieces) +
                " szt.). Klik na liście zaznacza detal. Rozłóż detale z wymiarami → PDF „Złożenie + detale”.");
    // The page and the prompt already show the empty result; front() below needs at least one
    // position.
    if (groups().empty()) return;
    const analysis::PartGroupPtr& first = groups().front();
    parts_panel_->select_number(first->number);
    canvas().set_selection(first->all_ids());
}

void MainWindow::select_group(int number) {
    const analysis::PartGroupPtr g = group(number);
    if (!g) return;
    canvas().set_selection(g->all_ids());
    update_props();
}

void MainWindow::rename_group(int number) {
    const analysis::PartGroupPtr g = group(number);
    if (!g) return;
    // The tab can be closed or another brought to the front while the question is open. QPointer
    // turns null if the tab is deleted, and g keeps the group alive even if the list has been
    // replaced.
    const QPointer<DocTab> t = tab_;
    const std::optional<QString> text =
        boxes::get_text(this, "Nazwa pozycji", "Pozycja " + qnum(number) + ":", QString::fromStdString(g->name));
    // The position asked about is the asking tab's; the page shows the
    // tab in front.
    if (!text || text->trimmed().isEmpty() || tab_index(t) < 0) return;
    // The name goes to the group and to each of its parts, with the flag that fresh_groups looks
    // for when it carries names over to a new list.
    const std::string name = text->trimmed().toStdString();
    g->name = name;
    for (const analysis::PartPtr& p : g->parts) {
        p->name = name;
        p->custom_name = true;
    }
    // The name is already stored in the asking tab's group. If another tab is in front by now, the
    // page shows that tab's list and must not be touched.
    if (t != tab_) return;
    parts_panel_->set_groups(groups(), doc());
    parts_panel_->select_number(number);
}

// ---- layout and dimensions -------------------------------------------------

void MainWindow::layout_parts() {
    if (!tab_) return;
    // The scale picked, the list recognised anew and the layers of the
    // details made go with the layout's undo.
    SettingsScope scope(doc());
    // Comes after the scope is opened, so that the change of scale is among the settings it
    // covers. The same order is kept in both dimensioning flows.
    doc().auto_dimscale();
    const bool redone = fresh_groups();
    if (groups().empty()) {
        boxes::information(this, "Detale", "Nie znaleziono detali do rozłożenia.");
        return;
    }
    // The scope wraps the pusher of the tab's undo stack, which is how the settings changed above
    // reach the undo stack together with the layout.
    const layout::LayoutDone done = layout::lay_out(doc(), groups(), scope.pusher(qt_undo::pusher(undo())));
    scope.close();
    doc().notify();
    refresh_layers();
    canvas().set_selection({});
    canvas().fit();
    show_prompt((redone ? QString("Rysunek zmienił się od rozpoznania — detale rozpoznane od nowa. ") : QString()) +
                QString::fromStdString(layout::layout_message(done.positions, done.dims)));
}

namespace {

// The dimensions of a part in place as one step "Wymiaruj detal", carrying
// what the flow changed of the settings before; their count.
int dimension_part(Document& doc, QUndoStack& undo, SettingsScope& scope, const analysis::Part& part) {
    // The scale is read from the document here, so auto_dimscale must have run before. With no
    // dimensions made, nothing is pushed and the caller reports 0.
    std::vector<autodim::DimPtr> dims = layout::dimension_in_place(doc, part, doc.dimscale, doc.dim_layer);
    if (dims.empty()) return 0;
    qt_undo::push(undo, scope.carry(layout::add_bound_dimensions(doc, dims, "Wymiaruj detal")));
    return static_cast<int>(dims.size());
}

}  // namespace

void MainWindow::dim_part_in_place() {
    if (!tab_) return;
    SettingsScope scope(doc());
    doc().auto_dimscale();
    // Has to come before the group is looked up, because it may replace the list and a group taken
    // earlier would describe the old shapes.
    fresh_groups();
    analysis::PartGroupPtr g;
    // The position picked on the page comes first. With none picked, a list of exactly one
    // position needs no choice; with several, the user is asked to pick.
    if (const std::optional<int> n = parts_panel_->current_number())
        g = group(*n);
    else if (groups().size() == 1)
        g = groups().front();
    if (!g || g->parts.empty()) {
        boxes::information(this, "Wymiaruj", "Wybierz pozycję na liście „Detale”.");
        return;
    }
    // Just the first part is dimensioned: a position with four pieces gets its dimensions once, on
    // one of them.
    const int n = dimension_part(doc(), undo(), scope, *g->parts.front());
    show_prompt("Pozycja " + qnum(g->number) + ": dodano " + qnum(n) + " wymiarów (przypięte do geometrii).");
}

void MainWindow::dim_auto() {
    if (!tab_) return;
    // Ids whose objects no longer exist don't count as a selection. Any existing object does, even
    // a text, so a selection of texts alone doesn't fall back to the list but ends at the message
    // about the missing outline.
    const bool any = std::any_of(canvas().selected.begin(), canvas().selected.end(),
                                 [&](int id) { return doc().entities.get(id) != nullptr; });
    if (!any) {
        dim_part_in_place();
        return;
    }
    SettingsScope scope(doc());
    doc().auto_dimscale();
    // A recognised part is preferred if the selection matches it exactly. Otherwise a part is
    // built from the selected geometry for this one use and isn't added to the list.
    analysis::PartPtr part = selection_part().second;
    if (!part) {
        const std::set<int> ids = usable_selection(doc(), canvas().selected);
        if (!ids.empty()) part = analysis::part_from_ids(doc(), ids);
        if (!part || !part->has_body()) {
            boxes::information(this, "Wymiaruj", "Zaznaczone obiekty nie tworzą zamkniętego obrysu.");
            return;
        }
    }
    const int n = dimension_part(doc(), undo(), scope, *part);
    show_prompt("Dodano " + qnum(n) + " wymiarów (przypięte do geometrii).");
}

// ---- positions by hand -----------------------------------------------------

void MainWindow::part_from_selection() {
    if (!tab_) return;
    const std::set<int> ids = usable_selection(doc(), canvas().selected);
    if (ids.empty()) {
        boxes::information(this, "Nowy detal", "Zaznacz najpierw obiekty detalu na złożeniu.");
        return;
    }
    // Built before the list is touched, so a selection without a closed outline leaves the
    // positions as they were.
    const analysis::PartPtr part = analysis::part_from_ids(doc(), ids);
    if (!part) {
        boxes::information(this, "Nowy detal", "Zaznaczone obiekty nie tworzą zamkniętego obrysu.");
        return;
    }
    // Copies the pointers, not the groups: take_out below changes the very parts the document
    // holds. The new part joins the list after that loop, since otherwise it would lose its own
    // ids as well.
    analysis::PartGroups list = groups();
    for (const analysis::PartGroupPtr& g : list)
        for (const analysis::PartPtr& p : g->parts) take_out(*p, ids);
    auto fresh = std::make_shared<analysis::PartGroup>();
    fresh->parts.push_back(part);
    list.push_back(fresh);
    set_groups(analysis::regroup(doc(), list));
    // The number is looked up in the stored list by the part's pointer, because the group made
    // above was never given one. It stays 0 if the part isn't found.
    int number = 0;
    for (const analysis::PartGroupPtr& g : groups())
        if (std::find(g->parts.begin(), g->parts.end(), part) != g->parts.end()) number = g->number;
    show_prompt("Utworzono detal z " + qnum(static_cast<long long>(ids.size())) +
                " obiektów: " + QString::fromStdString(part->name) + " (poz. " + qnum(number) + ").");
    parts_panel_->select_number(number);
}

void MainWindow::remove_part_group() {
    if (!tab_) return;
    const std::optional<int> n = parts_panel_->current_number();
    if (!n) return;
    analysis::PartGroups rest;
    // Leaves out the chosen position and empty pointers. The drawing's objects aren't deleted,
    // just no longer listed under that position.
    for (const analysis::PartGroupPtr& g : groups())
        if (g && g->number != *n) rest.push_back(g);
    set_groups(analysis::regroup(doc(), rest));
    canvas().set_selection({});
}

// Finds the part whose existing objects are exactly the selected geometry. Selected texts and
// dimensions are ignored, so a part picked together with its dimensions still matches; one object
// too many or too few gives an empty pair.
std::pair<analysis::PartGroupPtr, analysis::PartPtr> MainWindow::selection_part() const {
    if (!tab_) return {};
    const Document& d = doc();
    // Ascending, as the selection is kept.
    std::vector<int> geom;
    for (int id : canvas().selected)
        if (const Entity* e = d.entities.get(id); e && is_geometry(*e)) geom.push_back(id);
    // Needed for the comparison below: a part whose objects are all deleted has an empty id list,
    // which would equal an empty selection.
    if (geom.empty()) return {};
    std::vector<int> ids;
    for (const analysis::PartGroupPtr& g : groups()) {
        if (!g) continue;
        for (const analysis::PartPtr& p : g->parts) {
            if (!p) continue;
            ids.clear();
            for (int id : p->all_ids())
                if (d.entities.get(id)) ids.push_back(id);
            // A cheap test before sorting. Just a shorter list can be ruled out, as a longer one
            // may hold duplicates: 7, 3, 7 becomes 3, 7 and then matches a selection of 3 and 7.
            if (ids.size() < geom.size()) continue;
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            if (ids == geom) return {g, p};
        }
    }
    return {};
}

void MainWindow::select_identical() {
    if (!tab_) return;
    // A recognised part is used if its position has more than one piece. A single piece falls
    // through to the comparison of the visible objects, which needs no recognised parts.
    if (const auto [g, p] = selection_part(); g && g->qty() > 1) {
        canvas().set_selection(g->all_ids());
        parts_panel_->select_number(g->number);
        set_sel_note("Poz. " + qnum(g->number) + ": zaznaczono " + qnum(g->qty()) + " szt. — " +
                     QString::fromStdString(g->name));
        return;
    }
    const std::vector<int> selected(canvas().selected.begin(), canvas().selected.end());
    if (selected.empty()) {
        show_prompt(qstr(similar::NOTHING_SELECTED_MSG));
        return;
    }
    // Raw pointers into the document, so nothing may change the drawing before find_identical has
    // returned. Hidden objects are not offered as matches.
    std::vector<const Entity*> visible;
    std::as_const(doc()).for_each_visible([&](EntityMap::ConstRef e) { visible.push_back(e.get()); });
    const similar::Identical found = similar::find_identical(visible, selected);
    if (found.ids.empty()) {
        show_prompt(qstr(similar::NO_MATCH_MSG));
        return;
    }
    canvas().set_selection(found.ids);
    set_sel_note(QString::fromStdString(similar::selection_note(found)));
}

// ---- wiring ----------------------------------------------------------------

void MainWindow::wire_parts_flow() {
    using panels::PartsPanel;
    PartsPanel* p = parts_panel_;
    // A lambda and not a member pointer, since the default for the quiet argument applies just to
    // a direct call.
    connect(p, &PartsPanel::detect, this, [this] { detect_parts(); });
    connect(p, &PartsPanel::layout, this, [this] { layout_parts(); });
    connect(p, &PartsPanel::dim_in_place, this, [this] { dim_part_in_place(); });
    connect(p, &PartsPanel::from_selection, this, [this] { part_from_selection(); });
    connect(p, &PartsPanel::remove_group, this, [this] { remove_part_group(); });
    // The signal carries the position's number and not a row; select_group and rename_group both
    // ignore a number that is no longer in the list.
    connect(p, &PartsPanel::group_clicked, this, [this](int n) { select_group(n); });
    connect(p, &PartsPanel::rename, this, [this](int n) { rename_group(n); });
}

}  // namespace vm
