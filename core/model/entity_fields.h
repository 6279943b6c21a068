// Field tables of entity state: each entity class lists its state fields
// once, and that one list drives copying (set_state), writing (state_json)
// and reading (set_state_json).
//
// A field is its stored JSON key and its member; the member type picks the
// codec, the JSON form and reading rules of core/model/state_json.h:
//
//     static constexpr auto FIELDS = std::tuple{
//         field("center", &Circle::center),   // Pt: {"__t": [x, y]}, [x, y] read too
//         field("radius", &Circle::radius),   // double: finite, integers accepted
//     };
//
// A kind (core/model/keys.h) is stored by its key; a key its table does not hold
// leaves the field as it was. A member of a type without a plain codec names
// its own: field<AssocCodec>("assoc", &Dimension::assoc), where the codec has
// static put(st, key, const M&) and get(st, key, M&). Keys are written in
// table order, which is the stored state's key order. Writing and reading go
// through out-of-line functions, so this header needs no JSON library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/geom/types.h"
#include "core/model/colors.h"
#include "core/model/keys.h"

namespace vm::fields {

using Json = nlohmann::ordered_json;

// The plain codec of a member type: put writes st[key]; get reads st[key]
// when present (a value of the wrong type throws StateFormatError) and
// leaves `out` as it is when the key is missing. Defined in state_json.cpp.
template <class T>
struct Codec;

#define VM_PLAIN_CODEC(T)                                         \
    template <>                                                   \
    struct Codec<T> {                                             \
        static void put(Json& st, const char* key, const T& v);   \
        static void get(const Json& st, const char* key, T& out); \
    }
VM_PLAIN_CODEC(Pt);
VM_PLAIN_CODEC(double);
VM_PLAIN_CODEC(int);
VM_PLAIN_CODEC(bool);
VM_PLAIN_CODEC(std::string);
VM_PLAIN_CODEC(std::optional<std::string>);  // null or a text
VM_PLAIN_CODEC(colors::Color);               // null or a colour number; invalid ones read as by layer
VM_PLAIN_CODEC(std::optional<double>);       // null or a number
VM_PLAIN_CODEC(std::vector<Vertex>);         // [[x, y, bulge], ...]
#undef VM_PLAIN_CODEC

void put_key(Json& st, const char* key, std::string_view v);
void put_key(Json& st, const char* key, int v);
// st[key] when present: a text / a whole number, else StateFormatError.
std::optional<std::string> find_text(const Json& st, const char* key);
std::optional<int> find_int(const Json& st, const char* key);

template <class E>
concept KeyedKind = std::is_enum_v<E> && requires(E e) { key_table(e); };

// A kind by its stored key (a text, or a whole number for kinds keyed by
// numbers). A key the kind's table does not hold leaves the field as it is,
// as a missing key does: states have always been taken with any text or
// number there.
template <KeyedKind E>
struct Codec<E> {
    static void put(Json& st, const char* key, E v) { put_key(st, key, to_key(v)); }
    static void get(const Json& st, const char* key, E& out) {
        std::optional<E> v;
        if constexpr (std::is_same_v<key_type_t<E>, int>) {
            if (const std::optional<int> k = find_int(st, key)) v = from_key<E>(*k);
        } else {
            if (const std::optional<std::string> k = find_text(st, key)) v = from_key<E>(*k);
        }
        if (v) out = *v;
    }
};

// One state field: the stored key and the member of class C.
template <class C, class M, class CodecT>
struct Field {
    using Codec = CodecT;
    const char* key;
    M C::*member;
};

// A field with the plain codec of its member type.
template <class C, class M>
constexpr Field<C, M, Codec<M>> field(const char* key, M C::*member) {
    return {key, member};
}

// A field with its own codec.
template <class CodecT, class C, class M>
constexpr Field<C, M, CodecT> field(const char* key, M C::*member) {
    return {key, member};
}

// Copies every field of `table` from `from` to `to`.
template <class T, class Table>
void assign(T& to, const T& from, const Table& table) {
    std::apply([&](const auto&... f) { ((to.*f.member = from.*f.member), ...); }, table);
}

// Exchanges every field of `table` between a and b.
template <class T, class Table>
void swap(T& a, T& b, const Table& table) {
    using std::swap;
    std::apply([&](const auto&... f) { (swap(a.*f.member, b.*f.member), ...); }, table);
}

// Writes every field of `table` into st, in table order.
template <class T, class Table>
void write(const T& e, Json& st, const Table& table) {
    std::apply([&](const auto&... f) { (std::remove_cvref_t<decltype(f)>::Codec::put(st, f.key, e.*f.member), ...); },
               table);
}

// The memory a field's value holds beyond its member (the characters of a
// long text, the items of a list, and theirs); other values hold none.
inline std::size_t storage_of(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }
template <class T>
std::size_t storage_of(const T&) {
    return 0;
}
template <class T>
std::size_t storage_of(const std::optional<T>& o) {
    return o ? storage_of(*o) : 0;
}
template <class T>
std::size_t storage_of(const std::vector<T>& v) {
    std::size_t n = v.capacity() * sizeof(T);
    if constexpr (!std::is_trivially_copyable_v<T>)
        for (const T& x : v) n += storage_of(x);
    return n;
}

// The storage of every field of `table` (an estimate for the undo history's
// bound, core/model/entities.h's footprint).
template <class T, class Table>
std::size_t storage(const T& e, const Table& table) {
    return std::apply([&](const auto&... f) { return (std::size_t{0} + ... + storage_of(e.*f.member)); }, table);
}

// Reads every field of `table` present in st.
template <class T, class Table>
void read(T& e, const Json& st, const Table& table) {
    std::apply([&](const auto&... f) { (std::remove_cvref_t<decltype(f)>::Codec::get(st, f.key, e.*f.member), ...); },
               table);
}

}  // namespace vm::fields
