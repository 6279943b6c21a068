#include "fileio/dxf/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/dxf/codepage.h"
#include "fileio/dxf/parse.h"
#include "fileio/dxf/tokenizer.h"
#include "fileio/open_refusal.h"

namespace vm::dxf {

namespace {

// Files with classic Mac line ends (CR alone) get LF instead, in place: a
// text DXF whose first lines have CR but no LF is one of them.
void mac_line_ends(char* data, std::size_t size) {
    const std::string_view head(data, std::min<std::size_t>(size, 4096));
    if (is_binary_dxf(head) || head.find('\n') != std::string_view::npos || head.find('\r') == std::string_view::npos)
        return;
    std::replace(data, data + size, '\r', '\n');
}

}  // namespace

// Walks the tag list section by section and builds the model. Recovering
// mode repairs missing section, table, block and sequence ends, stray and
// orphaned records; strict mode fails at the first of them.
class Builder {
public:
    Builder(Document& d, const ReadOptions& o)
        : doc_(d), opt_(o), ctx_{*d.arena_, o.limits, d.audit}, decoder_(true, 1252) {}

    void run() {
        t_ = doc_.tags_.data();
        n_ = doc_.tags_.size();
        bool sections = false;
        while (has()) {
            if (is0("SECTION")) {
                sections = true;
                ++i_;
                section();
            } else if (is0("EOF")) {
                break;
            } else {
                // Some writers leave out the section frame of ENTITIES.
                if (!sections && t_[i_].code == 0 && entity_type(t_[i_].str()) != EntityType::Unknown) {
                    problem("obiekty bez sekcji ENTITIES");
                    sections = true;
                    parse_entities(doc_.entities, false);
                    continue;
                }
                problem("dane poza sekcją (pominięte)");
                skip_record();
            }
        }
        if (!sections) throw DxfError(NOT_DXF_MESSAGE);
        if (src_) eof_tag_ = src_->result().eof_tag;
        if (!eof_tag_) problem("brak znacznika końca pliku EOF");
    }

    bool eof_tag_ = false;

    static void build(Document& doc, BigBlock buf, std::size_t size, const ReadOptions& opt,
                      EntityStream* stream = nullptr) {
        doc.buffer_ = std::move(buf);
        doc.limits_ = opt.limits;
        const std::string_view data(doc.buffer_.get(), size);
        mac_line_ends(doc.buffer_.get(), size);
        if (stream) {
            auto src = tag_source(data, opt, doc.audit, *doc.arena_);
            // A whole read checks the memory of all tags and records before
            // it builds any record; streamed, the same check runs after each
            // batch of tags (the counts only grow, so it fails at the latest
            // with the last batch). It must fail before the counts reach
            // their own limits, which a whole read would meet after it:
            // true of the default limits, else the file is read whole.
            const std::uint64_t cap = opt.limits.max_memory_bytes;
            const auto over = [&](std::uint64_t n, std::uint64_t each) { return n >= (cap - size) / each + 1; };
            if (size <= cap && over(opt.limits.max_tags, sizeof(Tag)) && over(opt.limits.max_records, sizeof(Entity))) {
                // Never moves: every tag the file can give fits.
                doc.tags_.reserve(src->bound() + 1);
                Builder b(doc, opt);
                b.src_ = src.get();
                b.size_ = size;
                b.done_ = false;
                b.stream_ = stream;
                b.run();
                if (b.streaming_) b.end_stream();
                doc.binary = src->result().binary;
                return;
            }
        }
        const TokenizeResult tr = tokenize(data, opt, doc.audit, *doc.arena_, doc.tags_);
        doc.binary = tr.binary;
        // Most records of a large file are entities: room for all of them
        // up front keeps the list from moving while it grows.
        const std::size_t room = std::min(tr.records, opt.limits.max_records);
        check_memory(opt.limits, size, doc.tags_.size(), static_cast<std::uint64_t>(room) * sizeof(Entity));
        doc.entities.reserve(room);
        advise_huge(doc.entities.data(), room * sizeof(Entity));
        Builder b(doc, opt);
        b.eof_tag_ = tr.eof_tag;
        b.run();
    }

private:
    Document& doc_;
    const ReadOptions& opt_;
    detail::Ctx ctx_;
    Decoder decoder_;
    Tag* t_ = nullptr;
    std::size_t n_ = 0;
    std::size_t i_ = 0;
    std::size_t records_ = 0;

