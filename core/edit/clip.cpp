#include "core/edit/clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/colors.h"
#include "core/model/dimension.h"
#include "core/model/finite_entity.h"
#include "core/model/intake.h"
#include "core/model/linetypes.h"
#include "core/model/state_json.h"
#include "core/services/json_in.h"

namespace vm::clip {

namespace {

using Json = nlohmann::ordered_json;

const char* const kNoObjects = "W schowku nie ma obiektów Vellomar.";
const char* const kOutOfRange =
    "Obiekty w schowku leżą poza zakresem rysunku (dalej niż 1000 km od początku układu) — nie można ich wkleić.";

[[noreturn]] void too_many() {
    throw ClipError("W schowku jest więcej, niż rysunek może przyjąć naraz (limit " +
                    num::int_text(static_cast<long long>(intake::MAX_ENTITIES / 1'000'000)) + " mln obiektów i " +
                    num::int_text(static_cast<long long>(intake::MAX_VERTICES / 1'000'000)) +
                    " mln wierzchołków) — skopiuj i wklej mniejszą część.");
}

[[noreturn]] void no_objects() { throw ClipError(kNoObjects); }

// A whole number read from clipboard JSON: integers, or reals without a fraction.
std::optional<long long> whole(const Json& v) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return v.get<long long>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<long long>(d);
    }
    return std::nullopt;
}

// A number read as a whole number the way the version and the row ids are:
// a fraction is cut off (1.5 is 1). Anything but a finite number gives none.
std::optional<double> truncated(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return std::trunc(d);
}

// The largest magnitude of any number in a JSON value (0 without numbers).
// Clipboard values nest at most json_in::MAX_DEPTH levels, so the walks
// below recurse that deep at most.
double largest_number(const Json& v) {
    switch (v.type()) {
    case Json::value_t::number_float:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return std::fabs(v.get<double>());
    case Json::value_t::array:
    case Json::value_t::object: {
        double m = 0.0;
        for (const Json& x : v) m = std::max(m, largest_number(x));
        return m;
    }
    default: return 0.0;
    }
}

// Whether every number in a JSON value is finite.
bool all_finite(const Json& v) {
    if (v.is_number_float()) return std::isfinite(v.get<double>());
    if (v.is_array() || v.is_object())
        for (const Json& x : v)
            if (!all_finite(x)) return false;
    return true;
}

}  // namespace

bool copyable(std::string_view cls) {
    for (const EntityClass& c : entity_classes())
        if (c.name == cls) return true;
    return false;
}

Box selection_bbox(const std::vector<ConstEntityPtr>& ents) {
    std::optional<Box> b;
    for (const ConstEntityPtr& e : ents) b = geom::bbox_union(b, e->bbox());
    return b.value_or(Box{});
}

