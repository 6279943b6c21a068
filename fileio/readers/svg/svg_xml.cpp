// The plain-XML reader of svg_xml.h. Every check that the full reader would
// fail on (or that this one does not read) throws NotPlain, which ends the
// read with nullopt: the cost of a declined file is only the time to the
// fault.
#include "fileio/readers/svg/svg_xml.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/utf8.h"
#include "core/services/read_progress.h"

namespace vm::svg {

namespace {

// Thrown only through decline and caught in read_plain_xml; it carries no reason, since the caller
// learns only that the file was not read here.
struct NotPlain {};

// Being noreturn, it lets callers treat whatever follows a failed test as proven, and lets utf8
// and lookup end in it without returning a value.
[[noreturn]] void decline() { throw NotPlain{}; }

constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";
constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNs = "http://www.w3.org/2000/xmlns/";

// Byte classes: the first and further characters of an ASCII name (the
// colon is the prefix's separator, read apart) and the bytes that stop a
// run of plain character data.
enum : std::uint8_t { kNameStart = 1, kName = 2, kTextStop = 4, kAttrStop = 8 };

// Fills the table at compile time, so the scanning loops test one bit per byte. Bytes from 0x80 up
// get no name bits, so a name with non-ASCII letters is declined, but they stop both kinds of run
// so that their UTF-8 is checked.
constexpr std::array<std::uint8_t, 256> make_classes() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t v = 0;
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (alpha) v |= kNameStart | kName;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') v |= kName;
        // The ']' stops a text run because "]]>" may not stand in character data; a lone one is
        // simply stepped over in text().
        if (c < 0x20 || c >= 0x80 || c == '<' || c == '&' || c == ']') v |= kTextStop;
        // Both quotes stop a value because the table cannot know which one opened it; value()
        // sorts them out.
        if (c < 0x20 || c >= 0x80 || c == '<' || c == '&' || c == '"' || c == '\'') v |= kAttrStop;
        t[static_cast<std::size_t>(c)] = v;
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kClass = make_classes();

// The four blanks of XML. Form feed, which syntax::is_space accepts for attribute values, is not
// among them.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters XML 1.0 allows: no control characters but tab, line feed and carriage return, no
// surrogates (0xD800 to 0xDFFF), and neither 0xFFFE nor 0xFFFF. Both utf8() and reference() rely
// on it.
bool xml_char(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A single forward pass with p_ as the cursor. Names and unchanged values are views into the
// input, so the bytes must outlive the reader; the builder copies what it is given, so the tree
// does not depend on them. An object serves for one read().
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : p_(bytes.data()), begin_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    SvgTree read() {
        tree_.expect_bytes(static_cast<std::size_t>(end_ - p_));
        if (end_ - p_ >= 3 && p_[0] == '\xEF' && p_[1] == '\xBB' && p_[2] == '\xBF') p_ += 3;
        // The blank after "<?xml" tells the declaration from an instruction such as
        // "<?xml-stylesheet", which goes to instruction() instead. It is looked for only here, at
        // the very start.
        if (starts("<?xml") && end_ - p_ > 5 && is_space(p_[5])) declaration();
        bool root_seen = false;
        while (p_ < end_) {
            if (*p_ != '<') {
                if (open_.empty()) {
                    if (!is_space(*p_)) decline();  // text outside the root
                    ++p_;
                } else {
                    text();
                }
                continue;
            }
            // The longer openings are tested first: a comment and a CDATA section also begin with
            // "<!", which further down means decline.
            if (starts("<!--")) {
                comment();
            } else if (starts("<?")) {
                instruction();
            } else if (starts("<![CDATA[")) {
                if (open_.empty()) decline();
                cdata();
            } else if (starts("</")) {
                end_tag();
            } else if (p_ + 1 < end_ && p_[1] == '!') {
                decline();  // a document type declaration or worse
            } else {
                if (open_.empty()) {
                    // A second element at the top level is declined, as a document has exactly one
                    // root.
                    if (root_seen) decline();
                    root_seen = true;
                }
                start_tag();
            }
        }
        // The input must have held a root, and each opened element must have been closed, before
        // the tree is laid out.
        if (!root_seen || !open_.empty()) decline();
        return tree_.finish();
    }

private:
    // An element not yet closed. Its name is kept as written, prefix included, because the end tag
    // has to repeat it exactly.
    struct Open {
        std::string_view qname;
        std::size_t scope;  // size of ns_ before its declarations
    };
    // Both views must point at memory that outlives the tag, which is why start_tag takes a
    // declaration only when its value lies unchanged in the file.
    struct Binding {
        std::string_view prefix, uri;
    };
    struct Attr {
        std::string_view qname;
        std::size_t colon;  // in qname, npos for none
        // An offset into values_ rather than a view, because values_ may move its storage while
        // later attributes of the tag are appended.
        std::size_t value_at, value_size;
        const char* raw;  // the value in the file when it needed no change, else null
    };

    const char* p_;
    const char* begin_;
    unsigned elements_ = 0;
    const char* end_;
    SvgTreeBuilder tree_;
    std::vector<Open> open_;
    // Used as a stack: declarations are pushed by start_tag and cut back to Open::scope when their
    // element closes.
    std::vector<Binding> ns_;
    std::vector<Attr> attrs_;
    std::string values_;  // the changed attribute values of one tag
    std::string text_;    // one changed run of character data
    std::string key_;

    bool starts(std::string_view s) const {
        return static_cast<std::size_t>(end_ - p_) >= s.size() && std::string_view(p_, s.size()) == s;
    }

    void skip_space() {
        while (p_ < end_ && is_space(*p_)) ++p_;
    }

    // One UTF-8 character starting at p_ (a lead byte at or past 0x80),
    // checked and stepped over; its code in `c`.
    std::uint32_t utf8() {
        // The lead byte gives the number of following bytes, its own payload bits and the least
        // code that needs this length. For C3 A9, n is 1 and c starts as 3; the next byte makes it
        // 3 * 64 + 0x29 = 0xE9. The leads C0, C1 and F5 to FF fit no branch.
        const auto b0 = static_cast<unsigned char>(*p_);
        int n = 0;
        std::uint32_t c = 0, min = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF)
            n = 1, c = b0 & 0x1Fu, min = 0x80;
        else if (b0 >= 0xE0 && b0 <= 0xEF)
            n = 2, c = b0 & 0x0Fu, min = 0x800;
        else if (b0 >= 0xF0 && b0 <= 0xF4)
            n = 3, c = b0 & 0x07u, min = 0x10000;
        else
            decline();
        // The lead and its n followers need n + 1 bytes, so exactly n left is already too few.
        if (end_ - p_ <= n) decline();
        for (int i = 1; i <= n; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if ((b & 0xC0) != 0x80) decline();
            c = (c << 6) | (b & 0x3Fu);
        }
        // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates
        // written in UTF-8, such as ED A0 80 for 0xD800, fail xml_char.
        if (c < min || !xml_char(c)) decline();
        p_ += n + 1;
        return c;
    }

