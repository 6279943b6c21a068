// Entity base and the simple entities: line, point, circle, arc.
#include "core/model/entities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/entity_boxes.h"
#include "core/model/hatch.h"

namespace vm {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;

double degrees(double rad) { return rad * (180.0 / std::numbers::pi); }
}  // namespace

std::atomic<std::uint64_t> Entity::GEN{0};

std::uint64_t Entity::Revision::next() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::string_view snap_kind_name(SnapKind k) {
    switch (k) {
        case SnapKind::End: return "end";
        case SnapKind::Mid: return "mid";
        case SnapKind::Cen: return "cen";
        case SnapKind::Qua: return "qua";
        case SnapKind::Node: return "node";
        case SnapKind::Ins: return "ins";
    }
    return "end";
}

std::string prop_number(double v) {
    if (std::fabs(v) < 1e9) return num::fixed_trim(v, 2);
    return num::general(v, 3);
}

// --- Entity -----------------------------------------------------------------

void Entity::invalidate() {
    paths_.reset();
    bbox_.reset();
    rev_.value = Revision::next();
    _drop_caches();
    GEN.fetch_add(1, std::memory_order_relaxed);
}

const PathsPtr& Entity::paths() const {
    if (!paths_) paths_ = std::make_shared<const Paths>(_build_paths());
    return paths_;
}

Box Entity::bbox() const {
    // A point's box is its field itself, worked out on every call.
    if (auto own = _own_bbox()) return *own;
    if (!bbox_) {
        // Worked out from the geometry while the paths are not made (the
        // same box to the bit); measured on them once they are.
        if (!paths_) bbox_ = path_boxes::of(*this);
        if (!bbox_) bbox_ = geom::bbox_of_paths(*paths());
    }
    return *bbox_;
}

void Entity::prime_bbox(Prime what) const {
    if (bbox_ || paths_) return;
    if (kind() == Kind::Text) {
        // The box of the lines' paths, which are that box itself.
        if (what == Prime::WithTexts) bbox();
        return;
    }
    bbox_ = path_boxes::of(*this);
}

bool Entity::paths_self_contained() const { return path_boxes::covers(kind()); }

double Entity::distance(double x, double y) const {
    double best = std::numeric_limits<double>::infinity();
    for (const Path& p : *paths())
        if (!p.empty()) best = std::min(best, geom::path_dist(p, {x, y}));
    return best;
}

std::vector<SnapPoint> Entity::snap_points() const {
    std::vector<SnapPoint> out;
    for (const SnapRef& r : snap_refs()) out.push_back({r.kind, r.p});
    return out;
}

std::optional<Pt> Entity::ref_point(std::string_view name) const {
    if (name.substr(0, 3) == "bb:") {
        const std::string_view rest = name.substr(3);
        if (rest.size() != 3 || rest[1] != ',') return std::nullopt;
        const Box b = bbox();
        double x = 0, y = 0;
        switch (rest[0]) {
            case 'l': x = b.xmin; break;
            case 'c': x = (b.xmin + b.xmax) / 2.0; break;
            case 'r': x = b.xmax; break;
            default: return std::nullopt;
        }
        switch (rest[2]) {
            case 'b': y = b.ymin; break;
            case 'c': y = (b.ymin + b.ymax) / 2.0; break;
            case 't': y = b.ymax; break;
            default: return std::nullopt;
        }
        return Pt{x, y};
    }
    for (const SnapRef& r : snap_refs())
        if (r.ref == name) return r.p;
    return std::nullopt;
}

void Entity::translate(double dx, double dy) {
    _translate(dx, dy);
    invalidate();
}

void Entity::_translate(double, double) {
    // Every concrete entity moves its own coordinates; reaching the base is a bug.
    throw std::logic_error("translate is not implemented for this entity");
}

EntityPtr Entity::clone() const {
    EntityPtr c = _copy();
    c->id = -1;
    c->invalidate();
    return c;
}

EntityPtr Entity::state() const {
    EntityPtr s = _copy();
    s->id = -1;
    s->paths_.reset();
    s->bbox_.reset();
    s->_drop_caches();
    return s;
}

void Entity::move_grip(std::string_view key, Pt p) {
    _move_grip(key, Pt{static_cast<double>(p.x), static_cast<double>(p.y)});
    invalidate();
}

void Entity::set_state(const Entity& s) {
    if (s.kind() != kind()) return;
    _assign(s);
    invalidate();
}

