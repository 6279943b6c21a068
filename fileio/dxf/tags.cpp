/*
 * Gives each DXF group code its value type and converts tag values, handles and names. The type
 * table is built at compile time, and value_type in the header reads it inline. The tag
 * conversions look up that type first, since it decides which member of num holds the value, and
 * otherwise parse the text.
 */
#include "fileio/dxf/tags.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/geom/num.h"

namespace vm::dxf {
namespace {

constexpr int TABLE_SIZE = VALUE_TYPE_CODES;

// Every code starts as a string and the typed ranges, both ends included, overwrite that, so codes
// in the gaps, such as 100 or 1000, stay strings.
constexpr std::array<ValueType, TABLE_SIZE> make_table() {
    std::array<ValueType, TABLE_SIZE> t{};
    for (auto& v : t) v = ValueType::String;
    auto range = [&t](int a, int b, ValueType v) {
        for (int c = a; c <= b; ++c) t[static_cast<std::size_t>(c)] = v;
    };
    range(10, 59, ValueType::Double);
    range(60, 79, ValueType::Int16);
    range(80, 99, ValueType::Int32);
    t[105] = ValueType::Handle;
    t[5] = ValueType::Handle;
    range(110, 149, ValueType::Double);
    range(160, 169, ValueType::Int64);
    range(170, 179, ValueType::Int16);
    range(210, 239, ValueType::Double);
    range(270, 289, ValueType::Int16);
    range(290, 299, ValueType::Bool);
    range(310, 319, ValueType::Binary);
    range(320, 369, ValueType::Handle);
    range(370, 389, ValueType::Int16);
    range(390, 399, ValueType::Handle);
    range(400, 409, ValueType::Int16);
    range(420, 429, ValueType::Int32);
    range(440, 459, ValueType::Int32);
    range(460, 469, ValueType::Double);
    range(480, 481, ValueType::Handle);
    t[1004] = ValueType::Binary;
    t[1005] = ValueType::Handle;
    range(1010, 1059, ValueType::Double);
    range(1060, 1070, ValueType::Int16);
    t[1071] = ValueType::Int32;
    return t;
}

}  // namespace

// Filled at compile time: nothing runs before it is read.
constinit const std::array<ValueType, VALUE_TYPE_CODES> VALUE_TYPES = make_table();

bool is_numeric(ValueType t) { return t != ValueType::String && t != ValueType::Handle && t != ValueType::Binary; }

double Tag::as_double() const {
    const ValueType t = type();
    if (t == ValueType::Double) return num.f;
    if (is_integer(t)) return static_cast<double>(num.i);
    auto v = num::parse_finite(str());
    return v ? *v : 0.0;
}

std::int64_t Tag::as_int() const {
    const ValueType t = type();
    if (is_integer(t) || t == ValueType::Handle) return num.i;
    if (t == ValueType::Double) {
        // Casting NaN, an infinity or a value outside int64 is undefined; 9.2e18 lies just under
        // 2^63, about 9.22e18.
        if (!std::isfinite(num.f) || std::fabs(num.f) > 9.2e18) return 0;
        return static_cast<std::int64_t>(num.f);
    }
    // The integer parse goes first because a double holds whole numbers exactly only up to 2^53.
    if (auto v = num::parse_int(str())) return *v;
    if (auto d = num::parse_finite(str()); d && std::fabs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    return 0;
}

std::uint64_t parse_handle(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // Sixteen hex digits fill 64 bits; a longer text would lose its top digits in the shift below.
    if (s.empty() || s.size() > 16) return 0;
    std::uint64_t v = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else return 0;
        // Each digit adds four bits: "1F" gives 1, then 16 | 15 = 31.
        v = (v << 4) | d;
    }
    return v;
}

std::string_view handle_text(std::uint64_t h, char (&buf)[17]) {
    // Sixteen characters fit any 64-bit value, so this cannot fail. No terminator is written, and
    // the returned view is valid only while buf lives.
    auto r = std::to_chars(buf, buf + 16, h, 16);
    for (char* p = buf; p != r.ptr; ++p)
        if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

// Must fold case exactly as NameHash does, or equal names would hash differently; bytes outside a
// to z compare unchanged.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace vm::dxf