    // Streaming (a tag source instead of all tags at once, and a taker of
    // the ENTITIES section's records).
    TagSource* src_ = nullptr;
    std::size_t size_ = 0;         // of the file
    bool done_ = true;             // no tags beyond t_[n_ - 1]
    EntityStream* stream_ = nullptr;
    bool stream_begun_ = false;
    bool streaming_ = false;       // records go to batch_, tags to scratch_
    bool in_entity_ = false;       // a streamed record is being built
    TagVector scratch_;
    std::vector<Entity> batch_;
    std::unique_ptr<Arena> scratch_arena_;
    std::unique_ptr<detail::Ctx> scratch_ctx_;
    detail::Ctx* cx_ = &ctx_;      // where typed data goes
    const char* released_ = nullptr;  // the file's bytes before it are given back
    // While a kept record is read from its copy: where the copy starts and
    // where the batch was.
    std::size_t kept_from_ = 0;
    bool kept_in_place_ = false;
    struct {
        Tag* t = nullptr;
        std::size_t i = 0;
        std::size_t n = 0;
    } kept_back_;

    // Whether a tag is at i_, reading more when a source has them.
    bool has() { return i_ < n_ || more(); }

    bool more() {
        // Batches end only where a record starts that does not belong to
        // the one being built: none of it is ahead.
        if (done_ || in_entity_) return false;
        TagVector* dest = &doc_.tags_;
        if (streaming_) {
            hand_over();
            scratch_.clear();
            dest = &scratch_;
        }
        // Everything before was read (i_ >= n_): the new tags come next.
        const std::size_t from = dest->size();
        done_ = !src_->fill(*dest, std::max<std::size_t>(opt_.batch_tags, 1));
        // A batch is where a read's progress is told (and a stop asked for
        // is heard).
        read_progress::at(static_cast<std::uint64_t>(src_->position() - doc_.buffer_.get()));
        if (stream_) {
            const std::uint64_t records = std::min(src_->result().records, opt_.limits.max_records);
            check_memory(opt_.limits, size_, src_->count(), records * sizeof(Entity));
        }
        i_ = from;
        t_ = dest->data();
        n_ = dest->size();
        if (i_ < n_) return true;
        return more();
    }

    // Hands the built records to the stream and forgets them and their bytes.
    void hand_over() {
        if (!batch_.empty()) stream_->take(doc_, batch_);
        batch_.clear();
        scratch_arena_->reset();
        // Nothing after the next unread tag was handed over.
        const char* keep = i_ < n_ && t_[i_].data ? t_[i_].data : src_->position();
        if (doc_.buffer_.size() >= BIG_MIN && released_ && keep > released_) {
            big_release(const_cast<char*>(released_), static_cast<std::size_t>(keep - released_));
            // The huge page that holds `keep` goes next time.
            const auto page = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(keep) & ~((std::uintptr_t(2) << 20) - 1));
            if (page > released_) released_ = page;
        }
    }

    void begin_stream() {
        stream_begun_ = true;
        if (!stream_->begin(doc_)) return;
        streaming_ = true;
        if (!scratch_arena_) {
            scratch_arena_ = std::make_unique<Arena>(std::size_t(4) << 20);
            scratch_ctx_ = std::make_unique<detail::Ctx>(detail::Ctx{*scratch_arena_, opt_.limits, doc_.audit});
            batch_.reserve(4096);
        }
        cx_ = scratch_ctx_.get();
        // The bytes before the section's first record hold what was read
        // before it; whole pages after them may go.
        released_ = i_ < n_ && t_[i_].data ? t_[i_].data : src_->position();
    }

    // Ends the stream before the record at i_: it and the rest are kept.
    void end_stream() {
        hand_over();
        streaming_ = false;
        cx_ = &ctx_;
        if (t_ == scratch_.data() && scratch_.capacity() > 0) {
            const std::size_t from = doc_.tags_.size();
            doc_.tags_.insert(doc_.tags_.end(), scratch_.begin() + static_cast<std::ptrdiff_t>(i_),
                              scratch_.begin() + static_cast<std::ptrdiff_t>(n_));
            t_ = doc_.tags_.data();
            i_ = from;
            n_ = doc_.tags_.size();
        }
        scratch_ = TagVector();
    }

    bool is0(std::string_view name) { return has() && t_[i_].code == 0 && t_[i_].str() == name; }

