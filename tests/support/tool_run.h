// Runs one engine tool (engine/tool.h) on a drawing without a window, as
// the canvas's tool host does: the answers applied in order (the edit
// pushed on a plain undo stack, the steps of a macro pushed one by one and
// counted as one, the selection, the end), every prompt line kept in the
// order a user would read it (deferred lines after the immediate one).
// The cursor is set by hand: `move` puts the raw point and the tool point
// on the same spot unless a snap hit is given; `hover` is what the canvas's
// hover would highlight there.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/document.h"
#include "engine/tool.h"
#include "engine/undo_stack.h"

namespace vm::test {

class ToolRun {
public:
    Document doc;
    UndoStack stack;
    std::set<int> selection;
    std::unique_ptr<tool::Tool> tool;
    std::vector<std::string> shown;  // every prompt line in order
    // Each macro: its text and the steps it held.
    std::vector<std::pair<std::string, int>> macros;
    bool done = false;
    std::optional<tool::Answer::Run> ran;
    double mm_per_px = 0.1;
    Pt raw{}, cursor{};
    std::optional<snap::SnapHit> hit;
    std::optional<int> hover;
    std::string layer = "0";
    colors::Color color = 7;
    std::optional<std::string> linetype;
    std::uint64_t gen = 0;  // moves with every applied step

    tool::Context cx() const {
        tool::Context c{doc, selection};
        c.mm_per_px = mm_per_px;
        c.raw = raw;
        c.cursor = cursor;
        c.hit = hit;
        c.hover = hover;
        c.doc_gen = gen;
        c.layer = layer;
        c.color = color;
        c.linetype = linetype;
        return c;
    }

    void apply(tool::Answer a) {
        if (a.edit) {
            stack.push(a.edit(doc));
            ++gen;
        }
        if (a.steps) {
            int n = 0;
            std::string said = a.steps->make(doc, [&](std::unique_ptr<Command> c) {
                stack.push(std::move(c));
                ++n;
                ++gen;
            });
            if (n) macros.emplace_back(a.steps->text, n);
            if (!said.empty()) a.prompt = said;
        }
        if (a.select_after) {
            const std::vector<int> sel = a.select_after();
            selection = std::set<int>(sel.begin(), sel.end());
        } else if (a.select) {
            selection = std::set<int>(a.select->begin(), a.select->end());
        }
        if (a.prompt) shown.push_back(*a.prompt);
        for (const std::string& l : a.later) shown.push_back(l);
        if (a.done) done = true;
        if (a.run) ran = a.run;
    }

    // Starts a tool; the preselection is `selection` as it is.
    void start(std::unique_ptr<tool::Tool> t) {
        tool = std::move(t);
        apply(tool->start(cx()));
    }
    // The cursor at p (raw and tool point; a snap hit moves the tool point).
    void move(Pt p, std::optional<snap::SnapHit> h = std::nullopt, std::optional<int> over = std::nullopt) {
        raw = p;
        hit = std::move(h);
        cursor = hit ? hit->p : p;
        hover = over;
        apply(tool->move(cx(), cursor));
    }
    void click(Pt p, std::optional<snap::SnapHit> h = std::nullopt) {
        move(p, std::move(h));
        apply(tool->press(cx(), cursor, {}));
        apply(tool->release(cx(), cursor, {}));
    }
    void drag(Pt a, Pt b) {
        move(a);
        apply(tool->press(cx(), cursor, {}));
        move(b);
        apply(tool->release(cx(), cursor, {}));
    }
    void text(const std::string& t) { apply(tool->text(cx(), t)); }
    const std::string& last() const {
        static const std::string none;
        return shown.empty() ? none : shown.back();
    }
    tool::Preview preview() const { return tool->preview(cx()); }
    tool::OptionState options() const { return tool->options(); }
};

inline EntityPtr line(Pt a, Pt b) { return make<Line>(a, b); }

}  // namespace vm::test
