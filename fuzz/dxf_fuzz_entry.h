// One input through the DXF reader, as the fuzzer and the corpus regression
// test both run it: read in recovering and in strict mode, then walk every
// part of the document the layer offers. Any crash, hang, leak or undefined
// behaviour here is a bug; a DxfError is the expected answer to bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileio/dxf/dimvars.h"
#include "fileio/dxf/reader.h"

namespace vm::dxf::fuzz {

inline std::size_t walk_entity(const Entity& e, const Document& doc) {
    std::size_t n = e.tags.size() + e.xdata_appids().size();
    if (auto* l = e.as<LwPolylineData>()) n += l->vertices.size();
    if (auto* p = e.as<PolylineData>()) n += p->vertices.size();
    if (auto* s = e.as<SplineData>()) n += s->knots.size() + s->control_points.size() + s->fit_points.size();
    if (auto* h = e.as<HatchData>()) {
        for (const auto& p : h->paths) {
            n += p.vertices.size() + p.sources.size();
            for (const auto& g : p.edges) n += g.knots.size() + g.control_points.size() + g.weights.size();
        }
        for (const auto& l : h->pattern) n += l.dashes.size();
    }
    if (auto* t = e.as<TextData>()) n += t->text.size() + t->style.size();
    if (auto* m = e.as<MTextData>()) n += m->text.size();
    if (auto* i = e.as<InsertData>()) {
        if (const Block* b = doc.block(i->name)) n += b->entities.size() + static_cast<std::size_t>(doc.block_nesting(b->name));
    }
    if (auto* d = e.as<DimensionData>()) {
        n += dim_overrides(e).size() + d->text.size();
        if (const DimStyle* s = doc.dimstyle(d->style)) n += s->get("dimscale") ? 1 : 0;
    }
    if (auto* m = e.as<MultiLeaderData>())
        for (const auto& l : m->leaders)
            for (const auto& line : l.lines) n += line.vertices.size();
    if (auto* d = e.as<LeaderData>()) n += d->vertices.size();
    if (auto* i = e.as<ImageData>()) n += i->clip.size() + (doc.object(i->image_def) ? 1 : 0);
    for (const Entity& c : e.children) n += walk_entity(c, doc);
    return n;
}

inline std::size_t walk(const Document& doc) {
    std::size_t n = doc.header.vars.size() + doc.header.custom.size();
    for (const auto& v : doc.header.vars) n += v.point().x != 0.0;
    for (const auto& l : doc.layers) n += doc.layer(l.name) ? 1 : 0;
    for (const auto& l : doc.linetypes) n += l.elements.size();
    for (const auto& s : doc.styles) n += s.family.size();
    for (const auto& s : doc.dimstyles) n += s.real("dimtol").has_value();
    for (const auto& b : doc.blocks) {
        n += static_cast<std::size_t>(doc.block_nesting(b.name));
        for (const auto& e : b.entities) n += walk_entity(e, doc);
    }
    for (const auto& e : doc.entities) n += walk_entity(e, doc) + (doc.record(e.handle) ? 1 : 0);
    for (const auto& o : doc.objects)
        if (auto* d = o.as<DictionaryData>()) n += d->entries.size();
    n += doc.named_object("ACAD_LAYOUT") ? 1 : 0;
    return n;
}

// The small limits every fuzz target reads with.
inline ReadOptions read_options(bool recover) {
    ReadOptions opt;
    opt.recover = recover;
    opt.limits.max_file_bytes = 1u << 20;
    opt.limits.max_tags = 200000;
    opt.limits.max_records = 20000;
    opt.limits.max_string_bytes = 4096;
    opt.limits.max_text_bytes = 16384;
    opt.limits.max_block_nesting = 16;
    return opt;
}

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool recover : {true, false}) {
        const ReadOptions opt = read_options(recover);
        try {
            const Document doc = read_memory(bytes, opt);
            volatile std::size_t sink = walk(doc);
            (void)sink;
        } catch (const DxfError&) {
        }
    }
    return 0;
}

}  // namespace vm::dxf::fuzz
