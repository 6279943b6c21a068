// The hatch entity: a region of closed loops with its pattern, and its state.
#include <cmath>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/hatch.h"
#include "core/model/state_json.h"

namespace vm {

namespace {

using Json = nlohmann::ordered_json;

// A loop point: a list of at least two numbers (further coordinates, such as
// a z from a foreign writer, are dropped), or a {"__t": [...]} tuple of them.
Pt to_loop_point(const Json& v) {
    const Json* arr = &v;
    if (v.is_object()) {
        // The tuple form must hold "__t" and nothing else: {"__t": [3, 4]} gives (3, 4), while a
        // second key beside it is refused.
        if (v.size() != 1 || !v.contains("__t")) throw StateFormatError{"loops"};
        arr = &v["__t"];
    }
    if (!arr->is_array() || arr->size() < 2) throw StateFormatError{"loops"};
    // Runs to_double over every coordinate, also those past the second whose values are dropped,
    // so a point is checked whole.
    for (const Json& c : *arr) sj::to_double(c, "loops");
    return {sj::to_double((*arr)[0], "loops"), sj::to_double((*arr)[1], "loops")};
}

// An empty loop stays as an empty path, so the number of loops survives a round trip through
// loops_json().
Paths to_loops(const Json& v, const char* key) {
    if (!v.is_array()) throw StateFormatError{key};
    Paths out;
    out.reserve(v.size());
    for (const Json& loop : v) {
        if (!loop.is_array()) throw StateFormatError{key};
        Path p;
        p.reserve(loop.size());
        for (const Json& q : loop) p.push_back(to_loop_point(q));
        out.push_back(std::move(p));
    }
    return out;
}

// Writes each point as a plain [x, y] list, one of the two forms to_loop_point() reads.
Json loops_json(const Paths& loops) {
    Json a = Json::array();
    for (const Path& loop : loops) {
        Json l = Json::array();
        for (const Pt& p : loop) l.push_back(Json::array({p.x, p.y}));
        a.push_back(std::move(l));
    }
    return a;
}

// A pattern definition: a list of families [angle, base, offset, dashes],
// the base point and the offset as tuples.
Json pattern_json(const hatch::Pattern& p) {
    Json a = Json::array();
    for (const hatch::LineFamily& f : p) {
        Json dashes = Json::array();
        for (double d : f.dashes) dashes.push_back(d);
        a.push_back(Json::array({f.angle, sj::pt(f.base), sj::pt(f.offset), std::move(dashes)}));
    }
    return a;
}

std::optional<hatch::Pattern> to_pattern(const Json& v, const char* key) {
    // Null means no definition at all; an empty list is a definition with no line families.
    if (v.is_null()) return std::nullopt;
    if (!v.is_array()) throw StateFormatError{key};
    hatch::Pattern out;
    out.reserve(v.size());
    for (const Json& f : v) {
        // The size test must come before f[3], since indexing a const list past its end is
        // undefined.
        if (!f.is_array() || f.size() != 4 || !f[3].is_array()) throw StateFormatError{key};
        hatch::LineFamily lf;
        lf.angle = sj::to_double(f[0], key);
        lf.base = sj::to_pt(f[1], key);
        lf.offset = sj::to_pt(f[2], key);
        lf.dashes.reserve(f[3].size());
        for (const Json& d : f[3]) lf.dashes.push_back(sj::to_double(d, key));
        out.push_back(std::move(lf));
    }
    return out;
}

}  // namespace

// Computed from loops on first use and kept. The reference points into the cache, so don't hold it
// across _drop_caches().
const Paths& Hatch::rings() const {
    if (!rings_) rings_ = std::make_shared<const Paths>(hatch::rings_of(loops));
    return *rings_;
}

std::optional<Box> Hatch::_own_bbox() const {
    // The box comes from the rings, not from the (always empty) paths.
    if (!box_) box_ = geom::bbox_of_paths(rings());
    return box_;
}

double Hatch::area() const {
    if (!area_) area_ = hatch::region_area(rings());
    return *area_;
}

const std::vector<hatch::Segment>& Hatch::hatch_lines() const {
    if (!lines_) {
        // Takes the loops, not rings(), because the generator derives the rings itself.
        hatch::HatchLines r = hatch::hatch_lines(loops, pattern, scale, angle, base);
        // Only these two outcomes settle the flag; a failed run leaves it as it was. The segments
        // are cached in every case, so a failure is not retried until the caches are dropped.
        if (r.outcome == hatch::LinesOutcome::done) too_dense_ = false;
        else if (r.outcome == hatch::LinesOutcome::too_dense) too_dense_ = true;
        lines_ = std::make_shared<const std::vector<hatch::Segment>>(std::move(r.segments));
    }
    return *lines_;
}

bool Hatch::is_too_dense() const {
    // Called for its side effect: too_dense_ is only meaningful once the lines have been
    // generated.
    hatch_lines();
    return too_dense_;
}

void Hatch::transform_points(const std::function<Pt(Pt)>& fn) {
    for (Path& loop : loops)
        for (Pt& p : loop) p = fn(p);
    // Rings, box, area and lines all derive from the points just changed.
    invalidate();
}

std::string Hatch::label() const { return is_solid() ? "wypełnienie" : "kreskowanie " + pattern; }

double Hatch::distance(double x, double y) const { return hatch::region_distance(rings(), {x, y}); }

std::vector<Grip> Hatch::grips() const {
    // No grip without a ring: a hatch of degenerate loops has no box to centre on.
    if (rings().empty()) return {};
    const Box b = bbox();
    // The one grip sits at the middle of the box: x from 0 to 10 and y from 0 to 4 puts it at (5,
    // 2).
    return {{"c", {(b.xmin + b.xmax) / 2.0, (b.ymin + b.ymax) / 2.0}}};
}

void Hatch::_move_grip(std::string_view key, Pt p) {
    if (key != "c" || rings().empty()) return;
    const Box b = bbox();
    // Moves by the difference between the target and the present centre: from (5, 2) to (8, 2)
    // shifts every point by (3, 0).
    _translate(p.x - (b.xmin + b.xmax) / 2.0, p.y - (b.ymin + b.ymax) / 2.0);
}

std::vector<PropRow> Hatch::describe() const {
    std::vector<PropRow> rows = {{"Wzór", hatch::pattern_label(pattern)}};
    if (!is_solid()) {
        rows.push_back({"Skala", prop_number(scale)});
        rows.push_back({"Kąt", prop_number(angle) + "°"});
    }
    rows.push_back({"Pole", prop_number(area())});
    // Counts the stored loops, not the rings, so a degenerate loop is included.
    rows.push_back({"Pętle", num::int_text(static_cast<long long>(loops.size()))});
    return rows;
}

// Changes the points only; unlike transform_points() it does not call invalidate().
void Hatch::_translate(double dx, double dy) {
    for (Path& loop : loops)
        for (Pt& p : loop) p = {p.x + dx, p.y + dy};
}

// The lines also depend on pattern, scale, angle and base, so a change to those makes them stale
// too. too_dense_ is not reset here; hatch_lines() updates it when it next runs.
void Hatch::_drop_caches() {
    rings_.reset();
    box_.reset();
    area_.reset();
    lines_.reset();
}

void LoopsCodec::put(Json& st, const char* key, const Paths& v) { st[key] = loops_json(v); }

void LoopsCodec::get(const Json& st, const char* key, Paths& out) { sj::read_if(st, key, out, to_loops); }

void PatternCodec::put(Json& st, const char* key, const std::optional<hatch::Pattern>& v) {
    // A missing definition is written as null rather than left out, and to_pattern() turns it back
    // into nothing.
    st[key] = v ? pattern_json(*v) : Json(nullptr);
}

void PatternCodec::get(const Json& st, const char* key, std::optional<hatch::Pattern>& out) {
    sj::read_if(st, key, out, to_pattern);
}

}  // namespace vm
