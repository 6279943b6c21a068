// One input through the clipboard reader, as the fuzzer and the corpus
// regression test both run it: unpack the text, paste it into a fresh
// drawing the way the canvas does (at the cursor and at the source
// coordinates), then ask every pasted entity what the program asks right
// after a paste: paths, box, property rows, snap references, grips, state,
// and a dimension's drawing or a hatch's pattern lines. Copying the pasted
// drawing again must work and give the same states back.
//
// Laser texts get their contours from a synthetic font (rectangular letters
// with holes and islands chosen by the character), so the contour and
// bridge code runs on fuzzed heights, modes, bridges and spacing; plain
// texts are measured by the same font when their family is not empty.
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
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/edit/clip.h"
#include "core/geom/geosx.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/model/font_services.h"
#include "core/model/hatch.h"

namespace vm::clip::fuzz {

// An invariant of a paste; aborting makes the fuzzer keep the input.
inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "clip fuzz: broken invariant: %s\n", what);
    std::abort();
}

// The synthetic font: every byte is one letter of one cap height, its shape
// chosen by the byte. An empty family has no outlines (and no measures).
struct SyntheticFont final : FontServices {
    bool ready() const override { return true; }
    std::optional<double> text_width(std::string_view line, std::string_view family, bool, bool) const override {
        return measure(line, family);
    }
    GlyphOutline glyph_outline(std::string_view line, std::string_view family, bool, bool,
                               double spacing) const override {
        return outline(line, family, spacing);
    }

    static Path rect(double x0, double y0, double x1, double y1) {
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    }
    static double advance(unsigned char c) { return c % 6 == 0 ? 0.5 : 1.0; }

    static GlyphOutline outline(std::string_view line, std::string_view family, double spacing) {
        GlyphOutline o;
        if (family.empty()) return o;
        std::vector<geosx::Geom> parts;
        double x = 0.0;
        const double k = 1.0 + spacing / 100.0;
        for (char ch : line) {
            const auto c = static_cast<unsigned char>(ch);
            auto at = [x](double x0, double y0, double x1, double y1) { return rect(x + x0, y0, x + x1, y1); };
            switch (c % 6) {
            case 1: parts.push_back(geosx::polygon(at(0.4, 0, 0.6, 1))); break;                             // I
            case 2: parts.push_back(geosx::polygon(at(0.1, 0, 0.9, 1), {at(0.3, 0.2, 0.7, 0.8)})); break;  // O
            case 3:                                                                                      // B
                parts.push_back(geosx::polygon(at(0.1, 0, 0.9, 1), {at(0.3, 0.15, 0.7, 0.45), at(0.3, 0.55, 0.7, 0.85)}));
                break;
            case 4:  // a frame with an island in its hole
                parts.push_back(geosx::polygon(at(0, 0, 1, 1), {at(0.2, 0.2, 0.8, 0.8)}));
                parts.push_back(geosx::polygon(at(0.4, 0.4, 0.6, 0.6)));
                break;
            case 5:  // a hole too small to carry a bridge
                parts.push_back(geosx::polygon(at(0, 0, 1, 1), {at(0.5, 0.5, 0.5 + 1e-7, 0.5 + 1e-7)}));
                break;
            default: break;  // a space
            }
            x += advance(c) * k;
        }
        o.advance = x;
        if (!parts.empty()) o.shape = geosx::collection(GEOS_MULTIPOLYGON, std::move(parts));
        return o;
    }

    static std::optional<double> measure(std::string_view line, std::string_view family) {
        if (family.empty()) return std::nullopt;
        double w = 0.0;
        for (char ch : line) w += advance(static_cast<unsigned char>(ch));
        return w;
    }
};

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
    if (e.kind() == Kind::LaserText) n += static_cast<std::size_t>(static_cast<const LaserText&>(e).islands_left() > 0);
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
    // The synthetic font for this run; whatever was installed before comes
    // back afterwards (the corpus test shares its process with other tests).
    const ScopedFontServices font(std::make_shared<const SyntheticFont>());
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
