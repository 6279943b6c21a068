// The dimension entity: bindings, measured value, labels, tolerances, state.
// Its drawing is built in dimgeom.cpp.
#include "core/model/dimension.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/state_json.h"

namespace vm {

namespace ds = dimstyle;

namespace {
// The same threshold also judges a changed radius and, in update_assoc, the cross product of two
// legs that counts as parallel.
constexpr double kMoved = 1e-12;  // a bound point closer than this has not moved

double degrees(double rad) { return rad * (180.0 / std::numbers::pi); }

bool moved(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y) > kMoved; }

// Resumes after each match in the source, so a replacement that itself contains the pattern is not
// expanded again. The pattern must not be empty: find would match at the same place forever. The
// callers pass "<>" or a newline.
std::string replace_all(std::string_view s, std::string_view what, std::string_view with) {
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(what, start);
        if (at == std::string_view::npos) break;
        out.append(s.substr(start, at - start));
        out.append(with);
        start = at + what.size();
    }
    out.append(s.substr(start));
    return out;
}

// An [id, ref] pair of the stored state.
Binding to_binding(const nlohmann::ordered_json& v) {
    // Exactly two elements are accepted. The binding made from them has no target, so update_assoc
    // can resolve it by id.
    if (!v.is_array() || v.size() != 2) throw StateFormatError{"assoc"};
    return Binding{sj::to_int(v[0], "assoc"), sj::to_string(v[1], "assoc"), nullptr};
}
}  // namespace

// --- AssocMap -----------------------------------------------------------------

const Binding* AssocMap::find(std::string_view key) const {
    // The returned pointer goes into the vector, so a later set or erase can leave it dangling.
    for (const Item& it : items_)
        if (it.first == key) return &it.second;
    return nullptr;
}

void AssocMap::set(std::string_view key, Binding b) {
    for (Item& it : items_) {
        if (it.first == key) {
            // Overwriting in place keeps the key's position, which matters because the order is
            // stored with the state and counts in comparisons.
            it.second = std::move(b);
            return;
        }
    }
    items_.emplace_back(std::string(key), std::move(b));
}

bool AssocMap::erase(std::string_view key) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.first == key; });
    if (it == items_.end()) return false;
    // Erasing from the vector keeps the remaining bindings in their order.
    items_.erase(it);
    return true;
}

bool DimPrimitives::all_finite() const {
    // Frames need no pass of their own, since the same polylines also end the lines list.
    for (const Paths* ps : {&lines, &shapes})
        for (const Path& p : *ps)
            for (const Pt& q : p)
                if (!geom::finite(q)) return false;
    for (const auto& t : texts)
        if (!geom::finite(t->pos) || !std::isfinite(t->height) || !std::isfinite(t->rotation)) return false;
    return true;
}

bool DimPrimitives::is_ext_line(std::size_t i) const {
    // Binary search relies on ext_lines being ascending; an index appended out of order could be
    // missed.
    return std::binary_search(ext_lines.begin(), ext_lines.end(), i);
}

// --- style and bindings -------------------------------------------------------

void Dimension::attach(std::shared_ptr<ds::DimStyle> st, double k_, bool force) {
    if (st) style = std::move(st);
    // A kfix of zero counts as unset. With k_ 50 and kfix 20 the result is 20, or 50 when forced;
    // forcing leaves kfix itself unchanged.
    k = (force || !kfix || *kfix == 0.0) ? k_ : *kfix;
    invalidate();
}

