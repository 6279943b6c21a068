// One input through the geometry services of the DXF layer, as the fuzzer
// and the corpus regression test both run it: read the input (recovering,
// small limits), then flatten every curve, convert every hatch boundary
// path, resolve the plain text of every text, read the font data of every
// style and explode every block reference, dimension, leader, multileader
// and tolerance with a small budget, flattening what comes out. Any crash,
// hang, leak or undefined behaviour is a bug; a DxfError is the expected
// answer to bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileio/dxf/flatten.h"
#include "fuzz/dxf_fuzz_entry.h"
#include "fileio/dxf/fontdata.h"
#include "fileio/dxf/hatchpath.h"
#include "fileio/dxf/plaintext.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/virtual.h"

namespace vm::dxf::fuzz {

inline std::size_t geometry_of(const Entity& e) {
    std::size_t n = 0;
    try {
        switch (e.kind) {
        case EntityType::Line:
        case EntityType::Circle:
        case EntityType::Arc:
        case EntityType::Ellipse:
        case EntityType::Spline:
        case EntityType::LwPolyline:
        case EntityType::Polyline: n += flatten(e, 1.0).size(); break;
        case EntityType::Hatch:
        case EntityType::MPolygon:
            if (auto* h = e.as<HatchData>())
                for (const HatchPath& p : h->paths) {
                    try {
                        for (const auto& sub : hatch_path_points(*h, p, 1.0)) n += sub.size();
                    } catch (const DxfError&) {
                    }
                }
            break;
        case EntityType::Text:
        case EntityType::Attrib:
        case EntityType::AttDef:
            if (auto* t = e.as<TextData>()) n += text_plain(t->text).size();
            break;
        case EntityType::MText:
            if (auto* m = e.as<MTextData>()) n += mtext_plain(m->text).size() + (mtext_rotation(*m) >= 0.0);
            break;
        default: break;
        }
    } catch (const DxfError&) {
    }
    return n;
}

inline std::size_t explode_all(const Document& doc, const Entity& e) {
    if (!has_virtual_entities(e.kind)) return 0;
    std::size_t n = 0;
    ExplodeBudget budget(2000);
    explode_tree(doc, e, 16, budget, [&](const VirtualEntity& ve, int, auto) {
        n += geometry_of(ve.entity);
        // Dimensions and leaders inside blocks are exploded by a further call.
        if (has_virtual_entities(ve.entity.kind)) n += virtual_entities(doc, ve, budget).size();
    }, 1.0);
    return n;
}

inline int run_geom(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Document doc = read_memory(bytes, read_options(true));
        std::size_t n = 0;
        for (const TextStyle& s : doc.styles) n += font_data(s).has_value();
        for (const Entity& e : doc.entities) n += geometry_of(e) + explode_all(doc, e);
        for (const Block& b : doc.blocks)
            for (const Entity& e : b.entities) n += geometry_of(e);
        volatile std::size_t sink = n;
        (void)sink;
    } catch (const DxfError&) {
    }
    return 0;
}

}  // namespace vm::dxf::fuzz