    bool section_end() {
        if (!has()) return true;
        if (t_[i_].code != 0) return false;
        const auto s = t_[i_].str();
        return s == "ENDSEC" || s == "SECTION" || s == "EOF";
    }

    void problem(const std::string& what) {
        if (!opt_.recover) throw DxfError("Błąd struktury pliku DXF: " + what + ".");
        doc_.audit.repair(what);
    }

    // Index of the next 0 tag after the one at `from`.
    std::size_t record_end(std::size_t from) const {
        std::size_t j = from + 1;
        while (j < n_ && t_[j].code != 0) ++j;
        return j;
    }

    void skip_record() { i_ = record_end(i_); }

    void count_record() {
        if (++records_ > opt_.limits.max_records)
            throw DxfError("Plik DXF zawiera zbyt wiele obiektów (ponad " +
                           num::int_text(static_cast<long long>(opt_.limits.max_records)) + ").");
    }

    // Fills the Record part from the record at i_ and moves past it; false
    // (and a counted skip) when the record is over the per-record limit.
    bool take(Record& r) {
        const std::size_t end = record_end(i_);
        r.type = t_[i_].str();
        if (end - i_ - 1 > opt_.limits.max_record_tags) {
            problem("rekord " + std::string(r.type) + " ma zbyt wiele wartości (pominięty)");
            i_ = end;
            return false;
        }
        count_record();
        Tag* first = t_ + i_ + 1;
        const std::size_t count = end - i_ - 1;
        std::size_t x = count;
        for (std::size_t k = 0; k < count; ++k) {
            Tag& t = first[k];
            if (t.code == 1001 && x == count) x = k;
            if (value_type(t.code) == ValueType::String && t.code != 100 && t.size) decode(t);
        }
        r.tags = Tags(first, count);
        r.xdata_at = static_cast<std::uint32_t>(x);
        i_ = end;
        return true;
    }

    void decode(Tag& t) {
        const std::string_view s = t.str();
        if (!decoder_.needs(s)) return;
        const std::string_view d = decoder_.decode(s, cx_->arena);
        t.data = d.data();
        t.size = static_cast<std::uint32_t>(d.size());
    }

    void section() {
        std::string_view name;
        if (has() && t_[i_].code == 2) {
            name = t_[i_].str();
            ++i_;
        } else {
            problem("sekcja bez nazwy");
        }
        if (stream_begun_) stream_->section(name);
        else if (stream_ && name == "ENTITIES" && has()) begin_stream();
        if (name == "HEADER") header();
        else if (name == "CLASSES") classes();
        else if (name == "TABLES") tables();
        else if (name == "BLOCKS") blocks();
        else if (name == "ENTITIES") {
            parse_entities(doc_.entities, false);
            if (streaming_) end_stream();
        }
        else if (name == "OBJECTS") objects();
        else raw(name);
        if (is0("ENDSEC")) ++i_;
        else problem("brak końca sekcji " + std::string(name.empty() ? "bez nazwy" : name));
    }

    void header() {
        auto& h = doc_.header;
        // A second HEADER section adds its variables; only they are decoded
        // below (decoding text twice would garble it and grow it each time).
        if (!h.vars.empty()) problem("druga sekcja HEADER");
        const std::size_t first = h.vars.size();
        while (!section_end()) {
            if (t_[i_].code == 9) {
                HeaderVar v;
                v.name = t_[i_].str();
                const std::size_t s = ++i_;
                while (has() && t_[i_].code != 9 && t_[i_].code != 0) ++i_;
                v.tags = Tags(t_ + s, i_ - s);
                h.vars.push_back(v);
            } else if (t_[i_].code == 0) {
                problem("nieoczekiwany rekord w nagłówku (pominięty)");
                skip_record();
            } else {
                problem("wartość bez nazwy zmiennej w nagłówku (pominięta)");
                ++i_;
            }
        }
        if (auto v = h.string("$ACADVER")) doc_.version = *v;
        int cp = 0;
        if (auto v = h.string("$DWGCODEPAGE")) cp = codepage_number(*v);
        doc_.codepage = cp ? cp : 1252;
        decoder_ = Decoder(doc_.version_number() >= 1021, doc_.codepage);
        // Header values are decoded once the code page is known.
        for (std::size_t k = first; k < h.vars.size(); ++k) {
            for (const Tag& c : h.vars[k].tags) {
                Tag& t = const_cast<Tag&>(c);
                if (value_type(t.code) == ValueType::String && t.size) decode(t);
            }
        }
        std::string_view pending;
        bool has_tag = false;
        for (std::size_t k = first; k < h.vars.size(); ++k) {
            const auto& v = h.vars[k];
            if (v.name == "$CUSTOMPROPERTYTAG") {
                pending = v.string();
                has_tag = true;
            } else if (v.name == "$CUSTOMPROPERTY") {
                if (has_tag) h.custom.push_back({pending, v.string()});
                else problem("$CUSTOMPROPERTY bez $CUSTOMPROPERTYTAG");
                has_tag = false;
            }
        }
    }