    // Steps over one character of free text (a comment, an instruction, a
    // CDATA section), checking it.
    void any_char() {
        const auto b = static_cast<unsigned char>(*p_);
        if (b >= 0x80) {
            (void)utf8();
        } else {
            // Bytes from 0x80 up have gone to utf8(), so below 0x20 only the blanks remain
            // allowed.
            if (b < 0x20 && !is_space(static_cast<char>(b))) decline();
            ++p_;
        }
    }

    // A name without a colon.
    std::string_view ncname() {
        const char* s = p_;
        if (p_ >= end_ || !(kClass[static_cast<unsigned char>(*p_)] & kNameStart)) decline();
        ++p_;
        while (p_ < end_ && (kClass[static_cast<unsigned char>(*p_)] & kName)) ++p_;
        return {s, static_cast<std::size_t>(p_ - s)};
    }

    // A name with at most one colon between two parts; `colon` its place.
    std::string_view qname(std::size_t& colon) {
        const char* s = p_;
        (void)ncname();
        colon = std::string_view::npos;
        // ncname stops at a colon because the table gives it no name bit. "a:b" yields colon 1;
        // "a:b:c", "a:" and ":b" are all declined.
        if (p_ < end_ && *p_ == ':') {
            colon = static_cast<std::size_t>(p_ - s);
            ++p_;
            (void)ncname();
            if (p_ < end_ && *p_ == ':') decline();
        }
        return {s, static_cast<std::size_t>(p_ - s)};
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="no"?>, nothing else.
    void declaration() {
        p_ += 5;
        // Reads one name="value" pair, or restores p_ and returns an empty view when the name does
        // not come next. Empty values are declined, so an empty result can only mean absent. The
        // three calls below therefore fix the order: version, encoding, standalone.
        auto pseudo = [&](std::string_view name) -> std::string_view {
            const char* at = p_;
            skip_space();
            if (p_ == at || !starts(name)) {
                p_ = at;
                return {};
            }
            p_ += name.size();
            skip_space();
            if (p_ >= end_ || *p_ != '=') decline();
            ++p_;
            skip_space();
            if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) decline();
            const char q = *p_++;
            const char* v = p_;
            while (p_ < end_ && *p_ != q) {
                if (*p_ == '<' || *p_ == '&' || static_cast<unsigned char>(*p_) >= 0x80) decline();
                ++p_;
            }
            if (p_ >= end_ || p_ == v) decline();
            // The length is taken before the step over the closing quote.
            return {v, static_cast<std::size_t>(p_++ - v)};
        };
        // A missing version gives an empty view and is declined here too.
        if (pseudo("version") != "1.0") decline();
        if (const std::string_view enc = pseudo("encoding"); !enc.empty()) {
            if (enc.size() != 5) decline();
            // The encoding name is compared without regard to ASCII case, so "utf-8" passes. Any
            // other encoding is declined, since the rest of the reader decodes UTF-8 only.
            for (std::size_t i = 0; i < 5; ++i) {
                char c = enc[i];
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                if (c != "UTF-8"[i]) decline();
            }
        }
        if (const std::string_view sa = pseudo("standalone"); !sa.empty() && sa != "yes" && sa != "no") decline();
        skip_space();
        if (!starts("?>")) decline();
        p_ += 2;
    }

