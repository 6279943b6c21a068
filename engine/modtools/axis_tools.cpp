/*
 * Puts axis lines on holes and between straight edges. Clicks, or a selection made beforehand,
 * become an Edit computed by cadtools, and push takes it along with ensure_axis_layer. Both tools
 * read the one overhang opts_.cm_ext when they build an edit, so a typed number affects the next
 * axis, not those already drawn.
 */
#include "engine/modtools/axis_tools.h"

#include "core/model/document.h"
#include "engine/cadtools/centermark.h"

namespace vm::modtools {

std::string CentermarkTool::prompt() const {
    return "OŚ OTWORU: kliknij okrąg / łuk (osie wystają " + fmt3(opts_.cm_ext) +
           " mm)  ·  liczba — inny wysięg  ·  zaznacz otwory przed OO — osie na wszystkich naraz";
}

// Covers the whole selection with a single edit and finishes; an empty selection, or one for which
// centermark throws EditError, leaves the tool waiting for clicks.
tool::Answer CentermarkTool::begin(const tool::Context& cx, const std::vector<int>& pre) {
    if (pre.empty()) return ask();
    Edit ed;
    try {
        ed = cadtools::centermark(cx.doc, pre, opts_.cm_ext);
    } catch (const EditError&) {
        return ask();  // no hole among them: clicks, without a word
    }
    // Copied first because ed is moved into push on the next line. The message then replaces the
    // prompt, so the result stays readable when the command ends.
    const std::string msg = ed.msg;
    tool::Answer a = push(std::move(ed), "Oś otworu", std::nullopt, ensure_axis_layer);
    a.prompt = msg;
    a.done = true;
    return a;
}

tool::Answer CentermarkTool::picked(const tool::Context& cx, int hit, Pt raw) {
    return push(cadtools::centermark(cx.doc, {hit}, opts_.cm_ext, raw), "Oś otworu", std::nullopt, ensure_axis_layer);
}

tool::Answer AxisTool::number(const tool::Context&, double v) {
    opts_.cm_ext = v;
    return ask();
}

std::string CenterlineTool::prompt() const {
    if (stage_ == Stage::Second)
        return "OŚ MIĘDZY LINIAMI: kliknij drugą linię (nierównoległe — dwusieczna kąta, po stronie wskazań)";
    return "OŚ MIĘDZY LINIAMI: kliknij pierwszą linię (wysięg " + fmt3(opts_.cm_ext) + " mm)  ·  liczba — inny wysięg";
}

tool::Answer CenterlineTool::picked(const tool::Context& cx, int hit, Pt raw) {
    if (stage_ == Stage::Pick) {
        // Called only for its refusal; the returned segment is dropped. It must run before
        // first_pick, so that a refused object is not kept as the first line.
        cadtools::line_seg_at(cx.doc.entities.get(hit), raw);  // a first pick without a straight edge is refused
        return first_pick(hit, raw);
    }
    const Pick f = second_pick();
    return push(cadtools::centerline(cx.doc, f.id, f.p, hit, raw, opts_.cm_ext), "Oś między liniami", std::nullopt,
                ensure_axis_layer);
}

tool::Preview CenterlineTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    show_first(pv, cx);
    // Without a ghost there is no first object, and front() and first_ below must not be touched.
    if (pv.ghosts.empty()) return pv;
    const ConstEntityPtr& e1 = pv.ghosts.front().ents.front();
    const Entity* e2 = entity(cx, cx.hover);
    if (!e2) return pv;
    try {
        const auto [a1, b1] = cadtools::line_seg_at(e1.get(), first_->p);
        const auto [a2, b2] = cadtools::line_seg_at(e2, cx.raw);
        // The cursor is over the first segment itself, which has no axis with itself. Both
        // directions are compared: (0,0)-(10,0) also matches (10,0)-(0,0).
        if ((a1 == a2 && b1 == b2) || (a1 == b2 && b1 == a2)) return pv;
        const cadtools::CenterLine l = cadtools::centerline_geometry(a1, b1, a2, b2, opts_.cm_ext, first_->p, cx.raw);
        pv.lines.push_back({l.start, l.end, tool::Role::Snap, 1.5, tool::Pen::DashDot});
    } catch (const std::exception&) {  // barrier: no axis there, nothing drawn
    }
    return pv;
}

}  // namespace vm::modtools