    void classes() {
        while (!section_end()) {
            if (t_[i_].code != 0) {
                ++i_;
                continue;
            }
            Class k;
            if (!take(k)) continue;
            if (k.type != "CLASS") {
                problem("nieoczekiwany rekord " + std::string(k.type) + " w sekcji CLASSES (pominięty)");
                continue;
            }
            detail::parse_class(k);
            doc_.classes.push_back(k);
        }
    }

    void tables() {
        while (!section_end()) {
            if (is0("TABLE")) {
                table();
            } else {
                problem("nieoczekiwany rekord " + std::string(t_[i_].str()) + " w sekcji TABLES (pominięty)");
                skip_record();
            }
        }
    }

    void table() {
        Table tb;
        if (!take(tb.head)) return;
        detail::parse_record_common(tb.head);
        tb.name = tb.head.get_string(2);
        while (!section_end() && !is0("ENDTAB") && !is0("TABLE")) {
            const std::string_view type = t_[i_].str();
            if (type == "LAYER") entry<Layer>(doc_.layers, detail::parse_layer);
            else if (type == "LTYPE") {
                Linetype l;
                if (take(l)) {
                    detail::parse_record_common(l);
                    detail::parse_linetype(l, ctx_);
                    doc_.linetypes.push_back(l);
                }
            } else if (type == "STYLE") entry<TextStyle>(doc_.styles, detail::parse_style);
            else if (type == "DIMSTYLE") {
                DimStyle s;
                if (take(s)) {
                    // 5 is DIMBLK here; the entry's handle is 105.
                    detail::parse_record_common(s, 105);
                    detail::parse_table_entry(s);
                    doc_.dimstyles.push_back(s);
                }
            } else if (type == "APPID") entry<AppId>(doc_.appids, detail::parse_table_entry);
            else if (type == "BLOCK_RECORD") entry<BlockRecord>(doc_.block_records, detail::parse_block_record);
            else if (type == "VPORT") entry<VPort>(doc_.vports, detail::parse_vport);
            else {
                TableEntry e;
                if (take(e)) {
                    detail::parse_record_common(e);
                    detail::parse_table_entry(e);
                    tb.entries.push_back(e);
                }
            }
        }
        if (is0("ENDTAB")) skip_record();
        else problem("brak końca tabeli " + std::string(tb.name));
        doc_.tables.push_back(std::move(tb));
    }

    template <class T, class F>
    void entry(std::vector<T>& out, F parse) {
        T e;
        if (!take(e)) return;
        detail::parse_record_common(e);
        parse(e);
        out.push_back(e);
    }

    void blocks() {
        while (!section_end()) {
            if (is0("BLOCK")) {
                Block b;
                if (!take(b)) continue;
                detail::parse_record_common(b);
                detail::parse_block(b);
                parse_entities(b.entities, true);
                if (!section_end() && is0("ENDBLK")) {
                    take(b.end);
                    detail::parse_record_common(b.end);
                } else {
                    problem("brak końca bloku " + std::string(b.name));
                }
                doc_.blocks.push_back(std::move(b));
            } else {
                problem("rekord " + std::string(t_[i_].str()) + " poza blokiem (pominięty)");
                skip_record();
            }
        }
    }

    void objects() {
        while (!section_end()) {
            if (t_[i_].code != 0) {
                ++i_;
                continue;
            }
            Object o;
            if (!take(o)) continue;
            detail::parse_object(o, ctx_);
            doc_.objects.push_back(o);
        }
    }

    void raw(std::string_view name) {
        const std::size_t s = i_;
        while (!section_end()) ++i_;
        doc_.other_sections.push_back({name, Tags(t_ + s, i_ - s)});
    }

