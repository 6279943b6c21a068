// One input through the clipboard reader, as the fuzzer and the corpus
// regression test both run it: unpack the text, paste it into a fresh
// drawing the way the canvas does (at the cursor and at the source
// coordinates), then ask every pasted entity what the program asks right
// after a paste: paths, box, property rows, snap references, grips, state,
// and a dimension's drawing or a hatch's pattern lines. Copying the pasted
// drawing again must work and give the same states back.
//
// A ClipError is the expected answer to bad input; any other exception, a
// crash, a hang, a leak, undefined behaviour or a broken invariant (checked
// with `require`, which aborts) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clip.h"
#include "core/dimension.h"
#include "core/document.h"
#include "core/entities.h"
#include "core/hatch.h"

namespace vm::clip::fuzz {

// An invariant of a paste; aborting makes the fuzzer keep the input.
inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "clip fuzz: broken invariant: %s\n", what);
    std::abort();
}

// What the canvas, the properties panel and the snaps ask of a pasted entity.
inline std::size_t touch(const Entity& e) {
    std::size_t n = 0;
    for (const Path& p : *e.paths()) n += p.size();
    const Box b = e.bbox();
    n += b.xmin <= b.xmax;
    for (const PropRow& r : e.describe()) n += r.label.size() + r.value.size();
    for (const SnapRef& r : e.snap_refs()) n += r.ref.size() + (e.ref_point(r.ref) ? 1 : 0);
    n += e.snap_points().size() + e.grips().size();
    if (e.kind() == Kind::Dimension) {
        const auto& d = static_cast<const Dimension&>(e);
        const DimPrimitives& p = d.primitives();
        n += p.ext_lines.size() + d.label_text().size();
    }
    if (e.kind() == Kind::Hatch) {
        const auto& h = static_cast<const Hatch&>(e);
        n += h.hatch_lines().size() + (h.area() > 0.0);
    }
    // The state must read back into a fresh entity of the class unchanged.
    const nlohmann::ordered_json st = e.state_json();
    EntityPtr again = make_entity(e.class_name());
    require(again != nullptr, "a pasted entity's class makes no entity");
    try {
        again->set_state_json(st);
    } catch (const StateFormatError& err) {
        std::fprintf(stderr, "clip fuzz: %s\n", st.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        std::fprintf(stderr, "clip fuzz: key %s\n", err.key.c_str());
        require(false, "a pasted entity's state does not read back");
    }
    require(again->state_json() == st, "a pasted entity's state changes on reading it back");
    return n;
}

// Pastes the clip into a fresh drawing as the canvas does; the drawing.
inline std::unique_ptr<Document> paste(const Unpacked& u, bool at_cursor) {
    auto doc = std::make_unique<Document>();
    const bool was_empty = doc->entities.size() == 0;
    ensure_layers(*doc, u);
    std::vector<EntityPtr> pasted;
    if (at_cursor) {
        pasted = to_local(u);
    } else {
        for (const EntityPtr& e : u.ents) pasted.push_back(e->clone());
    }
    for (const EntityPtr& e : pasted) doc->add(e);
    remap_links(pasted, paste_remap(u, pasted));
    doc->notify();
    apply_scale(*doc, u, was_empty);
    doc->notify();
    return doc;
}

inline int run_paste(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Unpacked u;
    try {
        u = unpack(text);
    } catch (const ClipError&) {
        return 0;
    }
    require(!u.ents.empty() && u.ents.size() == u.ids.size(), "an unpacked clip without parallel entities and ids");
    for (bool at_cursor : {true, false}) {
        const std::unique_ptr<Document> doc = paste(u, at_cursor);
        require(doc->entities.size() == u.ents.size(), "a paste lost entities");
        std::size_t n = 0;
        std::vector<int> ids;
        for (const EntityPtr& e : doc->entities) {
            n += touch(*e);
            ids.push_back(e->id);
        }
        // Copying what was pasted and pasting it at the source gives the
        // same states back. With the selection's corner as the base the copy
        // may be refused (a drawing wider than the range of doubles), never
        // fail otherwise.
        const Unpacked back = unpack(pack(*doc, ids, Pt{0.0, 0.0}));
        require(back.ents.size() == ids.size(), "a copy of the pasted drawing lost entities");
        for (std::size_t i = 0; i < ids.size(); ++i)
            require(back.ents[i]->state_json() == doc->entities.get(ids[i])->state_json(),
                    "a copy of the pasted drawing changed an entity");
        try {
            n += unpack(pack(*doc, ids)).ents.size();
        } catch (const ClipError&) {
        }
        volatile std::size_t sink = n;
        (void)sink;
    }
    return 0;
}

}  // namespace vm::clip::fuzz