std::size_t Entity::footprint() const {
    // Each block the heap hands out costs about this much beyond its bytes
    // (its size class, its bookkeeping).
    constexpr std::size_t BLOCK = 16;
    // The object behind its shared pointer's control block.
    std::size_t n = _own_bytes() + 2 * sizeof(void*) + sizeof(long) + BLOCK;
    if (paths_) {
        n += sizeof(Paths) + paths_->capacity() * sizeof(Path) + 2 * BLOCK;
        for (const Path& p : *paths_) n += p.capacity() * sizeof(Pt) + BLOCK;
    }
    return n;
}

EntityPtr Entity::held() const {
    EntityPtr h = _copy();
    h->id = -1;
    return h;
}

void Entity::swap_state(Entity& o) {
    if (o.kind() != kind() || &o == this) return;
    _swap(o);
    if (!paths_self_contained()) {
        invalidate();
        o.invalidate();
        return;
    }
    // The revision names the geometry, so it goes along with it: a cache
    // keyed on it then never takes the state given away for this one's.
    std::swap(paths_, o.paths_);
    std::swap(bbox_, o.bbox_);
    std::swap(rev_.value, o.rev_.value);
    _drop_caches();
    o._drop_caches();
    GEN.fetch_add(1, std::memory_order_relaxed);
}

nlohmann::ordered_json Entity::state_json() const {
    nlohmann::ordered_json st = nlohmann::ordered_json::object();
    _write_state(st);
    return st;
}

void Entity::set_state_json(const nlohmann::ordered_json& st) {
    if (!st.is_object()) throw StateFormatError{"st"};
    // Read into a copy first so a bad value leaves this entity untouched.
    EntityPtr tmp = _copy();
    tmp->_read_state(st);
    _assign(*tmp);
    invalidate();
}

void Entity::_write_state(nlohmann::ordered_json& st) const { fields::write(*this, st, FIELDS); }

void Entity::_read_state(const nlohmann::ordered_json& st) { fields::read(*this, st, FIELDS); }

// --- Line -------------------------------------------------------------------

double Line::length() const { return geom::dist(p1, p2); }

Paths Line::_build_paths() const { return {{p1, p2}}; }