    bool entity(Entity& e) {
        if (!take(e)) return false;
        detail::parse_entity(e, *cx_);
        return true;
    }

    void parse_entities(std::vector<Entity>& out, bool in_block) {
        std::vector<Entity> kids;
        while (!section_end()) {
            const std::string_view type = t_[i_].str();
            if (in_block && (type == "ENDBLK" || type == "BLOCK")) return;
            if (type == "ENDBLK" || type == "BLOCK" || type == "VERTEX" || type == "SEQEND" || type == "ATTRIB") {
                problem("osierocony rekord " + std::string(type) + " (pominięty)");
                skip_record();
                continue;
            }
            const bool keep = streaming_ && !stream_->streamable(type, Tags(t_ + i_ + 1, record_end(i_) - i_ - 1));
            // Until the record is built no batch may end: its tags stay put.
            in_entity_ = streaming_;
            if (keep) enter_kept();
            Entity e;
            if (!entity(e)) {
                if (keep) leave_kept();
                in_entity_ = false;
                continue;
            }
            if (e.kind == EntityType::Polyline) {
                kids.clear();
                while (!section_end() && is0("VERTEX")) {
                    Entity v;
                    if (entity(v)) kids.push_back(v);
                }
                close_sequence(e, kids);
                detail::finish_polyline(e, *cx_);
            } else if (e.kind == EntityType::Insert) {
                const auto* ins = e.as<InsertData>();
                kids.clear();
                while (!section_end() && is0("ATTRIB")) {
                    Entity a;
                    if (entity(a)) kids.push_back(a);
                }
                if (!kids.empty() || (ins && ins->attribs_follow)) close_sequence(e, kids);
            }
            if (keep) {
                leave_kept();
                out.push_back(e);
                // The records before it are taken first, in file order.
                if (!batch_.empty()) stream_->take(doc_, batch_);
                batch_.clear();
                stream_->kept(doc_, out.back());
            } else if (streaming_) {
                batch_.push_back(e);
            } else {
                out.push_back(e);
            }
            in_entity_ = false;
        }
    }

    // A record the stream keeps: it and the children that follow it (all
    // in this batch, which never ends before a VERTEX, ATTRIB or SEQEND) are
    // copied with their bytes to the document's own tags and read there,
    // their typed data in the document's arena, so that they outlive the
    // batch and the file's bytes.
    void enter_kept() {
        std::size_t end = record_end(i_);
        while (end < n_ && t_[end].code == 0 && is_child(t_[end].str())) end = record_end(end);
        kept_in_place_ = t_ == doc_.tags_.data();
        if (kept_in_place_) {
            // The batch the stream began in is the document's own: only the
            // bytes need a home of their own.
            for (std::size_t k = i_; k < end; ++k) own_bytes(t_[k]);
            cx_ = &ctx_;
            return;
        }
        const std::size_t from = doc_.tags_.size();
        // The list was made large enough for every tag of the file and must
        // never move (records before point into it).
        if (doc_.tags_.capacity() - from < end - i_) throw std::bad_alloc();
        for (std::size_t k = i_; k < end; ++k) {
            Tag t = t_[k];
            own_bytes(t);
            doc_.tags_.push_back(t);
        }
        kept_from_ = from;
        kept_back_ = {t_, i_, n_};
        t_ = doc_.tags_.data();
        i_ = from;
        n_ = doc_.tags_.size();
        cx_ = &ctx_;
    }

    void own_bytes(Tag& t) {
        if (!t.data) return;
        char* p = ctx_.arena.bytes(t.size + std::size_t(1));
        std::memcpy(p, t.data, t.size);
        p[t.size] = '\0';
        t.data = p;
    }

    static bool is_child(std::string_view type) { return type == "VERTEX" || type == "ATTRIB" || type == "SEQEND"; }

    // Back in the batch after the kept record and the children it took.
    void leave_kept() {
        if (kept_in_place_) {
            cx_ = scratch_ctx_.get();
            return;
        }
        const std::size_t used = i_ - kept_from_;
        t_ = kept_back_.t;
        i_ = kept_back_.i + used;
        n_ = kept_back_.n;
        cx_ = scratch_ctx_.get();
    }

