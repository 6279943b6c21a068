// One input through the DXF reader, as the fuzzer and the corpus regression
// test both run it: read in recovering and in strict mode, then walk every
// part of the document the layer offers. Any crash, hang, leak or undefined
// behaviour here is a bug; a DxfError is the expected answer to bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// A record as text: type, common fields, every tag (code, text, number
// bits) and its children, for comparing two reads of one file.
inline void sign(const Entity& e, std::string& out) {
    out += e.type;
    out += '|';
    out += std::to_string(static_cast<int>(e.kind)) + ' ' + std::to_string(e.handle) + ' ' + std::string(e.layer) + ' ' +
           std::string(e.linetype) + ' ' + std::to_string(e.color) + ' ' + std::to_string(e.paperspace) +
           std::to_string(e.invisible) + ' ' + std::to_string(e.xdata_at) + (e.data ? " d" : " -");
    for (const Tag& t : e.tags) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &t.num, sizeof bits);
        out += '\n' + std::to_string(t.code) + ':' + std::string(t.str()) + ':' + std::to_string(bits);
    }
    for (const Entity& c : e.children) {
        out += "\n{";
        sign(c, out);
        out += '}';
    }
    out += '\n';
}

// Takes the records of a streamed read as text, in file order; keeps every
// `keep_each`-th record asked about (0: none) and refuses the stream
// altogether when `refuse`. `kept` signs the kept records alone.
class RecordingStream : public EntityStream {
public:
    RecordingStream(std::size_t keep_each, bool refuse) : keep_each_(keep_each), refuse_(refuse) {}
    bool begin(const Document& doc) override { return !refuse_ && doc.entities.empty(); }
    bool streamable(std::string_view, Tags) override { return keep_each_ == 0 || ++asked_ % keep_each_ != 0; }
    void take(const Document&, std::span<const Entity> batch) override {
        for (const Entity& e : batch) sign(e, text);
    }
    void kept(const Document&, const Entity& e) override {
        sign(e, text);
        sign(e, kept_text);
    }
    void section(std::string_view name) override { sections += std::string(name) + '\n'; }
    std::string text;
    std::string kept_text;
    std::string sections;

private:
    std::size_t asked_ = 0;
    std::size_t keep_each_;
    bool refuse_;
};

// A streamed read of the input gives the whole read's records (those taken
// and those kept, in file order), repairs and other parts, or fails with the
// same message; `stop_at`: every stop_at-th record is kept (0: none). Batches
// of a few tags make every record boundary a batch's.
// Returns false on a difference.
inline bool streamed_read_agrees(std::string_view bytes, std::size_t batch, std::size_t stop_at) {
    ReadOptions opt = read_options(true);
    // Memory runs out before the counts do, as with the default limits.
    opt.limits.max_memory_bytes = 2u << 20;
    opt.batch_tags = batch;
    std::string whole_text, whole_error, stream_error;
    int whole_repairs = -1;
    std::size_t whole_parts = 0;
    try {
        const Document doc = read_memory(bytes, opt);
        for (const Entity& e : doc.entities) sign(e, whole_text);
        whole_repairs = doc.audit.repairs;
        whole_parts = doc.blocks.size() + doc.objects.size() + doc.layers.size() + doc.header.vars.size();
    } catch (const DxfError& e) {
        whole_error = e.what();
    }
    RecordingStream stream(stop_at, false);
    std::string kept;
    try {
        Document doc;
        read_memory(bytes, doc, stream, opt);
        for (const Entity& e : doc.entities) sign(e, kept);
        if (doc.audit.repairs != whole_repairs) return false;
        if (doc.blocks.size() + doc.objects.size() + doc.layers.size() + doc.header.vars.size() != whole_parts)
            return false;
    } catch (const DxfError& e) {
        stream_error = e.what();
    }
    if (stream_error != whole_error) return false;
    if (!whole_error.empty()) return true;
    // The records kept while streaming come first in the document, signed
    // again after the read: they must not have lost a byte to the batches
    // forgotten after them. The rest of the document was read after the
    // stream ended (or without one) and follows the streamed records.
    if (kept.compare(0, stream.kept_text.size(), stream.kept_text) != 0) return false;
    return stream.text + kept.substr(stream.kept_text.size()) == whole_text;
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
    // The streamed read, its batches and its stop chosen by the input.
    if (!streamed_read_agrees(bytes, 1 + size % 5, size % 7)) __builtin_trap();
    return 0;
}

}  // namespace vm::dxf::fuzz
