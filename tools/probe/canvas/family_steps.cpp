/*
 * Plays the steps that call canvas functions directly instead of sending events, and keeps a
 * registry of further steps, filled by static initialisers and searched by name when a step is
 * played.
 */
#include "tools/probe/canvas/family_steps.h"

#include <filesystem>

#include "core/edit/clip.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"
#include "gui/canvas/draw.h"
#include "tools/probe/convert.h"
#include "tools/probe/probe.h"

namespace vm::probe {

namespace {

// A local static is built on first use, so registration works in whatever order the files' statics
// are initialised.
std::vector<FamilyStep>& registered() {
    static std::vector<FamilyStep> steps;
    return steps;
}

}  // namespace

// The result only gives a static variable something to hold.
bool register_family_step(FamilyStep step) {
    registered().push_back(std::move(step));
    return true;
}

// The first of two equal names wins. The pointer lasts until the next registration, which may move
// the vector's elements.
const FamilyStep* family_step(std::string_view name) {
    for (const FamilyStep& s : registered())
        if (s.name == name) return &s;
    return nullptr;
}

void play_family_step(canvas::Canvas& c, const canvas_script::Step& st) {
    using K = canvas_script::Step::Kind;
    if (st.kind == K::Family) {
        // A name nobody registered plays nothing.
        if (const FamilyStep* f = family_step(st.text)) f->play(c, st);
    } else if (st.kind == K::Layer) {
        canvas::set_draw_layer(c, st.text);
    } else if (st.kind == K::Clip) {
        if (st.text == "copy")
            canvas::clip_copy(c);
        else if (st.text == "cut")
            canvas::clip_cut(c);
        else if (st.text == "paste")
            canvas::clip_paste(c);
        else if (st.text == "orig")
            canvas::clip_paste(c, true);
        else
            canvas::start_copybase(c);
    } else if (st.kind == K::Insert) {
        const clip::Unpacked u = clip::unpack(clip_text_of(read_input(st.text)));
        // Without a name, "parts/bolt.json" gives "bolt".
        const std::string name = st.name.empty() ? std::filesystem::path(st.text).stem().string() : st.name;
        canvas::start_insert(c, u.ents, name, false, false, u.ids);
    }
}

}  // namespace vm::probe