// Resolves each binding through the lookup, compares the result with the stored points and writes
// only real changes. An empty lookup function returns early, because calling it would throw.
bool Dimension::update_assoc(const EntityLookup& entities) {
    if (assoc.empty() || !entities) return false;
    auto entity_of = [&](const Binding* b) -> const Entity* {
        if (!b || b->target) return nullptr;
        return entities(b->id);
    };
    // Yields no point when the key is unbound, the binding still waits on a target, or the lookup
    // finds no entity; the callers then leave their points alone.
    auto point_of = [&](std::string_view key) -> std::optional<Pt> {
        const Binding* b = assoc.find(key);
        const Entity* e = entity_of(b);
        if (!e) return std::nullopt;
        return e->ref_point(b->ref);
    };

    bool changed = false;
    switch (kind) {
        case DimKind::Linear:
        case DimKind::Aligned: {
            // Each end follows by itself, so a dimension with one bound end still updates. loc is
            // not shifted here.
            const std::pair<const char*, Pt*> ends[] = {{"p1", &p1}, {"p2", &p2}};
            for (const auto& [key, field] : ends) {
                if (auto q = point_of(key); q && moved(*q, *field)) {
                    *field = *q;
                    changed = true;
                }
            }
            break;
        }
        case DimKind::Diameter:
        case DimKind::Radius: {
            const Binding* b = assoc.find("circle");
            if (const Entity* e = entity_of(b)) {
                if (auto c = e->ref_circle(b->ref);
                    c && (moved(c->center, p1) || std::fabs(c->r - radius) > kMoved)) {
                    // The label place shifts by the centre's movement, so this must run before p1
                    // is overwritten. When only the radius changes, loc stays practically where it
                    // was.
                    loc = loc + (c->center - p1);
                    p1 = c->center;
                    radius = c->r;
                    changed = true;
                }
            }
            break;
        }
        case DimKind::Leader:
            if (auto q = point_of("p1"); q && moved(*q, p1)) {
                // The knee keeps its place relative to the tip.
                loc = loc + (*q - p1);
                p1 = *q;
                changed = true;
            }
            break;
        case DimKind::Angular: {
            // All four references are needed. "p1b" and "p2b" name the second point of each leg
            // and exist only as bindings; the dimension stores just p1, p2 and the vertex p3.
            const auto q1 = point_of("p1"), q1b = point_of("p1b"), q2 = point_of("p2"), q2b = point_of("p2b");
            if (q1 && q1b && q2 && q2b) {
                const Pt d1 = *q1 - *q1b, d2 = *q2 - *q2b;
                const double den = d1.x * d2.y - d1.y * d2.x;
                if (std::fabs(den) > kMoved) {  // parallel legs have no vertex: keep the points
                    // Intersects the two leg lines by solving q1b + d1·t = q2b + d2·s for t. Legs
                    // (4,0)-(10,0) and (0,4)-(0,10) give d1 = (6,0), d2 = (0,6), den = 36 and t =
                    // -24/36, so v = (0,0): the vertex may lie outside both legs.
                    const double t = ((q2b->x - q1b->x) * d2.y - (q2b->y - q1b->y) * d2.x) / den;
                    const Pt v = *q1b + d1 * t;
                    if (moved(v, p3) || moved(*q1, p1) || moved(*q2, p2)) {
                        // The arc place travels with the vertex, so the shift is taken while p3
                        // still holds the old one.
                        loc = loc + (v - p3);
                        p1 = *q1;
                        p2 = *q2;
                        p3 = v;
                        changed = true;
                    }
                }
            }
            break;
        }
    }
    // Skipped when nothing moved, which keeps the cached drawing.
    if (changed) invalidate();
    return changed;
}

void Dimension::set_place(const Place& at) {
    p1 = at.p1;
    p2 = at.p2;
    p3 = at.p3;
    loc = at.loc;
    radius = at.radius;
    invalidate();
}

// --- value and label ----------------------------------------------------------

double Dimension::measurement() const {
    switch (kind) {
        case DimKind::Linear: {
            const double a = angle * std::numbers::pi / 180.0;
            // Projects p1-p2 onto the measuring direction; the absolute value makes the order of
            // the points irrelevant. From (0,0) to (30,40) it gives 30 at angle 0 and 40 at angle
            // 90, where an aligned dimension gives 50.
            return std::fabs(ds::dot(p2 - p1, {std::cos(a), std::sin(a)}));
        }
        case DimKind::Aligned: return geom::dist(p1, p2);
        case DimKind::Diameter: return 2.0 * radius;
        case DimKind::Radius: return radius;
        case DimKind::Angular: return angular_arc().sweep;
        case DimKind::Leader: return 0.0;
    }
    return 0.0;
}

// Takes the directions of p1, p2 and loc as seen from p3 and picks the sector holding loc. With
// legs at 0 and 90 degrees, loc at 45 gives start 0, sweep 90; loc at 180 falls outside, so the
// result is the complement, start 90, sweep 270.
AngularArc Dimension::angular_arc() const {
    const double a1 = degrees(std::atan2(p1.y - p3.y, p1.x - p3.x));
    const double a2 = degrees(std::atan2(p2.y - p3.y, p2.x - p3.x));
    const double al = degrees(std::atan2(loc.y - p3.y, loc.x - p3.x));
    const double s = num::fmod_floor(a2 - a1, 360.0);
    if (num::fmod_floor(al - a1, 360.0) <= s) return {a1, s};
    return {a2, 360.0 - s};
}

std::string Dimension::value_text() const {
    // A leader measures nothing, so its text is returned as typed, without prefix or unit.
    if (is_leader()) return text;
    const std::string v = style->fmt(measurement());
    std::string out;
    switch (kind) {
        case DimKind::Diameter: out = "Ø" + v; break;
        case DimKind::Radius: out = "R" + v; break;
        case DimKind::Angular: return v + "°";  // angles never get a unit
        case DimKind::Linear:
        case DimKind::Aligned:
        case DimKind::Leader: out = v; break;
    }
    if (style->unit) out += " mm";
    return out;
}

