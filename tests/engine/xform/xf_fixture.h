// What the transform tools' tests share: a drawing with its undo history, a
// selection, the keep flags and the fields as a canvas keeps them, and the
// host's part of an answer (the edit pushed, the selection taken).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/model/document.h"
#include "engine/undo_stack.h"
#include "engine/xform/xf_tool.h"

namespace vm::test {

struct XfBench {
    Document doc;
    UndoStack undo;
    std::set<int> sel;
    xform::XfOptions opts;
    xform::XdFields xd;
    Pt cursor{0, 0};
    bool dyn = true;
    std::unique_ptr<xform::XfTool> tool;

    tool::Context cx() const {
        tool::Context c{doc, sel};
        c.cursor = cursor;
        c.raw = cursor;
        c.dyn = dyn;
        return c;
    }
    int add(EntityPtr e) {
        const int id = doc.add(e);
        doc.notify();
        return id;
    }
    // The plate of the stretch examples: 100 x 50 as four lines, a hole of
    // Ø10 at (90, 25); ids 1 to 5 in a fresh drawing.
    void plate() {
        add(make<Line>(Pt{0, 0}, Pt{100, 0}));
        add(make<Line>(Pt{100, 0}, Pt{100, 50}));
        add(make<Line>(Pt{100, 50}, Pt{0, 50}));
        add(make<Line>(Pt{0, 50}, Pt{0, 0}));
        add(make<Circle>(Pt{90, 25}, 5.0));
    }
    // Applies an answer as the canvas's tool host does; the prompt shown.
    std::string apply(tool::Answer a) {
        if (a.edit) undo.push(a.edit(doc));
        if (a.select_after) {
            const auto ids = a.select_after();
            sel = std::set<int>(ids.begin(), ids.end());
        } else if (a.select) {
            sel = std::set<int>(a.select->begin(), a.select->end());
        }
        if (a.done) tool.reset();
        return a.prompt.value_or("");
    }
    std::string start(xform::XfKind k, std::optional<xform::FrozenCross> cross = std::nullopt) {
        tool = std::make_unique<xform::XfTool>(k, opts, xd, std::move(cross));
        return apply(tool->start(cx()));
    }
    std::string text(const std::string& t) { return apply(tool->text(cx(), t)); }
    std::string click(Pt p) {
        cursor = p;
        return apply(tool->click(cx(), p, {}));
    }
    std::string key(xform::XdKey k, const std::string& ch = "") {
        return apply(tool->xd_key(cx(), {k, ch, false}).answer);
    }
    // Typed characters on the drawing, one key each.
    void type(const std::string& s) {
        for (char ch : s) key(xform::XdKey::Other, std::string(1, ch));
    }
    const Line& line(int id) const { return static_cast<const Line&>(*doc.entities.get(id)); }
};

}  // namespace vm::test
