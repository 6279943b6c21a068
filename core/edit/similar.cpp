/*
 * Turns each entity into a text key of its quantised sizes and finds the drawing's entities whose
 * keys equal those of a selection. `find_identical` keys the selected entities first, then keys
 * the entities of the same kinds and looks them up in a hash map, so matching is plain string
 * equality. `key_of` picks the sizes for each kind, and polylines take a longer path that merges
 * vertices, then builds and canonicalises a sequence of steps. `describe` words one entity for the
 * summary, which `selection_note` joins into the message shown to the user.
 */
#include "core/edit/similar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <numbers>
#include <unordered_map>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/hatch.h"

namespace vm::similar {

namespace {

constexpr double MERGE = LEN_TOL / 2;  // vertices this near are one

double degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// Two decimals, trailing zeros and point stripped, decimal comma.
std::string num2(double v) {
    std::string s = num::fixed_trim(v, 2);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// Keys are texts: a tag, then the values separated by '|'; -0 is 0, so
// values that compare equal write equal. Broken numbers from a file match
// nothing, not even each other: such a key is no key.
struct KeyText {
    // Collects one key. A single non-finite value clears `ok` for good, and `done` then yields no
    // key whatever else was appended. `done` moves the text out, so call it once, last.
    ShapeKey k;
    bool ok = true;

    explicit KeyText(std::string_view tag) : k(tag) {}
    void value(double v) {
        ok = ok && std::isfinite(v);
        k += '|';
        k += num::shortest(v == 0.0 ? 0.0 : v);
    }
    // With the length in front, the text "a|b" is written as "|3:a|b", so its own separator cannot
    // pass for the start of the next value. The length is in bytes.
    void text(std::string_view t) {
        // The length first: a text may hold the separator itself.
        k += '|';
        k += num::int_text(static_cast<long long>(t.size()));
        k += ':';
        k += t;
    }
    std::optional<ShapeKey> done() { return ok ? std::optional<ShapeKey>(std::move(k)) : std::nullopt; }
};

// One polyline segment relative to the one before it. The defaulted comparison goes by turn, then
// length, then bulge, and this order decides which rotation and direction become the key.
struct Step {
    double turn;
    double len;
    double bulge;
    friend auto operator<=>(const Step&, const Step&) = default;
};
using Seq = std::vector<Step>;

// A segment with its absolute direction; `sequence` turns directions into turns, which is what
// makes the key independent of the outline's rotation.
struct Chord {
    double len;
    double dir;  // degrees
    double bulge;
};

// The first segment of an open polyline has no predecessor, so its turn is 0; in a closed one it
// is measured from the last segment. Rounding happens here, before any comparison, so that noise
// in the coordinates does not decide which sequence is smaller. A bulge of -0 is stored as 0.
Seq sequence(const std::vector<Chord>& segs, bool closed) {
    Seq s;
    s.reserve(segs.size());
    for (std::size_t i = 0; i < segs.size(); ++i) {
        double turn = 0.0;
        if (i > 0)
            turn = norm180(segs[i].dir - segs[i - 1].dir);
        else if (closed)
            turn = norm180(segs[0].dir - segs.back().dir);
        const double b = num::round_binary(segs[i].bulge, 4);
        s.push_back({quant_ang(turn), quant_len(segs[i].len), b == 0.0 ? 0.0 : b});
    }
    return s;
}

// The start of the lexicographically smallest rotation (linear time).
std::size_t least_rotation(const Seq& s) {
    // `i` and `j` are two competing starts that agree over `k` steps. At a mismatch the loser
    // jumps past all `k + 1` starts it has just ruled out. For B, A, A: B > A moves `i` to 1 and
    // `j` to 2, then A, A beats A, B, `j` leaves the range and the result is 1. If `k` reaches
    // `n`, both starts give the same sequence.
    const std::size_t n = s.size();
    std::size_t i = 0, j = 1, k = 0;
    while (i < n && j < n && k < n) {
        const Step& a = s[(i + k) % n];
        const Step& b = s[(j + k) % n];
        if (a == b) {
            ++k;
            continue;
        }
        if (a > b)
            i += k + 1;
        else
            j += k + 1;
        if (i == j) ++j;
        k = 0;
    }
    return std::min(i, j);
}

Seq rotated(const Seq& s, std::size_t at) {
    Seq out(s.begin() + static_cast<std::ptrdiff_t>(at), s.end());
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

// The vertices of a polyline's key: close neighbours merged, a closing
// vertex on the first dropped.
std::vector<Vertex> merged_vertices(const Polyline& pl) {
    std::vector<Vertex> kept;
    kept.reserve(pl.vertices.size());
    for (const Vertex& v : pl.vertices) {
        // The distance is taken from the last kept vertex, so a chain of tiny steps cannot
        // collapse whole: of x = 0, 0.004 and 0.008 the second is merged and the third stays. A
        // bulge belongs to the segment leaving its vertex, so the later vertex's bulge replaces
        // the earlier one.
        if (!kept.empty() && std::hypot(v.x - kept.back().x, v.y - kept.back().y) <= MERGE)
            kept.back().bulge = v.bulge;
        else
            kept.push_back(v);
    }
    if (pl.closed && kept.size() > 1 &&
        std::hypot(kept.back().x - kept.front().x, kept.back().y - kept.front().y) <= MERGE)
        kept.pop_back();
    return kept;
}

// A closed polyline has one more segment, from the last vertex back to the first. `poly_key` and
// `describe` both count here, so both must pass merged vertices.
std::size_t segment_count(const std::vector<Vertex>& v, bool closed) {
    if (v.size() < 2) return 0;
    return closed ? v.size() : v.size() - 1;
}

// A polyline whose vertices all merge into one has no segments and so no key.
std::optional<ShapeKey> poly_key(const Polyline& pl) {
    const std::vector<Vertex> v = merged_vertices(pl);
    const std::size_t n = segment_count(v, pl.closed);
    if (n == 0) return std::nullopt;
    std::vector<Chord> fwd, rev;
    fwd.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[(i + 1) % v.size()];
        fwd.push_back({std::hypot(b.x - a.x, b.y - a.y), degrees(std::atan2(b.y - a.y, b.x - a.x)), a.bulge});
    }
    rev.reserve(n);
    // Walking backwards reverses the order of the segments, turns each direction by 180° and flips
    // the sign of each bulge.
    for (std::size_t i = n; i-- > 0;) rev.push_back({fwd[i].len, norm180(fwd[i].dir + 180.0), -fwd[i].bulge});
    Seq f = sequence(fwd, pl.closed), r = sequence(rev, pl.closed);
    if (pl.closed) {
        f = rotated(f, least_rotation(f));
        r = rotated(r, least_rotation(r));
    }
    // A closed 10 × 10 square drawn anticlockwise gives four steps (9000, 1000, 0) forwards and
    // (-9000, 1000, 0) backwards. The backward one is smaller, and the same square drawn clockwise
    // ends at it too. `best` refers to `f` or `r`, so both must outlive it.
    const Seq& best = std::min(f, r);
    KeyText k(pl.closed ? "P|c" : "P|o");
    k.k.reserve(k.k.size() + best.size() * 24);
    for (const Step& s : best) {
        k.value(s.turn);
        k.value(s.len);
        k.value(s.bulge);
    }
    return k.done();
}

// Checked before the key is built, because `KeyText` would not see every broken number: the last
// bulge of an open polyline belongs to no segment, and a merged vertex loses its bulge. NaN would
// also break the ordering that `least_rotation` and `std::min` rely on.
bool finite_polyline(const Polyline& pl) {
    return std::all_of(pl.vertices.begin(), pl.vertices.end(), [](const Vertex& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.bulge);
    });
}

// An arc from 350° to 10° sweeps 20°. Equal start and end angles mean a full turn, not an empty
// arc.
double arc_sweep_deg(const Arc& a) {
    const double s = num::fmod_floor(a.end - a.start, 360.0);
    return s == 0.0 ? 360.0 : s;
}

// Ellipse parameters are in radians, unlike arc angles, so the sweep is converted to degrees
// before `quant_ang` sees it.
double ellipse_sweep_deg(const Ellipse& e) {
    const double s = num::fmod_floor(e.end - e.start, 2 * std::numbers::pi);
    return degrees(s == 0.0 ? 2 * std::numbers::pi : s);
}

std::optional<ShapeKey> key_of(const Entity& e) {
    switch (e.kind()) {
        case Kind::Circle: {
            KeyText k("C");
            k.value(quant_len(static_cast<const Circle&>(e).radius));
            return k.done();
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            KeyText k("A");
            k.value(quant_len(a.radius));
            k.value(quant_ang(arc_sweep_deg(a)));
            return k.done();
        }
        case Kind::Line: {
            KeyText k("L");
            k.value(quant_len(static_cast<const Line&>(e).length()));
            return k.done();
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            KeyText k("E");
            k.value(quant_len(el.a()));
            k.value(quant_len(el.b()));
            k.value(quant_ang(ellipse_sweep_deg(el)));
            return k.done();
        }
        case Kind::Polyline: {
            const auto& pl = static_cast<const Polyline&>(e);
            if (!finite_polyline(pl)) return std::nullopt;
            return poly_key(pl);
        }
        case Kind::Text:
        case Kind::LaserText: {
            const auto& t = static_cast<const Text&>(e);
            KeyText k("T");
            // Both text kinds share the tag "T"; the class name is what keeps them apart.
            k.text(e.class_name());
            k.text(t.text);
            k.value(quant_len(t.height));
            return k.done();
        }
        case Kind::PointEnt: return ShapeKey("N");
        case Kind::Hatch: {
            const auto& h = static_cast<const Hatch&>(e);
            KeyText k("H");
            // The upper-cased name makes the pattern match regardless of letter case. The boundary
            // enters the key only through its area, not its outline.
            k.text(hatch::upper_name(h.pattern));
            k.value(quant_len(h.scale));
            k.value(quant_ang(num::fmod_floor(h.angle, 360.0)));
            k.value(quant_len(h.area()));
            return k.done();
        }
        case Kind::Entity:
        case Kind::Dimension: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// The result is a whole number of steps kept as a double, so large sizes cannot overflow an
// integer, and infinities and NaN pass through for `KeyText` to reject.
double quant_len(double v) { return std::nearbyint(v / LEN_TOL); }
double quant_ang(double v) { return std::nearbyint(v / ANG_TOL); }

double norm180(double a) {
    // 270 becomes -90. Both 180 and -180 come out as -180 here, and the next line turns that into
    // 180, so a reversal has one value.
    const double r = num::fmod_floor(a + 180.0, 360.0) - 180.0;
    return r <= -180.0 ? 180.0 : r;
}

std::optional<ShapeKey> shape_key(const Entity& e) { return key_of(e); }

std::string describe(const Entity& e) {
    switch (e.kind()) {
        case Kind::Circle: return "okrąg Ø" + num2(2 * static_cast<const Circle&>(e).radius);
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return "łuk R" + num2(a.radius) + " " + num2(arc_sweep_deg(a)) + "°";
        }
        case Kind::Line: return "linia " + num2(static_cast<const Line&>(e).length());
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            return "elipsa " + num2(2 * el.a()) + "×" + num2(2 * el.b());
        }
        case Kind::Polyline: {
            const auto& pl = static_cast<const Polyline&>(e);
            // `shape_key` is asked first, so a polyline without a key, such as one with broken
            // coordinates, is described with 0 segments.
            const std::size_t n = shape_key(pl) ? segment_count(merged_vertices(pl), pl.closed) : 0;
            return std::string("polilinia ") + (pl.closed ? "zamknięta" : "otwarta") + " (" +
                   num::int_text(static_cast<long long>(n)) + " odc.)";
        }
        case Kind::Text:
        case Kind::LaserText: {
            const auto& t = static_cast<const Text&>(e);
            // Up to 20 characters are shown whole; a longer text is cut to 19 plus the ellipsis,
            // again 20.
            const std::string shown = utf8::length(t.text) <= 20 ? t.text : std::string(utf8::prefix(t.text, 19)) + "…";
            return std::string(e.kind() == Kind::LaserText ? "tekst laserowy" : "tekst") + " „" + shown + "” h" +
                   num2(t.height);
        }
        case Kind::PointEnt: return "punkt";
        case Kind::Hatch: {
            const auto& h = static_cast<const Hatch&>(e);
            return h.label() + " pole " + num2(h.area());
        }
        case Kind::Entity:
        case Kind::Dimension: break;
    }
    return "";
}

Identical find_identical(const std::vector<const Entity*>& entities, const std::vector<int>& selected_ids) {
    std::unordered_map<int, const Entity*> by_id;
    by_id.reserve(entities.size());
    // If an id occurs twice, `emplace` keeps the first entity.
    for (const Entity* e : entities) by_id.emplace(e->id, e);

    // key -> position in `wanted`; the first selected entity of a key describes it.
    std::unordered_map<ShapeKey, std::size_t> index;
    std::vector<std::string> descriptions;
    // Indexed by the value of `Kind`, so `Dimension` must remain the highest enumerator.
    std::array<bool, static_cast<std::size_t>(Kind::Dimension) + 1> kinds{};
    for (int id : selected_ids) {
        auto it = by_id.find(id);
        if (it == by_id.end()) continue;
        std::optional<ShapeKey> k = shape_key(*it->second);
        if (!k) continue;
        // The current size of `descriptions` is the position the new description will take. For a
        // key already present nothing is added, so the two stay in step.
        if (index.emplace(std::move(*k), descriptions.size()).second) descriptions.push_back(describe(*it->second));
        kinds[static_cast<std::size_t>(it->second->kind())] = true;
    }
    Identical r;
    if (index.empty()) return r;

    // Counts in the order the keys are first met among the entities.
    std::vector<std::size_t> order;
    std::vector<int> counts(descriptions.size(), 0);
    for (const Entity* e : entities) {
        // Keys of different kinds never match: only the selected kinds are keyed.
        if (!kinds[static_cast<std::size_t>(e->kind())]) continue;
        std::optional<ShapeKey> k = shape_key(*e);
        if (!k) continue;
        auto it = index.find(*k);
        if (it == index.end()) continue;
        r.ids.push_back(e->id);
        if (counts[it->second]++ == 0) order.push_back(it->second);
    }
    std::sort(r.ids.begin(), r.ids.end());
    // Only the ids are made unique; `counts` has already counted each matching entity.
    r.ids.erase(std::unique(r.ids.begin(), r.ids.end()), r.ids.end());
    for (std::size_t i : order) r.summary.emplace_back(descriptions[i], counts[i]);
    // The stable sort keeps descriptions with equal counts in the order their keys were first met.
    std::stable_sort(r.summary.begin(), r.summary.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return r;
}

// Two pairs give, for example, "Zaznaczono 5: 3 × okrąg Ø5, 2 × linia 10". With a single pair the
// total would only repeat its count, so it is left out.
std::string selection_note(const Identical& r) {
    if (r.ids.empty()) return std::string(NO_MATCH_MSG);
    std::string s;
    for (std::size_t i = 0; i < r.summary.size() && i < 4; ++i)
        s += (i ? ", " : "") + num::int_text(r.summary[i].second) + " × " + r.summary[i].first;
    if (r.summary.size() > 4) s += " …";
    if (r.summary.size() > 1) return "Zaznaczono " + num::int_text(static_cast<long long>(r.ids.size())) + ": " + s;
    return "Zaznaczono " + s;
}

}  // namespace vm::similar