std::vector<SnapRef> Line::snap_refs() const {
    return {{SnapKind::End, p1, "p1"},
            {SnapKind::End, p2, "p2"},
            {SnapKind::Mid, {(p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0}, "mid"}};
}

void Line::_translate(double dx, double dy) {
    p1 = {p1.x + dx, p1.y + dy};
    p2 = {p2.x + dx, p2.y + dy};
}

std::vector<Grip> Line::grips() const {
    return {{"p1", p1}, {"p2", p2}, {"mid", {(p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0}}};
}

void Line::_move_grip(std::string_view key, Pt p) {
    if (key == "p1") {
        p1 = p;
    } else if (key == "p2") {
        p2 = p;
    } else if (key == "mid") {
        const double dx = p.x - (p1.x + p2.x) / 2.0;
        const double dy = p.y - (p1.y + p2.y) / 2.0;
        _translate(dx, dy);
    }
}

std::vector<PropRow> Line::describe() const {
    const double ang = num::fmod_floor(degrees(std::atan2(p2.y - p1.y, p2.x - p1.x)), 360.0);
    return {{"Długość", prop_number(length())},
            {"Kąt", prop_number(ang) + "°"},
            {"ΔX", prop_number(p2.x - p1.x)},
            {"ΔY", prop_number(p2.y - p1.y)}};
}

// --- PointEnt ---------------------------------------------------------------

double PointEnt::distance(double x, double y) const { return geom::dist(pos, {x, y}); }

std::vector<SnapRef> PointEnt::snap_refs() const { return {{SnapKind::Node, pos, "p"}}; }

void PointEnt::_translate(double dx, double dy) { pos = {pos.x + dx, pos.y + dy}; }

std::vector<Grip> PointEnt::grips() const { return {{"p", pos}}; }

void PointEnt::_move_grip(std::string_view, Pt p) { pos = p; }

std::vector<PropRow> PointEnt::describe() const { return {{"X", prop_number(pos.x)}, {"Y", prop_number(pos.y)}}; }

// --- Circle -----------------------------------------------------------------

Paths Circle::_build_paths() const { return {geom::arc_points(center.x, center.y, radius, 0.0, 360.0)}; }

double Circle::distance(double x, double y) const { return std::fabs(geom::dist(center, {x, y}) - radius); }

std::vector<SnapRef> Circle::snap_refs() const {
    const double cx = center.x, cy = center.y, r = radius;
    return {{SnapKind::Cen, center, "c"},
            {SnapKind::Qua, {cx + r, cy}, "q0"},
            {SnapKind::Qua, {cx, cy + r}, "q90"},
            {SnapKind::Qua, {cx - r, cy}, "q180"},
            {SnapKind::Qua, {cx, cy - r}, "q270"}};
}

std::optional<RefCircle> Circle::ref_circle(std::string_view name) const {
    if (name == "circle") return RefCircle{center, radius};
    return std::nullopt;
}

void Circle::_translate(double dx, double dy) { center = {center.x + dx, center.y + dy}; }

std::vector<Grip> Circle::grips() const {
    const double cx = center.x, cy = center.y, r = radius;
    return {{"c", center}, {"r", {cx + r, cy}}, {"r", {cx, cy + r}}, {"r", {cx - r, cy}}, {"r", {cx, cy - r}}};
}

void Circle::_move_grip(std::string_view key, Pt p) {
    if (key == "c") center = p;
    else if (key == "r") radius = std::max(geom::dist(center, p), 1e-6);
}

std::vector<PropRow> Circle::describe() const {
    return {{"Średnica", "Ø" + prop_number(radius * 2.0)},
            {"Promień", prop_number(radius)},
            {"Środek", prop_number(center.x) + "; " + prop_number(center.y)}};
}

// --- Arc --------------------------------------------------------------------

Pt Arc::point_at_angle(double angle_deg) const {
    const double a = angle_deg * kDeg;
    return {center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
}

Paths Arc::_build_paths() const { return {geom::arc_points(center.x, center.y, radius, start, end)}; }

double Arc::distance(double x, double y) const {
    const double a = degrees(std::atan2(y - center.y, x - center.x));
    if (geom::angle_in_arc(a, start, end)) return std::fabs(geom::dist(center, {x, y}) - radius);
    return std::min(geom::dist(point_at_angle(start), {x, y}), geom::dist(point_at_angle(end), {x, y}));
}

std::vector<SnapRef> Arc::snap_refs() const {
    const double sweep = geom::arc_sweep(start, end);
    std::vector<SnapRef> out = {{SnapKind::End, point_at_angle(start), "s"},
                                {SnapKind::End, point_at_angle(end), "e"},
                                {SnapKind::Mid, point_at_angle(start + sweep / 2.0), "mid"},
                                {SnapKind::Cen, center, "c"}};
    static constexpr std::pair<int, const char*> quads[] = {{0, "q0"}, {90, "q90"}, {180, "q180"}, {270, "q270"}};
    for (const auto& [q, name] : quads)
        if (geom::angle_in_arc(q, start, end)) out.push_back({SnapKind::Qua, point_at_angle(q), name});
    return out;
}

std::optional<Pt> Arc::ref_point(std::string_view name) const {
    if (name.size() > 1 && name[0] == 'q') {
        if (auto deg = num::parse_finite(name.substr(1))) return point_at_angle(*deg);
    }
    return Entity::ref_point(name);
}

std::optional<RefCircle> Arc::ref_circle(std::string_view name) const {
    if (name == "circle") return RefCircle{center, radius};
    return std::nullopt;
}

void Arc::_translate(double dx, double dy) { center = {center.x + dx, center.y + dy}; }

std::vector<Grip> Arc::grips() const {
    return {{"c", center}, {"r", point_at_angle(start + geom::arc_sweep(start, end) / 2.0)}};
}

void Arc::_move_grip(std::string_view key, Pt p) {
    if (key == "c") center = p;
    else if (key == "r") radius = std::max(geom::dist(center, p), 1e-6);
}

std::vector<PropRow> Arc::describe() const {
    const double sweep = geom::arc_sweep(start, end);
    return {{"Promień", "R" + prop_number(radius)},
            {"Kąt łuku", prop_number(sweep) + "°"},
            {"Długość", prop_number(sweep * kDeg * radius)}};
}

// --- factory ----------------------------------------------------------------

namespace {
template <class C>
constexpr EntityClass entity_class() {
    return {C::CLASS_NAME, [] { return EntityPtr(make<C>()); }};
}

// The registry: a new entity class gets one row here (and its CLASS_NAME and FIELDS).
constexpr std::array ENTITY_CLASSES{
    entity_class<Line>(),    entity_class<PointEnt>(), entity_class<Circle>(),    entity_class<Arc>(),
    entity_class<Ellipse>(), entity_class<Polyline>(), entity_class<Text>(),      entity_class<LaserText>(),
    entity_class<Dimension>(), entity_class<Hatch>(),
};
}  // namespace

std::span<const EntityClass> entity_classes() { return ENTITY_CLASSES; }

EntityPtr make_entity(std::string_view class_name) {
    for (const EntityClass& c : ENTITY_CLASSES)
        if (c.name == class_name) return c.make();
    return nullptr;
}

}  // namespace vm
