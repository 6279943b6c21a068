// The one file that speaks to libqpdf (see pdf_file.h).
#include "fileio/readers/pdf/pdf_file.h"

// The library's pointer type is the standard one here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "fileio/dxf/bigmem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vm::pdf {

struct FileData {
    QPDF q;
    std::string bytes;  // the memory a file opened from bytes reads
    std::uint64_t size = 0;  // of a file opened from bytes; 0 when not known
    bool encrypted = false;
};

struct Object::Impl {
    std::shared_ptr<FileData> file;  // keeps the document alive
    QPDFObjectHandle h;
};

struct Page::Impl {
    std::shared_ptr<FileData> file;
    QPDFPageObjectHelper page;
};

namespace {

// The short name of an exception's kind, for the reader's warning.
std::string kind_of(const std::exception& e) {
    if (dynamic_cast<const QPDFExc*>(&e)) return "QPDFExc";
    if (dynamic_cast<const std::logic_error*>(&e)) return "logic_error";
    if (dynamic_cast<const std::runtime_error*>(&e)) return "runtime_error";
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "bad_alloc";
    return "exception";
}

// The end of a decode into a string that may grow to `cap` bytes: the
// library gives its output piece by piece, and a piece past the cap ends
// the decode (the library takes the throw as a failed decode).
class Capped final : public Pipeline {
public:
    Capped(std::string& out, std::uint64_t cap) : Pipeline("capped content", nullptr), out_(out), cap_(cap) {}
    void write(unsigned char const* data, size_t len) override {
        if (len > cap_ - std::min<std::uint64_t>(cap_, out_.size())) {
            cut = true;
            throw std::length_error("content past its cap");
        }
        out_.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    bool cut = false;

private:
    std::string& out_;
    std::uint64_t cap_;
};

// Decodes the streams one after the other (a line break between) into a
// Content of at most `cap` bytes; a stream that fails to decode ends it with
// the library's kind of error.
// `stored_cap`: the most the streams' stored bytes can be (the file's size),
// 0 when not known.
Content decoded(const std::vector<QPDFObjectHandle>& streams, qpdf_stream_decode_level_e level, std::uint64_t cap,
                std::uint64_t stored_cap) {
    Content c;
    Capped sink(c.bytes, cap);
    try {
        // At least the streams' stored lengths (all of an unfiltered one):
        // a page of many megabytes is not copied again at every doubling.
        std::uint64_t stored = streams.size();
        for (QPDFObjectHandle h : streams) {
            QPDFObjectHandle length = h.getDict().getKey("/Length");
            if (length.isInteger() && length.getIntValue() > 0)
                stored += static_cast<std::uint64_t>(length.getIntValue());
        }
        c.bytes.reserve(static_cast<std::size_t>(std::min({stored, cap, stored_cap})));
        dxf::advise_huge(c.bytes.data(), c.bytes.capacity());
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (i > 0) {
                const unsigned char nl = '\n';
                sink.write(&nl, 1);
            }
            QPDFObjectHandle h = streams[i];
            if (!h.pipeStreamData(&sink, nullptr, 0, level, true)) {
                if (!sink.cut) c.error_kind = "QPDFExc";
                break;
            }
        }
    } catch (const std::exception& e) {
        if (!sink.cut) c.error_kind = kind_of(e);
    }
    c.cut = sink.cut;
    return c;
}

QPDFObjectHandle dict_of(QPDFObjectHandle h) { return h.isStream() ? h.getDict() : h; }

// The library's English error in a few Polish words for the user, without
// the file's path (which the library puts first): the common damages by
// name, anything else as a damaged file.
std::string polish(const std::string& text) {
    std::string t = text;
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
        {"trailer dictionary", "brak słownika „trailer” — plik jest urwany albo uszkodzony"},
        {"/root dictionary", "brak katalogu dokumentu (/Root)"},
        {"loop detected in /pages", "drzewo stron jest zapętlone"},
        {"/pages", "uszkodzone drzewo stron"},
        {"startxref", "brak tablicy odsyłaczy (startxref)"},
        {"security handler", "nieobsługiwany sposób szyfrowania"},
        {"encrypt", "nieobsługiwany sposób szyfrowania"},
        {"xref", "uszkodzona tablica odsyłaczy"},
        {"eof", "plik jest urwany"},
        {"end of file", "plik jest urwany"},
        {"stream", "uszkodzony strumień danych"},
        {"bad_alloc", "za mało pamięci"},
    };
    for (const auto& [key, words] : kKnown)
        if (t.find(key) != std::string::npos) return std::string(words);
    return "plik jest uszkodzony";
}

template <class Process>
std::shared_ptr<FileData> opened(std::string bytes, Process&& process) {
    auto d = std::make_shared<FileData>();
    d->bytes = std::move(bytes);  // before the library takes its address
    d->q.setSuppressWarnings(true);
    d->q.setAttemptRecovery(true);
    try {
        process(*d);
        d->encrypted = d->q.isEncrypted();
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password) throw PasswordError(e.what());
        throw OpenError(polish(e.what()));
    } catch (const std::bad_alloc&) {
        throw;  // the import's own answer to memory running out
    } catch (const std::exception& e) {
        throw OpenError(polish(e.what()));
    }
    return d;
}

}  // namespace