    void comment() {
        p_ += 4;
        while (true) {
            if (p_ >= end_) decline();
            // XML forbids "--" inside a comment, so two hyphens must be followed at once by '>'. A
            // comment ending in "--->" is therefore declined.
            if (*p_ == '-' && p_ + 1 < end_ && p_[1] == '-') {
                if (p_ + 2 < end_ && p_[2] == '>') {
                    p_ += 3;
                    return;
                }
                decline();
            }
            any_char();
        }
    }

    void instruction() {
        p_ += 2;
        const std::string_view target = ncname();
        // Setting bit 0x20 folds ASCII capitals to small letters, so "XML" and "Xml" are caught as
        // well. Longer targets that merely begin with xml are let through.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            decline();  // a declaration out of its place
        if (starts("?>")) {
            p_ += 2;
            return;
        }
        if (p_ >= end_ || !is_space(*p_)) decline();
        while (true) {
            if (p_ >= end_) decline();
            if (*p_ == '?' && p_ + 1 < end_ && p_[1] == '>') {
                p_ += 2;
                return;
            }
            any_char();
        }
    }

    void cdata() {
        p_ += 9;
        text_.clear();
        const char* from = p_;
        while (true) {
            if (p_ >= end_) decline();
            // Tested at each bracket in turn, so in "a]]]>" the first one is content, the section
            // ends at the second, and the text is "a]".
            if (*p_ == ']' && end_ - p_ >= 3 && p_[1] == ']' && p_[2] == '>') break;
            // Line ends are normalised as XML asks: CR LF and a lone CR both become one LF. Markup
            // and '&' stay literal, so no references are resolved here.
            if (*p_ == '\r') {
                text_.append(from, p_);
                text_ += '\n';
                ++p_;
                if (p_ < end_ && *p_ == '\n') ++p_;
                from = p_;
                continue;
            }
            any_char();
        }
        text_.append(from, p_);
        p_ += 3;
        // The builder copies the text or joins it to what the element already has, so text_ can be
        // reused; an empty section adds nothing.
        tree_.text(text_);
    }

