// JSON form of entity states (clipboard rows, probe output): points as
// {"__t": [x, y]}, keys in field order. Readers check every value's type and
// throw StateFormatError naming the key; nothing here trusts its input.
// Entity fields reach these through the plain codecs of core/model/entity_fields.h.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geom/types.h"
#include "core/model/colors.h"
#include "core/model/entities.h"
#include "core/model/keys.h"

namespace vm::sj {

using Json = nlohmann::ordered_json;

Json pt(Pt p);
Json color(const colors::Color& c);
Json opt_str(const std::optional<std::string>& s);
Json vertices(const std::vector<Vertex>& v);

// A point given as {"__t": [x, y]} (or a plain [x, y] list).
Pt to_pt(const Json& v, const char* key);
double to_double(const Json& v, const char* key);  // finite; integers accepted
int to_int(const Json& v, const char* key);        // whole numbers only
bool to_bool(const Json& v, const char* key);
std::string to_string(const Json& v, const char* key);
std::optional<std::string> to_opt_string(const Json& v, const char* key);
colors::Color to_color(const Json& v, const char* key);  // invalid colours read as by layer
std::vector<Vertex> to_vertices(const Json& v, const char* key);

// The row form of an entity in clipboard texts and probe output:
// {"cls": class name, "id": id, "st": state}.
Json row(const Entity& e);

// A new entity (id -1) of a row's class with its state applied: null when
// "cls" is missing, not a text or no known class; an "st" that is not an
// object, or a state value of the wrong type, throws StateFormatError.
EntityPtr entity_from_row(const Json& row);

// Reads st[key] into out when the key is present.
template <class T, class F>
void read_if(const Json& st, const char* key, T& out, F convert) {
    auto it = st.find(key);
    if (it != st.end()) out = convert(*it, key);
}

// The value of a stored key of the kind E (core/model/keys.h): a text, or a whole
// number for kinds keyed by numbers. Nothing for a key E's table does not
// hold; a value of the wrong type throws StateFormatError.
template <class E>
std::optional<E> to_kind(const Json& v, const char* key) {
    if constexpr (std::is_same_v<key_type_t<E>, int>) return from_key<E>(to_int(v, key));
    else return from_key<E>(to_string(v, key));
}

}  // namespace vm::sj