std::string Dimension::display_text() const {
    if (is_leader()) return text;
    // Text without "<>" hides the measurement entirely. "2x <>" with the value text "R5" becomes
    // "2x R5".
    return replace_all(text.empty() ? std::string_view("<>") : std::string_view(text), "<>", value_text());
}

bool Dimension::has_tol() const { return !is_leader() && tol != TolKind::None; }

// Signs are dropped first because they need no decimals. The cap comes last, so it also limits the
// style's own decimals.
int Dimension::tol_decimals(std::initializer_list<double> values) const {
    int d = 0;
    for (double v : values) d = std::max(d, ds::needed_decimals(std::fabs(v)));
    if (style->keep_zeros) d = std::max(d, style->decimals);
    return std::min(d, ds::MAX_DECIMALS);
}

LabelParts Dimension::label_parts() const {
    LabelParts out;
    out.main = display_text();
    if (!has_tol()) return out;
    const std::string deg = kind == DimKind::Angular ? "°" : "";
    const bool comma = style->comma;
    switch (tol) {
        case TolKind::None: break;
        case TolKind::Sym: {
            // Only tol_up counts for a symmetric tolerance, and its sign is ignored; tol_low is
            // not read.
            const double v = std::fabs(tol_up);
            out.main += " ±" + ds::fmt_value(v, tol_decimals({v}), comma, true) + deg;
            break;
        }
        case TolKind::Dev: {
            // One shared number of decimals gives both lines of the stack the same places.
            const int dec = tol_decimals({tol_up, tol_low});
            out.stack = LabelParts::Stack{ds::fmt_signed(tol_up, dec, comma) + deg,
                                          ds::fmt_signed(tol_low, dec, comma) + deg};
            break;
        }
        case TolKind::Limits: {
            // The limits follow the value as shown, not the raw measurement.
            std::string shown = style->fmt(measurement());
            // The style may format with a decimal comma, so it is turned into a point before
            // parsing. Text that still does not parse falls back to the raw measurement.
            std::replace(shown.begin(), shown.end(), ',', '.');
            const double nominal = num::parse_double(shown).value_or(measurement());
            // Taking max and min keeps the larger limit on top even when the deviations are
            // entered the other way round: nominal 50 with tol_up -0.1 and tol_low 0.2 gives 50.2
            // and 49.9.
            const double hi = nominal + std::max(tol_up, tol_low);
            const double lo = nominal + std::min(tol_up, tol_low);
            // The places the limits themselves need: a nominal shown with more
            // places than the deviations (49,99 ±0,1) keeps them (50,09 / 49,89).
            const int dec = tol_decimals({hi, lo});
            out.stack = LabelParts::Stack{ds::fmt_value(hi, dec, comma, true) + deg,
                                          ds::fmt_value(lo, dec, comma, true) + deg};
            const std::string prefix = kind == DimKind::Diameter ? "Ø" : kind == DimKind::Radius ? "R" : "";
            // The stack already shows the numbers, so "<>" shrinks to the bare prefix: "Ø" for a
            // plain diameter, an empty main text for a plain linear dimension. "2x <>" on a linear
            // one leaves "2x" after trimming.
            out.main = std::string(
                ds::trim(replace_all(text.empty() ? std::string_view("<>") : std::string_view(text), "<>", prefix)));
            break;
        }
        case TolKind::Ref: out.main = "(" + out.main + ")"; break;
        case TolKind::Basic: out.frame = true; break;
    }
    return out;
}

std::string Dimension::label_text() const {
    const LabelParts p = label_parts();
    if (p.stack) {
        // Limits read from lower to upper, as in "Ø 49,89…50,09", while deviations put the upper
        // one first. The space is left out when the main text is empty.
        if (tol == TolKind::Limits)
            return p.main + (p.main.empty() ? "" : " ") + p.stack->lower + "…" + p.stack->upper;
        return p.main + " " + p.stack->upper + "/" + p.stack->lower;
    }
    if (p.frame) return "[" + p.main + "]";
    return p.main;
}

std::string Dimension::tol_text() const {
    if (!has_tol()) return "brak";
    std::string out(label_of(tol));
    // The full label is added only for tolerance kinds that carry values; the others show just
    // their name.
    if (ds::tol_with_values(tol)) out += ": " + label_text();
    return out;
}

PartColors Dimension::part_colors() const {
    if (is_leader()) return {};
    return {style->color_dim, style->color_ext, style->color_text};
}

