// Opening a DXF file: the drawing is built while the file is read. The
// records of the ENTITIES section are converted a batch at a time as the DXF
// layer reads them and are then forgotten with their tags and the file's
// bytes under them, so a large drawing never holds its whole file, its tags
// and its records beside the finished document.
//
// The result is the whole read's (import_document over read_file) to the
// byte. Streamed are only records whose conversion needs nothing the file
// holds after them: plain geometry, texts, hatches and skipped types,
// converted with the layer and style tables already read. Any other record
// (a block reference, a dimension, a leader part, an image) is kept and
// converted after the read, as a whole read does; the stream goes on, and
// what it converts after the first kept record is held and played back in
// file order around the kept ones, so the drawing's order and ids and the
// report come out as a whole read's. A file whose tables or blocks come
// after its entities is read again whole.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "fileio/dxf/reader.h"
#include "fileio/dxf_reader_impl.h"

namespace vm::dxf_reader {

namespace detail {
namespace {

using dxf::EntityType;

// Record types streamed: all but those whose conversion reads blocks,
// objects or the header's dimension settings, or that the reader keeps to
// the end (images). Their conversion reads the record, the layer table and
// the text styles, or just counts the record as skipped.
bool streamed_type(std::string_view type) {
    switch (dxf::entity_type(type)) {
    case EntityType::Insert:
    case EntityType::Dimension:
    case EntityType::ArcDimension:
    case EntityType::Leader:
    case EntityType::MultiLeader:
    case EntityType::Tolerance:
    case EntityType::Image: return false;
    default: return true;
    }
}

// Whether the program's XDATA of the record could name a leader part, which
// the reader keeps by address until the end (its strings are not decoded
// yet: any escape counts as a possible name).
bool may_be_leader_part(dxf::Tags tags) {
    bool ours = false;
    bool first = false;
    for (const dxf::Tag& t : tags) {
        if (t.code == 1001) {
            const std::string_view id = t.str();
            ours = dxf::iequals(id, APPID) || id.find('\\') != std::string_view::npos;
            first = true;
        } else if (ours && first && t.code == 1000) {
            const std::string_view v = t.str();
            if (v == LEADER_TAG || v.find('\\') != std::string_view::npos) return true;
            first = false;
        }
    }
    return false;
}

// A section that changes what the streamed records were converted with.
struct ReadAgain {};

class StreamImport final : public dxf::EntityStream {
public:
    StreamImport(Document& doc, ImportReport& rep, const ImportOptions& options, const std::string& path)
        : doc_(doc), rep_(rep), options_(options), path_(path) {}

    bool begin(const dxf::Document& dxf) override {
        // Records before the first section come first in the drawing.
        if (!dxf.entities.empty()) return false;
        reader.emplace(dxf, doc_, rep_, options_, path_);
        reader->begin_streamed();
        // Room for the drawing's entities up front, as a whole read makes
        // for the records it counted: a drawing's records take 150 to 250
        // bytes of the file each (binary: 150), so this is a little more
        // than their number.
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(std::filesystem::path(std::u8string(path_.begin(), path_.end())), ec);
        if (!ec) doc_.entities.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(bytes / 128, 20'000'000)));
        return true;
    }

    bool streamable(std::string_view type, dxf::Tags tags) override {
        return streamed_type(type) && !may_be_leader_part(tags);
    }

    void take(const dxf::Document&, std::span<const dxf::Entity> batch) override {
        if (fault) return;
        try {
            for (const dxf::Entity& e : batch)
                if (!e.paperspace) reader->convert_top(e, false);
        } catch (...) {
            // Shown once the file is read: an error of the file itself
            // comes first, as it does when the file is read before.
            fault = std::current_exception();
        }
    }

    void kept(const dxf::Document&, const dxf::Entity& e) override {
        if (!e.paperspace) reader->kept_here();
    }

    void section(std::string_view name) override {
        if (name == "HEADER" || name == "TABLES" || name == "BLOCKS" || name == "ENTITIES") throw ReadAgain{};
    }

    std::optional<Reader> reader;
    std::exception_ptr fault;

private:
    Document& doc_;
    ImportReport& rep_;
    const ImportOptions& options_;
    const std::string& path_;
};

}  // namespace
}  // namespace detail

Imported import_dxf(const std::string& path, const ImportOptions& options) {
    dxf::Document dxf;
    Imported out;
    out.doc = std::make_unique<Document>();
    detail::StreamImport stream(*out.doc, out.report, options, path);
    try {
        dxf::read_file(path, dxf, stream);
    } catch (const detail::ReadAgain&) {
        stream.reader.reset();
        out = {};
        dxf = dxf::Document();
        return import_document(dxf::read_file(path), path, options);
    }
    if (!stream.reader) {
        stream.reader.reset();
        return import_document(dxf, path, options);
    }
    bool same = true;
    try {
        if (stream.fault) std::rethrow_exception(stream.fault);
        dxf.invalidate_index();
        same = stream.reader->finish_streamed();
    } catch (...) {
        detail::failed_import();
    }
    stream.reader.reset();
    if (same) return out;
    out = {};
    dxf = dxf::Document();
    return import_document(dxf::read_file(path), path, options);
}

}  // namespace vm::dxf_reader
