/*
 * Turns entity field values into JSON and back, and builds whole entities from rows. Writers are
 * total conversions; readers check type, shape and range before converting, and throw
 * StateFormatError with the caller's key on a mismatch. The codecs in vm::fields join the two: put
 * stores a writer's result under a key, while get goes through read_if, so an absent key leaves
 * the field as it was. Since convert returns before read_if assigns, a rejected value also leaves
 * its own field unchanged.
 */
#include "core/model/state_json.h"

#include <cmath>
#include <limits>

#include "core/model/entity_fields.h"

namespace vm::sj {

Json pt(Pt p) { return Json{{"__t", Json::array({p.x, p.y})}}; }

// The test asks whether a colour is set, not whether it is nonzero, so a stored 0 is written as 0
// and only an unset colour becomes null.
Json color(const colors::Color& c) { return c ? Json(*c) : Json(nullptr); }

Json opt_str(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Each vertex is a bare [x, y, bulge] without the "__t" wrapper that pt() writes; to_vertices
// accepts both forms.
Json vertices(const std::vector<Vertex>& v) {
    Json a = Json::array();
    for (const Vertex& x : v) a.push_back(Json::array({x.x, x.y, x.bulge}));
    return a;
}

double to_double(const Json& v, const char* key) {
    if (!v.is_number()) throw StateFormatError{key};
    const double d = v.get<double>();
    if (!std::isfinite(d)) throw StateFormatError{key};
    return d;
}

// Each number representation has its own range check, made before the cast: 2147483648 throws
// instead of wrapping to a negative int.
int to_int(const Json& v, const char* key) {
    if (v.is_number_integer()) {
        // Unsigned values are tested as uint64 first, because one above the int64 maximum would
        // turn negative in the signed read below and could pass its check.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) throw StateFormatError{key};
            return static_cast<int>(u);
        }
        const auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) throw StateFormatError{key};
        return static_cast<int>(i);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Whole floats are accepted, so 3.0 gives 3 while 3.5 throws. The range must be tested
        // before the cast, as converting an out-of-range double to int is undefined.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > std::numeric_limits<int>::max())
            throw StateFormatError{key};
        return static_cast<int>(d);
    }
    throw StateFormatError{key};
}

bool to_bool(const Json& v, const char* key) {
    if (!v.is_boolean()) throw StateFormatError{key};
    return v.get<bool>();
}

std::string to_string(const Json& v, const char* key) {
    if (!v.is_string()) throw StateFormatError{key};
    return v.get<std::string>();
}

std::optional<std::string> to_opt_string(const Json& v, const char* key) {
    if (v.is_null()) return std::nullopt;
    return to_string(v, key);
}

// Two kinds of bad input part ways here: a wrong type throws, even a whole float such as 3.0,
// while an integer that is no valid colour quietly becomes unset.
colors::Color to_color(const Json& v, const char* key) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_number_integer()) throw StateFormatError{key};
    // Caught before the int64 read, which would wrap such a value to a negative number.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    const colors::Color c = v.get<std::int64_t>();
    return colors::is_valid(c) ? c : std::nullopt;
}

Pt to_pt(const Json& v, const char* key) {
    const Json* arr = &v;
    if (v.is_object()) {
        // An object must hold "__t" and nothing else. The contains test also guards the lookup
        // below, since operator[] on a const Json needs the key to exist.
        if (v.size() != 1 || !v.contains("__t")) throw StateFormatError{key};
        arr = &v["__t"];
    }
    if (!arr->is_array() || arr->size() != 2) throw StateFormatError{key};
    return {to_double((*arr)[0], key), to_double((*arr)[1], key)};
}

// One malformed vertex rejects the whole list, and the error names the list's key, not the vertex.
std::vector<Vertex> to_vertices(const Json& v, const char* key) {
    if (!v.is_array()) throw StateFormatError{key};
    std::vector<Vertex> out;
    out.reserve(v.size());
    for (const Json& x : v) {
        const Json* arr = &x;
        if (x.is_object()) {
            if (x.size() != 1 || !x.contains("__t")) throw StateFormatError{key};
            arr = &x["__t"];
        }
        if (!arr->is_array() || arr->size() < 2 || arr->size() > 3) throw StateFormatError{key};
        // The bulge is optional: [1, 2] reads as (1, 2) with bulge 0, a straight segment.
        Vertex vx{to_double((*arr)[0], key), to_double((*arr)[1], key), 0.0};
        if (arr->size() == 3) vx.bulge = to_double((*arr)[2], key);
        out.push_back(vx);
    }
    return out;
}

