// Kinds of the model as enum classes, each with one table that gives every
// value its stored key (the exact text or number that files, JSON and
// settings hold) and its Polish label where the program shows one.
//
// The model compares enum values; keys appear only where files, JSON and
// settings are read and written. Each enum names its table by declaring
//
//     constexpr const auto& key_table(MyKind) { return MY_KINDS; }
//
// in its own namespace, where the helpers below find it:
//
//     to_key(DimKind::Radius)           -> "radius"
//     from_key<DimKind>("radius")       -> DimKind::Radius
//     from_key<DimKind>("ordinate")     -> nothing
//     label_of(DimKind::Radius)         -> "Promień"
//     to_key(HAlign::Right)             -> 2
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace vm {

// One value of a kind: the enum value, its stored key and its label (empty
// where the program shows none).
template <class E, class K = std::string_view>
struct KeyRow {
    E value;
    K key;
    std::string_view label = {};
};

// The type of the stored keys of E: std::string_view or int.
template <class E>
using key_type_t = std::remove_cvref_t<decltype(key_table(E{})[0].key)>;

// The stored key of a value.
template <class E>
constexpr key_type_t<E> to_key(E v) {
    for (const auto& r : key_table(v))
        if (r.value == v) return r.key;
    return key_table(v)[0].key;  // only for a value cast from outside the enum
}

// The value of a stored key; nothing for a key the table does not hold.
template <class E>
constexpr std::optional<E> from_key(key_type_t<E> key) {
    for (const auto& r : key_table(E{}))
        if (r.key == key) return r.value;
    return std::nullopt;
}

// The Polish label of a value; empty for a kind without labels.
template <class E>
constexpr std::string_view label_of(E v) {
    for (const auto& r : key_table(v))
        if (r.value == v) return r.label;
    return {};
}

}  // namespace vm