    // &name; or &#n; or &#xh; at p_, its character appended to `out`.
    void reference(std::string& out) {
        // What a reference yields goes straight to the output and is not scanned again: "&lt;"
        // cannot open a tag, and "&#10;" in an attribute stays a line feed where a literal one
        // becomes a space.
        ++p_;
        if (p_ < end_ && *p_ == '#') {
            ++p_;
            const bool hex = p_ < end_ && *p_ == 'x';
            if (hex) ++p_;
            std::uint32_t c = 0;
            const char* digits = p_;
            while (p_ < end_ && *p_ != ';') {
                const char d = *p_;
                std::uint32_t v;
                if (d >= '0' && d <= '9')
                    v = static_cast<std::uint32_t>(d - '0');
                else if (hex && d >= 'a' && d <= 'f')
                    v = static_cast<std::uint32_t>(d - 'a' + 10);
                else if (hex && d >= 'A' && d <= 'F')
                    v = static_cast<std::uint32_t>(d - 'A' + 10);
                else
                    decline();
                c = c * (hex ? 16 : 10) + v;
                // Checked after each digit, so c never exceeds 0x10FFFF before the next
                // multiplication by at most 16, and a long row of digits cannot overflow 32 bits.
                if (c > 0x10FFFF) decline();
                ++p_;
            }
            // Declines "&#;" and "&#x;", which have no digits, and codes that XML does not allow,
            // such as "&#0;".
            if (p_ >= end_ || p_ == digits || !xml_char(c)) decline();
            ++p_;
            utf8::append(out, static_cast<char32_t>(c));
            return;
        }
        // The longest name accepted below has four letters, so five characters are enough to find
        // its ';', and a stray '&' does not set off a search through the file.
        const char* s = p_;
        while (p_ < end_ && *p_ != ';' && p_ - s < 5) ++p_;
        if (p_ >= end_ || *p_ != ';') decline();
        const std::string_view name(s, static_cast<std::size_t>(p_ - s));
        ++p_;
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else
            decline();  // the file's own entities need its DTD
    }

    // Character data up to the next '<' (or the end).
    void text() {
        // Start of the stretch not yet copied. Until the first CR or '&' nothing is copied and the
        // run is passed on as a view of the file; from then on text_ collects the stretches
        // between changes. "a&amp;b" is built as "a", "&" and "b".
        const char* from = p_;
        bool changed = false;
        while (p_ < end_) {
            const auto b = static_cast<unsigned char>(*p_);
            if (!(kClass[b] & kTextStop)) {
                ++p_;
                continue;
            }
            if (b == '<') break;
            if (b == ']') {
                if (end_ - p_ >= 3 && p_[1] == ']' && p_[2] == '>') decline();
                ++p_;
            } else if (b >= 0x80) {
                (void)utf8();
            } else if (b == '\n' || b == '\t') {
                ++p_;
            } else if (b == '\r' || b == '&') {
                // Cleared only at the first change, since text_ may still hold an earlier run.
                if (!changed) text_.clear(), changed = true;
                text_.append(from, p_);
                if (b == '\r') {
                    text_ += '\n';
                    ++p_;
                    if (p_ < end_ && *p_ == '\n') ++p_;
                } else {
                    reference(text_);
                }
                from = p_;
            } else {
                decline();
            }
        }
        if (changed) {
            text_.append(from, p_);
            tree_.text(text_);
        } else {
            tree_.text(std::string_view(from, static_cast<std::size_t>(p_ - from)));
        }
    }

