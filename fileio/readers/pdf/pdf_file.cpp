// The one file that speaks to libqpdf (see pdf_file.h).
#include "fileio/readers/pdf/pdf_file.h"

// The library's pointer type is the standard one here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/Buffer.hh>

#include <cmath>

namespace vm::pdf {

struct FileData {
    QPDF q;
    std::string bytes;  // the memory a file opened from bytes reads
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

// Decoded content bytes, or what a failing decode delivered before its
// error.
template <class Read>
Content collect(Read&& read) {
    Content c;
    try {
        read(c.bytes);
    } catch (const std::exception& e) {
        c.error_kind = kind_of(e);
    }
    return c;
}

QPDFObjectHandle dict_of(QPDFObjectHandle h) { return h.isStream() ? h.getDict() : h; }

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
        throw OpenError(e.what());
    } catch (const std::exception& e) {
        throw OpenError(e.what());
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

Content Object::content() const {
    if (!is_stream()) return {};
    QPDFObjectHandle h = p_->h;
    return collect([&](std::string& out) {
        const std::shared_ptr<Buffer> b = h.getStreamData(qpdf_dl_generalized);
        out.assign(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
    });
}

Content Page::content() const {
    if (!p_) return {};
    QPDFPageObjectHelper page = p_->page;
    return collect([&](std::string& out) {
        // Several content streams are one stream with a line break between.
        Pl_String sink("page content", nullptr, out);
        page.pipeContents(&sink);
    });
}

File File::open(const std::string& path) {
    File f;
    f.d_ = opened({}, [&](FileData& d) { d.q.processFile(path.c_str(), ""); });
    return f;
}

File File::open_bytes(std::string_view bytes, const std::string& name) {
    File f;
    f.d_ = opened(std::string(bytes), [&](FileData& d) {
        d.q.processMemoryFile(name.c_str(), d.bytes.data(), d.bytes.size(), "");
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
    } catch (const std::exception& e) {
        throw OpenError(e.what());
    }
    return out;
}

}  // namespace vm::pdf
