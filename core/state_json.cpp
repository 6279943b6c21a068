/*
 * Converts points, colours, vertices, optional strings and whole entities to JSON and back. Each
 * to_ reader checks the JSON type before reading and throws StateFormatError with the caller's
 * key, so the error tells which field was bad. The readers for composite values pass every
 * coordinate through to_double and so inherit its checks. entity_from_row works differently: it
 * answers null for a row that names no usable class.
 */
#include "core/state_json.h"

#include <cmath>
#include <limits>

namespace vm::sj {

Json pt(Pt p) { return Json{{"__t", Json::array({p.x, p.y})}}; }

Json color(const colors::Color& c) { return c ? Json(*c) : Json(nullptr); }

Json opt_str(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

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

// Accepts whole numbers in int range, also when written as floats: 3.0 gives 3, while 3.5 is
// refused.
int to_int(const Json& v, const char* key) {
    if (v.is_number_integer()) {
        // Unsigned values are compared as unsigned first; read as int64, a huge one could turn
        // negative and slip past the upper limit.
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

colors::Color to_color(const Json& v, const char* key) {
    // Null means no colour, the same form color writes. A number outside the valid colours also
    // becomes no colour, and only a value of another type throws.
    if (v.is_null()) return std::nullopt;
    if (!v.is_number_integer()) throw StateFormatError{key};
    // Such a number does not fit int64, so it is dropped before the signed read below could change
    // its value.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    const colors::Color c = v.get<std::int64_t>();
    return colors::is_valid(c) ? c : std::nullopt;
}

Pt to_pt(const Json& v, const char* key) {
    // A point may come wrapped as {"__t": [x, y]}, the form pt writes, or as the bare array; arr
    // ends up at the array in both cases.
    const Json* arr = &v;
    if (v.is_object()) {
        if (v.size() != 1 || !v.contains("__t")) throw StateFormatError{key};
        arr = &v["__t"];
    }
    if (!arr->is_array() || arr->size() != 2) throw StateFormatError{key};
    return {to_double((*arr)[0], key), to_double((*arr)[1], key)};
}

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
        // A vertex of two numbers gets bulge 0; the third number is optional on reading, though
        // vertices writes it for each vertex.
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
    if (cls == row.end() || !cls->is_string()) return nullptr;
    EntityPtr e = make_entity(cls->get_ref<const std::string&>());
    if (!e) return nullptr;
    if (auto st = row.find("st"); st != row.end()) e->set_state_json(*st);
    // The row's own id is not taken over. Setting -1 after the state is loaded makes it hold
    // whatever the state contained.
    e->id = -1;
    return e;
}

}  // namespace vm::sj
