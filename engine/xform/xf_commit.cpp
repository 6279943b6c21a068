// The commits of the transform commands, each one undo step: a move, a copy
// with its remap (copied dimensions stay on the copied geometry), a
// rotation, scaling or mirror in place or as copies, a stretch. A result
// that would leave the drawing's range (MAX_DRAWING_MM, what the readers take
// back) is refused before anything is pushed.
#include <memory>

#include "core/geom/num.h"
#include "core/model/finite_entity.h"
#include "engine/commands/edit_cmd.h"
#include "engine/commands/entity_cmds.h"
#include "engine/commands/state_cmds.h"
#include "engine/modify/stretch.h"
#include "engine/xform/xf_tool.h"

namespace vm::xform {

namespace {

std::string count(std::size_t n) { return num::int_text(static_cast<long long>(n)); }

std::string vector_text(Pt d) { return "(" + two(d.x) + "; " + two(d.y) + ")"; }

}  // namespace

tool::Answer XfTool::move_or_copy(const tool::Context& cx, Pt d) {
    const std::vector<int> ids(cx.selection.begin(), cx.selection.end());
    std::vector<EntityPtr> clones;
    Remap remap;
    for (const int id : ids) {
        const Entity* e = cx.doc.entities.get(id);
        if (!e) continue;
        // A move is checked where it would put each entity, without a
        // moved copy of everything selected.
        if (!within_drawing(*e, d)) return say(std::string(OUT_OF_RANGE));
        if (kind_ == XfKind::Copy) {
            EntityPtr k = e->clone();
            k->translate(d.x, d.y);
            remap[id] = k;
            clones.push_back(std::move(k));
        }
    }
    tool::Answer a;
    if (kind_ == XfKind::Move) {
        a.edit = [ids, d](Document& doc) { return std::make_unique<MoveEntitiesCmd>(doc, ids, d.x, d.y); };
        a.prompt = "Przesunięto " + count(ids.size()) + " obj. o " + vector_text(d);
    } else {
        a.edit = [clones, remap](Document& doc) {
            return std::make_unique<AddEntitiesCmd>(doc, clones, "Kopiuj", remap);
        };
        a.prompt = "Skopiowano " + count(ids.size()) + " obj. o " + vector_text(d);
    }
    end();
    a.done = true;
    return a;
}

tool::Answer XfTool::stretch_commit(const tool::Context& cx, Pt d) {
    const std::vector<int> ids(cx.selection.begin(), cx.selection.end());
    const Box r = rect_.value_or(Box{});
    Edit edit;
    try {
        edit = modify::stretch(cx.doc, ids, {r.xmin, r.ymin}, {r.xmax, r.ymax}, d.x, d.y);
    } catch (const EditError& e) {
        return say(e.what());  // the command waits for another second point
    }
    for (const auto& [id, st] : edit.changes)
        if (!within_drawing(*st)) return say(std::string(OUT_OF_RANGE));
    tool::Answer a;
    a.prompt = edit.msg;
    a.edit = [edit = std::move(edit)](Document& doc) { return std::make_unique<EditCmd>(doc, edit, "Rozciągnij"); };
    end();
    a.done = true;
    return a;
}

tool::Answer XfTool::commit(const tool::Context& cx, const transform::Xf& xf, std::string_view what, std::string msg) {
    const bool keep = kind_ == XfKind::Mirror ? opts_.mirror_keep : opts_.keep;
    const std::vector<int> ids(cx.selection.begin(), cx.selection.end());
    auto clones = std::make_shared<std::vector<EntityPtr>>();
    Remap remap;
    try {
        for (const int id : ids) {
            const Entity* e = cx.doc.entities.get(id);
            if (!e) continue;
            EntityPtr k = e->clone();
            transform::apply(*k, xf);
            if (!within_drawing(*k)) return say(std::string(OUT_OF_RANGE));
            if (keep) {
                remap[id] = k;
                clones->push_back(std::move(k));
            }
        }
    } catch (const transform::TransformError& e) {
        return say(e.what());  // a kind without a transform rule: nothing changed
    }
    tool::Answer a;
    const std::string text(what);
    if (keep) {
        a.edit = [clones, remap, text](Document& doc) {
            return std::make_unique<AddEntitiesCmd>(doc, *clones, text, remap);
        };
        // The copies are selected once the push has given them their ids.
        a.select_after = [clones] {
            std::vector<int> out;
            for (const EntityPtr& e : *clones) out.push_back(e->id);
            return out;
        };
    } else {
        a.edit = [ids, xf, text](Document& doc) { return std::make_unique<TransformCmd>(doc, ids, xf, text); };
    }
    a.prompt = std::move(msg);
    end();
    a.done = true;
    return a;
}

}  // namespace vm::xform
