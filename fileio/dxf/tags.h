// DXF group code / value pairs ("tags") and the value type of each group code.
//
// A tag keeps its value twice where that is cheap: the text as written in a
// text DXF (a view into the file buffer, or into the document's arena after
// decoding) and, for numeric group codes, the parsed number. Binary DXF
// numbers have no text. Which member of `num` is meaningful follows from the
// group code alone (value_type).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vm::dxf {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline constexpr Vec3 Z_AXIS{0.0, 0.0, 1.0};

enum class ValueType : std::uint8_t {
    String,   // text (decoded to UTF-8 by the reader)
    Double,   // 64-bit real
    Int16,    // 16-bit integer
    Int32,    // 32-bit integer
    Int64,    // 64-bit integer
    Bool,     // 0 or 1 (one byte in binary DXF)
    Handle,   // hexadecimal handle text; num.i holds its value
    Binary,   // binary chunk, kept as hexadecimal text
};

// Value type of a group code by the DXF ranges; codes outside every range
// are strings. Asked for every tag a file has, so the table is read inline.
inline constexpr int VALUE_TYPE_CODES = 1072;
extern const std::array<ValueType, VALUE_TYPE_CODES> VALUE_TYPES;
inline ValueType value_type(int code) {
    if (static_cast<unsigned>(code) >= static_cast<unsigned>(VALUE_TYPE_CODES)) return ValueType::String;
    return VALUE_TYPES[static_cast<std::size_t>(code)];
}
bool is_numeric(ValueType t);
inline bool is_integer(ValueType t) {
    return t == ValueType::Int16 || t == ValueType::Int32 || t == ValueType::Int64 || t == ValueType::Bool;
}

struct Tag {
    std::int32_t code = 0;
    std::uint32_t size = 0;     // bytes of the text form
    const char* data = nullptr; // text form; null for binary DXF numbers
    union Num {
        double f;
        std::int64_t i;
    } num{0.0};

    std::string_view str() const { return {data ? data : "", size}; }
    ValueType type() const { return value_type(code); }
    // The value as a real / integer whatever its group code's type: integers
    // convert, texts are parsed (0 when they do not read as a number).
    double as_double() const;
    std::int64_t as_int() const;

    static Tag text(int code, std::string_view s) {
        Tag t;
        t.code = code;
        t.data = s.data();
        t.size = static_cast<std::uint32_t>(s.size());
        return t;
    }
    static Tag real(int code, double v) {
        Tag t;
        t.code = code;
        t.num.f = v;
        return t;
    }
    static Tag integer(int code, std::int64_t v) {
        Tag t;
        t.code = code;
        t.num.i = v;
        return t;
    }
};

using Tags = std::span<const Tag>;

// Parses a DXF handle (hexadecimal, at most 16 digits); 0 when it is not one.
std::uint64_t parse_handle(std::string_view s);
// Upper-case hexadecimal text of a handle, as DXF writes it.
std::string_view handle_text(std::uint64_t h, char (&buf)[17]);

// ASCII case-insensitive comparison, as DXF compares names.
bool iequals(std::string_view a, std::string_view b);

// Hash and equality of names that ignore ASCII case, for maps keyed by DXF
// names (transparent: string keys can be looked up by string_view).
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::size_t h = 1469598103934665603ull;
        for (char c : s) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        return h;
    }
};
struct NameEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return iequals(a, b); }
};

}  // namespace vm::dxf