std::string pack(const Document& doc, const std::vector<int>& ids, std::optional<Pt> base) {
    std::vector<ConstEntityPtr> ents;
    for (int id : ids) {
        ConstEntityPtr e = doc.entities.get_ptr(id);
        if (e && copyable(e->class_name())) ents.push_back(std::move(e));
    }
    if (ents.empty()) throw ClipError("Nic do skopiowania — zaznacz obiekty (klik albo okno), potem Ctrl+C.");
    if (!base) {
        const Box b = selection_bbox(ents);
        base = Pt{b.xmin, b.ymin};
    }
    // The object finds its keys by a walk over them: a set of the names
    // keeps copying many layers linear.
    Json layers = Json::object();
    std::unordered_set<std::string_view> listed;
    for (const ConstEntityPtr& e : ents) {
        if (!listed.insert(e->layer).second) continue;
        if (const Layer* l = doc.layers.find(e->layer))
            layers.get_ref<Json::object_t&>().emplace_back(e->layer, Json{{"color", l->color}, {"linetype", l->linetype}});
    }
    Json rows = Json::array();
    for (const ConstEntityPtr& e : ents)
        rows.push_back(sj::row(*e));
    Json out;
    out["format"] = std::string(FORMAT);
    out["version"] = VERSION;
    out["base"] = Json::array({base->x, base->y});
    out["layers"] = std::move(layers);
    out["dim_layer"] = doc.dim_layer;
    out["dimscale"] = doc.dimscale;
    out["dimscale_auto"] = doc.dimscale_auto;
    out["ents"] = std::move(rows);
    // Texts from foreign files may hold broken UTF-8: replace, never fail.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Unpacked unpack(std::string_view text) {
    Unpacked out;
    std::vector<double> largest;  // per entity: the largest number of its state
    std::uint64_t rows = 0;
    std::uint64_t vertices = 0;
    bool bad_row = false;  // the text is refused once it is known to be a clip
    bool too_much = false;
    // Each row becomes its entity as it is read, through the door of
    // everything a drawing takes in, as for a file read; the rows are
    // never held as JSON all at once.
    const std::function<bool(Json&&)> take = [&](Json&& row) {
        if (++rows > intake::MAX_ENTITIES) return !(too_much = true);
        if (bad_row) return true;
        if (!row.is_object()) return bad_row = true;
        auto cls = row.find("cls");
        if (cls == row.end() || !cls->is_string() || !copyable(cls->get<std::string>())) return true;
        EntityPtr e;
        try {
            e = sj::entity_from_row(row);
        } catch (const StateFormatError&) {
            return bad_row = true;
        }
        if (!e) return true;
        if (!within_drawing(*e)) {
            ++out.out_of_range;
            return true;
        }
        vertices += intake::vertices_of(*e);
        if (vertices > intake::MAX_VERTICES) return !(too_much = true);
        if (intake::cut_texts(*e)) out.texts_cut = true;
        double big = 0.0;
        if (auto st = row.find("st"); st != row.end()) big = largest_number(*st);
        int src = -1;
        if (auto id = row.find("id"); id != row.end() && !id->is_null()) {
            auto w = truncated(*id);
            if (!w) return bad_row = true;
            // A negative id or one no drawing can hold names no source entity.
            if (*w >= 0 && *w <= INT32_MAX) src = static_cast<int>(*w);
        }
        out.ents.push_back(std::move(e));
        out.ids.push_back(src);
        largest.push_back(big);
        return true;
    };
    // Bounded: values nested without end and objects of many keys are
    // clipboard data of any program, not only of this one.
    const std::optional<Json> parsed = json_in::parse_items(text, "ents", take);
    if (too_much) too_many();
    if (!parsed || !parsed->is_object()) no_objects();
    const Json& j = *parsed;
    auto fmt = j.find("format");
    if (fmt == j.end() || !fmt->is_string() || fmt->get<std::string>() != FORMAT) no_objects();

    double version = 0.0;
    if (auto v = j.find("version"); v != j.end()) {
        auto w = truncated(*v);
        if (!w) no_objects();
        version = *w;
    }
    if (version > VERSION) throw ClipError("Obiekty skopiowano w nowszej wersji Vellomar — zaktualizuj program.");
    if (auto ents = j.find("ents"); ents != j.end() && !ents->is_array()) no_objects();
    if (bad_row) no_objects();
    if (out.ents.empty()) {
        if (out.out_of_range > 0) throw ClipError(kOutOfRange);
        no_objects();
    }

    if (auto base = j.find("base"); base != j.end() && !base->is_null()) {
        if (!base->is_array()) no_objects();
        if (!base->empty()) {
            if (base->size() != 2 || !(*base)[0].is_number() || !(*base)[1].is_number()) no_objects();
            out.base = {(*base)[0].get<double>(), (*base)[1].get<double>()};
            if (!std::isfinite(out.base.x) || !std::isfinite(out.base.y)) no_objects();
            // Held at the cursor, a base far off would carry the objects
            // beyond the range wherever they are placed.
            if (std::fabs(out.base.x) > MAX_DRAWING_MM || std::fabs(out.base.y) > MAX_DRAWING_MM)
                throw ClipError(kOutOfRange);
        }
    }
    // A paste at the cursor moves the entities so that the base lies at the
    // origin. A base on the far side of the range of doubles from an entity
    // would give it infinite coordinates, which nothing can draw, save or
    // copy again. Moving adds the base to the coordinates, so only an entity
    // holding a number within |base| of the largest double can overflow;
    // only those are moved on trial.
    const double reach = std::max(std::fabs(out.base.x), std::fabs(out.base.y));
    for (std::size_t i = 0; i < out.ents.size(); ++i) {
        if (std::isfinite(largest[i] + reach)) continue;
        EntityPtr moved = out.ents[i]->clone();
        moved->translate(-out.base.x, -out.base.y);
        if (!all_finite(moved->state_json())) no_objects();
    }
    if (auto layers = j.find("layers"); layers != j.end() && !layers->is_null()) {
        if (!layers->is_object()) no_objects();
        out.layers = std::make_shared<const Json>(*layers);
    }
    if (auto dl = j.find("dim_layer"); dl != j.end() && !dl->is_null()) {
        if (!dl->is_string()) no_objects();
        out.dim_layer = dl->get<std::string>();
    }
    if (auto ds = j.find("dimscale"); ds != j.end() && !ds->is_null()) {
        if (!ds->is_number() || !std::isfinite(ds->get<double>())) no_objects();
        out.dimscale = ds->get<double>();
    }
    if (auto da = j.find("dimscale_auto"); da != j.end() && !da->is_null()) {
        if (!da->is_boolean()) no_objects();
        out.dimscale_auto = da->get<bool>();
    }
    return out;
}