Json row(const Entity& e) { return Json{{"cls", std::string(e.class_name())}, {"id", e.id}, {"st", e.state_json()}}; }

EntityPtr entity_from_row(const Json& row) {
    if (!row.is_object()) return nullptr;
    auto cls = row.find("cls");
    // get_ref below throws the library's own type error on a non-text, so the type is tested first
    // and gives null.
    if (cls == row.end() || !cls->is_string()) return nullptr;
    EntityPtr e = make_entity(cls->get_ref<const std::string&>());
    if (!e) return nullptr;
    // Without "st" the entity keeps the values make_entity gave it.
    if (auto st = row.find("st"); st != row.end()) e->set_state_json(*st);
    // Set after the state is applied, so nothing read from the row can leave an id on the new
    // entity; the row's "id" is ignored.
    e->id = -1;
    return e;
}

}  // namespace vm::sj

// The plain codecs of the entity field tables (core/model/entity_fields.h).
namespace vm::fields {

namespace {
std::optional<double> to_opt_double(const Json& v, const char* key) {
    if (v.is_null()) return std::nullopt;
    return sj::to_double(v, key);
}
}  // namespace

// Json keeps insertion order, so the order of put calls fixes the order of new keys; putting an
// existing key replaces its value in place.
void Codec<Pt>::put(Json& st, const char* key, const Pt& v) { st[key] = sj::pt(v); }
void Codec<Pt>::get(const Json& st, const char* key, Pt& out) { sj::read_if(st, key, out, sj::to_pt); }

void Codec<double>::put(Json& st, const char* key, const double& v) { st[key] = v; }
void Codec<double>::get(const Json& st, const char* key, double& out) { sj::read_if(st, key, out, sj::to_double); }

void Codec<int>::put(Json& st, const char* key, const int& v) { st[key] = v; }
void Codec<int>::get(const Json& st, const char* key, int& out) { sj::read_if(st, key, out, sj::to_int); }

void Codec<bool>::put(Json& st, const char* key, const bool& v) { st[key] = v; }
void Codec<bool>::get(const Json& st, const char* key, bool& out) { sj::read_if(st, key, out, sj::to_bool); }

void Codec<std::string>::put(Json& st, const char* key, const std::string& v) { st[key] = v; }
void Codec<std::string>::get(const Json& st, const char* key, std::string& out) {
    sj::read_if(st, key, out, sj::to_string);
}

void Codec<std::optional<std::string>>::put(Json& st, const char* key, const std::optional<std::string>& v) {
    st[key] = sj::opt_str(v);
}
// Null and absence differ for the optional codecs: null clears the field, a missing key keeps its
// value.
void Codec<std::optional<std::string>>::get(const Json& st, const char* key, std::optional<std::string>& out) {
    sj::read_if(st, key, out, sj::to_opt_string);
}

void Codec<colors::Color>::put(Json& st, const char* key, const colors::Color& v) { st[key] = sj::color(v); }
void Codec<colors::Color>::get(const Json& st, const char* key, colors::Color& out) {
    sj::read_if(st, key, out, sj::to_color);
}

void Codec<std::optional<double>>::put(Json& st, const char* key, const std::optional<double>& v) {
    st[key] = v ? Json(*v) : Json(nullptr);
}
void Codec<std::optional<double>>::get(const Json& st, const char* key, std::optional<double>& out) {
    sj::read_if(st, key, out, to_opt_double);
}

void Codec<std::vector<Vertex>>::put(Json& st, const char* key, const std::vector<Vertex>& v) {
    st[key] = sj::vertices(v);
}
void Codec<std::vector<Vertex>>::get(const Json& st, const char* key, std::vector<Vertex>& out) {
    sj::read_if(st, key, out, sj::to_vertices);
}

void put_key(Json& st, const char* key, std::string_view v) { st[key] = std::string(v); }
void put_key(Json& st, const char* key, int v) { st[key] = v; }

// Nothing is returned only for a missing key; a stored null throws, unlike in the optional text
// codec.
std::optional<std::string> find_text(const Json& st, const char* key) {
    auto it = st.find(key);
    if (it == st.end()) return std::nullopt;
    return sj::to_string(*it, key);
}

std::optional<int> find_int(const Json& st, const char* key) {
    auto it = st.find(key);
    if (it == st.end()) return std::nullopt;
    return sj::to_int(*it, key);
}

}  // namespace vm::fields