    // A quoted attribute value at p_, normalised.
    void value(Attr& a) {
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) decline();
        const char q = *p_++;
        const char* from = p_;
        // Changed values of one tag lie end to end in values_, so this one begins where the last
        // ended. start_tag empties the buffer for each tag.
        const std::size_t at = values_.size();
        bool changed = false;
        while (true) {
            if (p_ >= end_) decline();
            const auto b = static_cast<unsigned char>(*p_);
            if (!(kClass[b] & kAttrStop)) {
                ++p_;
                continue;
            }
            // The opening quote ends the value; the other kind is ordinary content and is stepped
            // over below.
            if (b == static_cast<unsigned char>(q)) break;
            if (b == '"' || b == '\'') {
                ++p_;
            } else if (b >= 0x80) {
                (void)utf8();
            } else if (b == '\n' || b == '\t' || b == '\r' || b == '&') {
                changed = true;
                values_.append(from, p_);
                if (b == '&') {
                    reference(values_);
                } else {
                    // A literal tab or line end becomes a space, and CR LF becomes a single one,
                    // as attribute normalisation in XML requires.
                    values_ += ' ';
                    ++p_;
                    if (b == '\r' && p_ < end_ && *p_ == '\n') ++p_;
                }
                from = p_;
            } else {
                decline();  // '<' or a control character
            }
        }
        if (changed) {
            values_.append(from, p_);
            a.raw = nullptr;
            a.value_at = at;
            a.value_size = values_.size() - at;
        } else {
            a.raw = from;
            a.value_size = static_cast<std::size_t>(p_ - from);
        }
        ++p_;
    }

    // A view into values_ holds only while no further value is read. start_tag calls this after
    // its last attribute, when the buffer has stopped growing.
    std::string_view value_of(const Attr& a) const {
        return a.raw ? std::string_view(a.raw, a.value_size)
                     : std::string_view(values_).substr(a.value_at, a.value_size);
    }

    // The namespace a prefix is bound to here (the innermost declaration).
    std::string_view lookup(std::string_view prefix) const {
        if (prefix == "xml") return kXmlNs;
        // Searched from the newest binding back, so an inner declaration hides an outer one of the
        // same prefix. A prefix bound nowhere is declined.
        for (std::size_t i = ns_.size(); i-- > 0;)
            if (ns_[i].prefix == prefix) return ns_[i].uri;
        decline();
    }

