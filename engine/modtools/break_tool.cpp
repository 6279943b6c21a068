/*
 * Cuts an object at one point or removes the stretch between two. In two-point mode picked stores
 * the object and first point, then any_click or an empty Enter completes the break. The fields
 * eid_ and p1_ have meaning only while stage_ is Second, so each way out of that stage sets it
 * back to Pick.
 */
#include "engine/modtools/break_tool.h"

#include "core/model/document.h"
#include "engine/cadtools/break.h"

namespace vm::modtools {

std::string BreakTool::prompt() const {
    if (stage_ == Stage::Second)
        return "PRZERWIJ: wskaż drugi punkt na obiekcie (przyciąganie działa)  ·  Enter — przerwij w 1. punkcie";
    const bool one = opts_.brk_point;
    return std::string("PRZERWIJ (") + (one ? "w punkcie (dzieli na dwa)" : "dwa punkty — fragment między nimi znika") +
           "): kliknij obiekt w miejscu przerwy  ·  P — " + (one ? "dwa punkty" : "w punkcie");
}

// Takes the click before any object is looked for, since the second point belongs to the stored
// object whatever lies under the cursor. In the first stage it declines, and the click goes on to
// picked.
std::optional<tool::Answer> BreakTool::any_click(const tool::Context& cx, Pt, Pt snapped) {
    if (stage_ != Stage::Second) return std::nullopt;
    stage_ = Stage::Pick;  // back first: an error leaves the tool picking again
    // No new prompt: the edit's message stays.
    return push(cadtools::break_entity(cx.doc, eid_, p1_, snapped), "Przerwij");
}

tool::Answer BreakTool::picked(const tool::Context& cx, int hit, Pt raw) {
    if (opts_.brk_point) return push(cadtools::break_entity(cx.doc, hit, raw), "Przerwij");
    stage_ = Stage::Second;
    eid_ = hit;
    p1_ = raw;
    return ask();
}

tool::Answer BreakTool::input(const tool::Context& cx, const std::string& t0, const std::string& up) {
    // Must come before the general empty-text case below, which would end the command instead of
    // breaking at p1_.
    if (t0.empty() && stage_ == Stage::Second) {
        stage_ = Stage::Pick;
        return push(cadtools::break_entity(cx.doc, eid_, p1_), "Przerwij");
    }
    if (up == "P" || up == "PUNKT" || up == "@") {
        opts_.brk_point = !opts_.brk_point;
        // Switching mode abandons a first point already given, so the next click picks an object
        // afresh.
        stage_ = Stage::Pick;
        return ask();
    }
    if (t0.empty()) return ended();
    if (auto a = alias(t0)) return std::move(*a);
    return say("Klikaj obiekty myszą  ·  P — przerwij w punkcie / dwa punkty  ·  Esc — koniec");
}

tool::Preview BreakTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    if (stage_ != Stage::Second) return pv;
    // The object is looked up by id on each draw and may be absent; the two point marks are drawn
    // even then.
    if (const ConstEntityPtr e = cx.doc.entities.get_ptr(eid_)) pv.ghosts.push_back({{e}, tool::Role::Select, 2.0});
    for (const Pt p : {p1_, cx.cursor}) pv.marks.push_back({p, 5.0, true, tool::Role::Check, 2.0});
    return pv;
}

}  // namespace vm::modtools