std::string intake_note(const Unpacked& clip) {
    std::string note;
    if (clip.out_of_range > 0)
        note +=
            " · pominięto " + num::int_text(static_cast<long long>(clip.out_of_range)) + " obj. poza zakresem rysunku";
    if (clip.texts_cut) note += " · " + std::string(intake::TEXT_CUT_NOTE);
    return note;
}

bool apply_scale(Document& doc, const Unpacked& clip, bool was_empty) {
    if (was_empty && doc.dimscale_auto && clip.dimscale && *clip.dimscale > 0.0) {
        doc.dimscale_auto = clip.dimscale_auto;
        if (std::fabs(*clip.dimscale - doc.dimscale) > 1e-9) {
            doc.set_dimscale(*clip.dimscale, false);
            return true;
        }
        return false;
    }
    return doc.auto_dimscale();
}

std::vector<EntityPtr> to_local(const Unpacked& clip) {
    std::vector<EntityPtr> out;
    out.reserve(clip.ents.size());
    for (const EntityPtr& e : clip.ents) {
        EntityPtr c = e->clone();
        c->translate(-clip.base.x, -clip.base.y);
        out.push_back(std::move(c));
    }
    return out;
}

void ensure_layers(Document& doc, const Unpacked& clip) {
    if (!clip.layers || !clip.layers->is_object()) return;
    for (const auto& [name, entry] : clip.layers->items()) {
        if (doc.layers.contains(name)) continue;
        Layer l{name};
        if (entry.is_object()) {
            if (auto c = entry.find("color"); c != entry.end()) {
                auto w = whole(*c);
                if (w && *w != 0 && colors::is_valid(*w)) l.color = *w;
            }
            if (auto lt = entry.find("linetype"); lt != entry.end() && lt->is_string()) {
                if (auto key = linetypes::canonical(lt->get<std::string>())) l.linetype = std::string(*key);
            }
        }
        doc.layers.put(std::move(l));
        doc.layers_changed();
    }
}

std::map<int, EntityPtr> paste_remap(const Unpacked& clip, const std::vector<EntityPtr>& pasted) {
    std::map<int, EntityPtr> remap;
    for (std::size_t i = 0; i < clip.ids.size() && i < pasted.size(); ++i)
        if (clip.ids[i] >= 0) remap[clip.ids[i]] = pasted[i];
    return remap;
}

void remap_links(const std::vector<EntityPtr>& added, const std::map<int, EntityPtr>& remap) {
    for (const EntityPtr& e : added) {
        if (e->kind() != Kind::Dimension) continue;
        auto& d = static_cast<Dimension&>(*e);
        if (d.assoc.empty()) continue;
        AssocMap kept;
        for (const auto& [key, b] : d.assoc) {
            auto it = remap.find(b.id);
            if (it != remap.end()) kept.set(key, Binding{it->second->id, b.ref});
        }
        d.assoc = std::move(kept);
        d.invalidate();
    }
}

}  // namespace vm::clip