    // Works in passes: read all attributes, bind the namespaces declared among them, then resolve
    // the element's name and the other attributes. The binding must come first because a
    // declaration also holds for its own tag, as in <s:svg xmlns:s="...">, and may stand after the
    // attributes that use it.
    void start_tag() {
        ++p_;
        std::size_t colon;
        const std::string_view name = qname(colon);
        attrs_.clear();
        values_.clear();
        bool empty = false;
        while (true) {
            const char* before = p_;
            skip_space();
            if (p_ >= end_) decline();
            if (*p_ == '>') {
                ++p_;
                break;
            }
            if (*p_ == '/') {
                if (p_ + 1 >= end_ || p_[1] != '>') decline();
                p_ += 2;
                empty = true;
                break;
            }
            if (p_ == before) decline();  // attributes are set apart by blanks
            Attr a{};
            a.qname = qname(a.colon);
            skip_space();
            if (p_ >= end_ || *p_ != '=') decline();
            ++p_;
            skip_space();
            value(a);
            if (attrs_.size() >= MAX_TAG_ATTRS) decline();
            // Catches a name written twice the same way. Two prefixes for one namespace can be
            // told only after binding, further down. MAX_TAG_ATTRS bounds both quadratic searches.
            for (const Attr& o : attrs_)
                if (o.qname == a.qname) decline();
            attrs_.push_back(a);
        }
        if (open_.size() >= static_cast<std::size_t>(MAX_NESTING)) decline();
        // Taken before this tag's declarations are pushed, so that close_element removes just
        // those.
        const std::size_t scope = ns_.size();
        for (const Attr& a : attrs_) {
            const std::string_view prefix = a.qname.substr(0, a.colon);
            // Without a colon the whole name must be "xmlns", and with one the prefix must be.
            // "xmlns" and "xmlns:xlink" go on; "xlink:href" is left for the last pass.
            if (a.colon == std::string_view::npos ? a.qname != "xmlns" : prefix != "xmlns") continue;
            const std::string_view uri = value_of(a);
            // A value that needed a change lives in values_, which the next tag clears while ns_
            // would still point into it, so such a declaration is declined. The two reserved
            // namespaces may not be bound here either.
            if (!a.raw || uri == kXmlNs || uri == kXmlnsNs) decline();
            if (a.colon == std::string_view::npos) {
                ns_.push_back({{}, uri});
            } else {
                const std::string_view bound = a.qname.substr(a.colon + 1);
                // An empty value is accepted for the default namespace only; XML namespaces do not
                // let a prefix be unbound.
                if (uri.empty() || bound == "xml" || bound == "xmlns") decline();
                ns_.push_back({bound, uri});
            }
        }
        std::string_view local = name;
        if (colon != std::string_view::npos) {
            const std::string_view prefix = name.substr(0, colon);
            // Neither reserved prefix can name an element here; this has to come before lookup,
            // which would accept "xml".
            if (prefix == "xmlns" || prefix == "xml") decline();
            (void)lookup(prefix);
            // The tree receives the name without its prefix, so <svg:path> is stored as "path".
            // The lookup above only makes sure that the prefix is bound.
            local = name.substr(colon + 1);
        }
        // The element must be open in the builder before its attributes are passed on, since the
        // builder gives them to the innermost open element.
        tree_.open(local);
        // Progress is reported once in 4096 elements, as the share of bytes passed; the divisor
        // cannot be zero once a tag has been read.
        if ((++elements_ & 4095u) == 0) read_progress::fraction(XML_SHARE * (p_ - begin_) / (end_ - begin_));
        open_.push_back({name, scope});
        for (std::size_t i = 0; i < attrs_.size(); ++i) {
            const Attr& a = attrs_[i];
            if (a.colon == std::string_view::npos) {
                if (a.qname != "xmlns") tree_.attr(a.qname, value_of(a));
                continue;
            }
            const std::string_view prefix = a.qname.substr(0, a.colon);
            if (prefix == "xmlns") continue;
            const std::string_view uri = lookup(prefix), part = a.qname.substr(a.colon + 1);
            // The same name in one namespace under two prefixes.
            for (std::size_t j = 0; j < i; ++j) {
                const Attr& o = attrs_[j];
                if (o.colon == std::string_view::npos || o.qname.substr(o.colon + 1) != part) continue;
                const std::string_view op = o.qname.substr(0, o.colon);
                // Declarations are skipped because "xmlns" itself is bound to nothing and lookup
                // would decline the file.
                if (op != "xmlns" && lookup(op) == uri) decline();
            }
            // XLink attributes are stored under the fixed prefix "xlink:" whatever the file calls
            // it: with xmlns:l bound to that namespace, l:href becomes "xlink:href". Other
            // prefixed attributes keep the file's spelling.
            if (uri == kXlinkNs) {
                key_.assign("xlink:");
                key_.append(part);
                tree_.attr(key_, value_of(a));
            } else {
                tree_.attr(a.qname, value_of(a));
            }
        }
        // <a/> has no end tag, so its bindings and both stacks are unwound here.
        if (empty) close_element();
    }

    void end_tag() {
        p_ += 2;
        std::size_t colon;
        const std::string_view name = qname(colon);
        skip_space();
        if (p_ >= end_ || *p_ != '>') decline();
        ++p_;
        // Comparing the spelling is enough, as the prefix was resolved when the element opened. An
        // end tag with nothing open, or out of order, is declined.
        if (open_.empty() || open_.back().qname != name) decline();
        close_element();
    }

    // Keeps open_, ns_ and the builder's own stack in step; open_ must not be empty, and the scope
    // has to be read before the entry is popped.
    void close_element() {
        ns_.resize(open_.back().scope);
        open_.pop_back();
        tree_.close();
    }
};

}  // namespace

// Only NotPlain becomes nullopt. The ReaderError that the builder throws at MAX_ELEMENTS passes
// through to the caller, so too large a file is an error and not merely a declined one.
std::optional<SvgTree> read_plain_xml(std::string_view bytes) {
    try {
        return Reader(bytes).read();
    } catch (const NotPlain&) {
        return std::nullopt;
    }
}

}  // namespace vm::svg