    // Ends a POLYLINE's or INSERT's sequence with its SEQEND (repaired when missing).
    void close_sequence(Entity& e, std::vector<Entity>& kids) {
        if (!section_end() && is0("SEQEND")) {
            Entity s;
            if (entity(s)) kids.push_back(s);
        } else {
            problem("brak SEQEND po " + std::string(e.type));
        }
        e.children = cx_->arena.copy(std::span<const Entity>(kids));
    }
};

namespace {

// The whole file in memory, followed by the NUL padding the tokenizer needs.
BigBlock load(const std::string& path, const Limits& limits, std::size_t& size) {
    namespace fs = std::filesystem;
    const fs::path p(std::u8string(path.begin(), path.end()));
    const std::string shown = "„" + path + "”";
    std::error_code ec;
    const auto st = fs::status(p, ec);
    if (ec || !fs::exists(st)) throw DxfError("Nie można otworzyć pliku " + shown + ": " + missing_reason(ec) + ".");
    if (fs::is_directory(st)) throw DxfError("Nie można otworzyć pliku " + shown + ": to jest folder.");
    // Opening a pipe would wait for a writer for ever.
    if (!fs::is_regular_file(st)) throw DxfError("Nie można odczytać pliku " + shown + ".");
    std::ifstream in(p, std::ios::binary);
    if (!in) throw DxfError("Nie można otworzyć pliku " + shown + ".");
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    // A stream without a size (a device, a pipe) is not a drawing file.
    if (!in || end < 0) throw DxfError("Nie można odczytać pliku " + shown + ".");
    const auto len = static_cast<std::uint64_t>(end);
    in.seekg(0, std::ios::beg);
    if (len > limits.max_file_bytes)
        throw DxfError("Plik DXF jest zbyt duży (ponad " +
                       num::int_text(static_cast<long long>(limits.max_file_bytes >> 20)) + " MB).");
    size = static_cast<std::size_t>(len);
    // The head first: a file that cannot be DXF (a disk image, a file of
    // zeros) is refused before gigabytes of it are read.
    char head[SNIFF_BYTES];
    const std::size_t head_size = std::min(size, SNIFF_BYTES);
    if (head_size && !in.read(head, static_cast<std::streamsize>(head_size)))
        throw DxfError("Nie można odczytać pliku " + shown + ".");
    if (!looks_like_dxf(std::string_view(head, head_size), head_size == size)) throw DxfError(NOT_DXF_MESSAGE);
    BigBlock buf(size + PADDING);
    std::memcpy(buf.get(), head, head_size);
    if (size > head_size && !in.read(buf.get() + head_size, static_cast<std::streamsize>(size - head_size)))
        throw DxfError("Nie można odczytać pliku " + shown + ".");
    std::memset(buf.get() + size, 0, PADDING);
    return buf;
}

}  // namespace

Document read_file(const std::string& path, const ReadOptions& options) {
    try {
        std::size_t size = 0;
        auto buf = load(path, options.limits, size);
        Document doc;
        Builder::build(doc, std::move(buf), size, options);
        return doc;
    } catch (const std::bad_alloc&) {
        throw DxfError(NO_MEMORY);
    }
}

void read_file(const std::string& path, Document& doc, EntityStream& stream, const ReadOptions& options) {
    try {
        std::size_t size = 0;
        auto buf = load(path, options.limits, size);
        Builder::build(doc, std::move(buf), size, options, &stream);
    } catch (const std::bad_alloc&) {
        throw DxfError(NO_MEMORY);
    }
}

namespace {

void read_memory(std::string_view data, Document& doc, EntityStream* stream, const ReadOptions& options) {
    if (data.size() > options.limits.max_file_bytes)
        throw DxfError("Plik DXF jest zbyt duży (ponad " +
                       num::int_text(static_cast<long long>(options.limits.max_file_bytes >> 20)) + " MB).");
    try {
        BigBlock buf(data.size() + PADDING);
        if (!data.empty()) std::memcpy(buf.get(), data.data(), data.size());
        std::memset(buf.get() + data.size(), 0, PADDING);
        Builder::build(doc, std::move(buf), data.size(), options, stream);
    } catch (const std::bad_alloc&) {
        throw DxfError(NO_MEMORY);
    }
}

}  // namespace

Document read_memory(std::string_view data, const ReadOptions& options) {
    Document doc;
    read_memory(data, doc, nullptr, options);
    return doc;
}

void read_memory(std::string_view data, Document& doc, EntityStream& stream, const ReadOptions& options) {
    read_memory(data, doc, &stream, options);
}

}  // namespace vm::dxf