// The small margin makes a knee straight above or below the tip count as right despite rounding.
int Dimension::leader_side() const { return loc.x >= p1.x - 1e-9 ? 1 : -1; }

// --- drawing ------------------------------------------------------------------

const DimPrimitives& Dimension::primitives() const {
    // Filled on first use, then reused until _drop_caches resets it. Changing a field directly
    // without invalidating would keep the old drawing.
    if (!prims_) prims_ = std::make_shared<const DimPrimitives>(build_dim_primitives(*this));
    return *prims_;
}

Paths Dimension::_build_paths() const {
    const DimPrimitives& pr = primitives();
    Paths out = pr.lines;
    for (const Path& s : pr.shapes) {
        // front() below needs at least one point.
        if (s.empty()) continue;
        Path closed = s;
        // Shapes are stored without repeating their first point, so it is added here to close the
        // outline.
        closed.push_back(s.front());
        out.push_back(std::move(closed));
    }
    for (const auto& t : pr.texts)
        for (const Path& p : *t->paths()) out.push_back(p);
    return out;
}

// A point inside a label's bounding box, edges included, counts as a direct hit, so a label can be
// picked between its letters. Elsewhere the base class measures the distance.
double Dimension::distance(double x, double y) const {
    for (const auto& t : primitives().texts) {
        const Box b = t->bbox();
        if (x >= b.xmin && x <= b.xmax && y >= b.ymin && y <= b.ymax) return 0.0;
    }
    return Entity::distance(x, y);
}

// --- editing ------------------------------------------------------------------

void Dimension::_translate(double dx, double dy) {
    // All four points move whatever the kind; angle, radius and the bindings stay as they are.
    const Pt d{dx, dy};
    p1 = p1 + d;
    p2 = p2 + d;
    p3 = p3 + d;
    loc = loc + d;
}

std::vector<Grip> Dimension::grips() const {
    // Diameter, radius and angular dimensions offer only loc, since their other points are not
    // among the grips.
    std::vector<Grip> out{{"loc", loc}};
    if (kind == DimKind::Linear || kind == DimKind::Aligned) {
        out.push_back({"p1", p1});
        out.push_back({"p2", p2});
    } else if (is_leader()) {
        out.push_back({"p1", p1});
    }
    return out;
}

void Dimension::_move_grip(std::string_view key, Pt p) {
    if (key == "loc") loc = p;
    else if (key == "p1") p1 = p;
    else if (key == "p2") p2 = p;
    else if (key == "p3") p3 = p;
}

std::vector<PropRow> Dimension::describe() const {
    const std::string bound = is_associative() ? "tak" : "nie";
    if (is_leader()) {
        return {{"Rodzaj", std::string(LEADER_TYPE)},
                {"Tekst", replace_all(text, "\n", " / ")},
                {"Zakończenie", std::string(label_of(mark))},
                {"Przypięty", bound}};
    }
    std::vector<PropRow> rows = {{"Rodzaj", std::string(label_of(kind))},
                                 {"Wartość", value_text()},
                                 {"Tekst", label_text()}};
    if (has_tol()) rows.push_back({"Tolerancja", std::string(label_of(tol))});
    rows.push_back({"Przypięty", bound});
    return rows;
}

// --- state --------------------------------------------------------------------

EntityPtr Dimension::_copy() const {
    // The copy constructor is protected, so make_shared cannot reach it and the object is created
    // with new.
    auto c = std::shared_ptr<Dimension>(new Dimension(*this));
    // A copy holds a private style until it is attached to a drawing.
    c->style = std::make_shared<ds::DimStyle>(*style);
    // The copied pointer still refers to the source's drawing; dropping it makes the copy build
    // its own from its private style.
    c->prims_.reset();
    return c;
}

void AssocCodec::put(nlohmann::ordered_json& st, const char* key, const AssocMap& v) {
    nlohmann::ordered_json a = nlohmann::ordered_json::object();
    // A binding still waiting on its target is written with the target's current id. The target
    // pointer itself is not stored, so it does not come back on reading.
    for (const auto& [k, b] : v) a[k] = nlohmann::ordered_json::array({b.target ? b.target->id : b.id, b.ref});
    st[key] = std::move(a);
}

void AssocCodec::get(const nlohmann::ordered_json& st, const char* key, AssocMap& out) {
    auto it = st.find(key);
    // A missing key leaves the existing bindings untouched.
    if (it == st.end()) return;
    if (!it->is_object()) throw StateFormatError{key};
    // Collected in a local map first, so a malformed pair throws before the caller's bindings are
    // changed.
    AssocMap m;
    for (const auto& [k, v] : it->items()) m.set(k, to_binding(v));
    out = std::move(m);
}

}  // namespace vm
