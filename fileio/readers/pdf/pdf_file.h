// What the PDF reader needs of a PDF file, and nothing of the library that
// opens it: the pages with their boxes, units, turns and resources, the
// operations of a content stream, and lookups in the file's dictionaries.
// The file is opened by libqpdf in its lenient mode (damaged cross-reference
// tables are rebuilt, streams decompressed, the empty user password tried);
// only pdf_file.cpp includes its headers.
//
//   auto f = vm::pdf::File::open("rysunek.pdf");
//   for (const Page& p : f.pages()) { Content c = p.content(); ... }
//
// Toolkit-free. A File and the Objects taken from it belong to one thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vm::pdf {

// One operand of a content-stream operation.
struct Operand {
    enum class Kind { Number, Name, String, Array, Other };
    Kind kind = Kind::Other;
    double num = 0.0;            // Number
    int decimals = 0;            // Number: digits written after its point
    std::string text;            // Name (with its "/") or String (its bytes)
    std::vector<Operand> items;  // Array
};

// The decoded bytes of a content stream (a page's streams joined by line
// breaks, or a form's own stream). When the library could not decode all of
// it, `error_kind` names the kind of the failure (its exception class) and
// `bytes` holds what came before. Decoding stops at the bytes asked for
// (`cut`): a small compressed stream may inflate to gigabytes.
struct Content {
    std::string bytes;
    std::string error_kind;
    bool cut = false;
};

// A file that could not be opened or whose pages cannot be listed; the text
// is a few Polish words for the library's error (never its English text nor
// the file's path).
struct OpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The file is encrypted and the empty user password does not open it.
struct PasswordError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FileData;

// An object of the file with indirect references resolved: a dictionary, a
// stream (whose dictionary `get` reads), an array, a name or a number. A
// default Object is absent.
class Object {
public:
    Object();
    ~Object();
    Object(const Object&);
    Object& operator=(const Object&);

    bool absent() const;
    Object get(std::string_view key) const;
    std::optional<std::string> name() const;   // with its "/"
    std::optional<double> number() const;
    std::vector<Object> items() const;         // an array's elements, else none
    bool is_stream() const;
    // Six numbers of a matrix array; none otherwise.
    std::optional<std::array<double, 6>> matrix() const;
    // Object and generation number of an indirect object, 0 for a direct one.
    std::uint64_t id() const;
    // The decoded bytes of a stream (a form's own content), at most max_bytes.
    Content content(std::uint64_t max_bytes) const;

    struct Impl;

private:
    friend class File;
    explicit Object(std::shared_ptr<Impl> p);
    std::shared_ptr<Impl> p_;
};

struct Page {
    std::array<double, 4> media{0, 0, 612, 792};  // left, bottom, right, top (points)
    double user_unit = 1.0;                        // /UserUnit; 1 when absent
    long long rotate = 0;                          // /Rotate as given; 0 when absent
    Object resources;                              // inherited from the page tree
    bool has_content = false;

    // At most max_bytes of the page's content.
    Content content(std::uint64_t max_bytes) const;

    struct Impl;
    std::shared_ptr<Impl> p_;
};

class File {
public:
    // Throws OpenError or PasswordError.
    static File open(const std::string& path);
    // The bytes of a file read already; `name` appears in the library's texts.
    static File open_bytes(std::string_view bytes, const std::string& name);
    // The same without a copy: the bytes must outlive the File and every
    // Page and Object taken from it.
    static File open_borrowed(std::string_view bytes, const std::string& name);

    bool encrypted() const;
    // Throws OpenError when the page tree cannot be read.
    std::vector<Page> pages() const;

private:
    std::shared_ptr<FileData> d_;
};

}  // namespace vm::pdf