Object::Object() = default;
Object::~Object() = default;
Object::Object(const Object&) = default;
Object& Object::operator=(const Object&) = default;
Object::Object(std::shared_ptr<Impl> p) : p_(std::move(p)) {}

bool Object::absent() const { return !p_ || p_->h.isNull(); }

Object Object::get(std::string_view key) const {
    if (absent()) return {};
    try {
        QPDFObjectHandle d = dict_of(p_->h);
        if (!d.isDictionary()) return {};
        QPDFObjectHandle v = d.getKey("/" + std::string(key));
        if (v.isNull()) return {};
        return Object(std::make_shared<Impl>(Impl{p_->file, v}));
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<std::string> Object::name() const {
    if (absent() || !p_->h.isName()) return std::nullopt;
    return p_->h.getName();
}

std::optional<double> Object::number() const {
    if (absent() || !p_->h.isNumber()) return std::nullopt;
    return p_->h.getNumericValue();
}

std::vector<Object> Object::items() const {
    std::vector<Object> out;
    if (absent() || !p_->h.isArray()) return out;
    for (auto& h : p_->h.getArrayAsVector()) out.push_back(Object(std::make_shared<Impl>(Impl{p_->file, h})));
    return out;
}

bool Object::is_stream() const { return !absent() && p_->h.isStream(); }

std::optional<std::array<double, 6>> Object::matrix() const {
    const std::vector<Object> v = items();
    if (v.size() != 6) return std::nullopt;
    std::array<double, 6> m{};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto x = v[i].number();
        if (!x) return std::nullopt;
        m[i] = *x;
    }
    return m;
}

std::uint64_t Object::id() const {
    if (absent() || !p_->h.isIndirect()) return 0;
    const QPDFObjGen g = p_->h.getObjGen();
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(g.getObj())) << 32) |
           static_cast<std::uint32_t>(g.getGen());
}

Content Object::content(std::uint64_t max_bytes) const {
    if (!is_stream()) return {};
    return decoded({p_->h}, qpdf_dl_generalized, max_bytes, p_->file->size);
}

Content Page::content(std::uint64_t max_bytes) const {
    if (!p_) return {};
    // Several content streams are one stream with a line break between.
    std::vector<QPDFObjectHandle> streams;
    try {
        QPDFObjectHandle c = p_->page.getObjectHandle().getKey("/Contents");
        if (c.isStream()) {
            streams.push_back(c);
        } else if (c.isArray()) {
            for (QPDFObjectHandle& item : c.getArrayAsVector())
                if (item.isStream()) streams.push_back(item);
        }
    } catch (const std::exception& e) {
        Content failed;
        failed.error_kind = kind_of(e);
        return failed;
    }
    return decoded(streams, qpdf_dl_specialized, max_bytes, p_->file->size);
}

File File::open(const std::string& path) {
    File f;
    f.d_ = opened({}, [&](FileData& d) { d.q.processFile(path.c_str(), ""); });
    return f;
}

File File::open_bytes(std::string_view bytes, const std::string& name) {
    File f;
    f.d_ = opened(std::string(bytes), [&](FileData& d) {
        d.size = d.bytes.size();
        d.q.processMemoryFile(name.c_str(), d.bytes.data(), d.bytes.size(), "");
    });
    return f;
}

File File::open_borrowed(std::string_view bytes, const std::string& name) {
    File f;
    f.d_ = opened({}, [&](FileData& d) {
        d.size = bytes.size();
        d.q.processMemoryFile(name.c_str(), bytes.data(), bytes.size(), "");
    });
    return f;
}

bool File::encrypted() const { return d_ && d_->encrypted; }

std::vector<Page> File::pages() const {
    std::vector<Page> out;
    try {
        for (QPDFPageObjectHelper& ph : QPDFPageDocumentHelper(d_->q).getAllPages()) {
            Page p;
            p.p_ = std::make_shared<Page::Impl>(Page::Impl{d_, ph});
            QPDFObjectHandle box = ph.getAttribute("/MediaBox", false);
            if (box.isArray() && box.getArrayNItems() == 4) {
                for (int i = 0; i < 4; ++i) {
                    QPDFObjectHandle v = box.getArrayItem(i);
                    if (v.isNumber()) p.media[static_cast<std::size_t>(i)] = v.getNumericValue();
                }
            }
            QPDFObjectHandle page = ph.getObjectHandle();
            QPDFObjectHandle uu = page.getKey("/UserUnit");
            if (uu.isNumber()) p.user_unit = uu.getNumericValue();
            QPDFObjectHandle rot = ph.getAttribute("/Rotate", false);
            if (rot.isNumber()) {
                const double r = rot.getNumericValue();
                p.rotate = std::isfinite(r) && std::fabs(r) < 1e15 ? static_cast<long long>(r) : 0;
            }
            QPDFObjectHandle res = ph.getAttribute("/Resources", false);
            if (!res.isNull()) p.resources = Object(std::make_shared<Object::Impl>(Object::Impl{d_, res}));
            QPDFObjectHandle contents = page.getKey("/Contents");
            p.has_content = contents.isStream() || (contents.isArray() && contents.getArrayNItems() > 0);
            out.push_back(std::move(p));
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw OpenError(polish(e.what()));
    }
    return out;
}

}  // namespace vm::pdf
