// The DXF reader's type mapping: which model entities each DXF type
// becomes, with its object coordinate system turned into plain geometry,
// hatches with their own pattern definitions, and the font of a text.
#include <cmath>
#include <numbers>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/hatch.h"
#include "fileio/dxf/flatten.h"
#include "fileio/dxf/fontdata.h"
#include "fileio/dxf/hatchpath.h"
#include "fileio/dxf/plaintext.h"
#include "fileio/dxf_reader_impl.h"

namespace vm::dxf_reader::detail {

namespace {

using dxf::EntityType;

// Whether a text holds nothing but white space.
bool blank(std::string_view s) { return dimstyle::trim(s).empty(); }

}  // namespace

// Turns one entity into none, one or many model entities under the attributes already resolved in
// `a`. References and drawn dimensions go on to the explode methods with `ve` and the depth; a
// type without a case is counted under its own name.
void Reader::map(const dxf::Entity& e, const dxf::VirtualEntity* ve, const Attrs& a, int depth) {
    switch (e.kind) {
    case EntityType::Line: {
        const auto* l = e.as<dxf::LineData>();
        add(pool.make<Line>(to_pt(l->start), to_pt(l->end)), a);
        return;
    }
    case EntityType::Point: {
        // Points on DEFPOINTS are the helper points of dimensions, not part of the drawing, and
        // are counted apart.
        if (dxf::iequals(a.layer, "DEFPOINTS")) {
            skip(reason::DEFPOINTS);
            return;
        }
        add(pool.make<PointEnt>(to_pt(e.as<dxf::PointData>()->location)), a);
        return;
    }
    case EntityType::Circle:
    case EntityType::Arc: {
        const auto* c = e.as<dxf::CircleData>();
        const OcsKind k = dxf::ocs_kind(c->extrusion);
        // Seen from above, a tilted circle is no circle any more, so it becomes a polyline.
        if (k == OcsKind::Other) {
            if (auto pl = flatten_to_polyline(e)) add(pl, a);
            return;
        }
        // With the extrusion (0, 0, -1) the plane's x axis points along the world's -x, so x
        // changes sign and y stays.
        const double s = k == OcsKind::Mirror ? -1.0 : 1.0;
        const Pt centre{s * c->center.x, c->center.y};
        if (e.kind == EntityType::Circle) {
            add(pool.make<Circle>(centre, c->radius), a);
        } else if (k == OcsKind::Normal) {
            add(pool.make<Arc>(centre, c->radius, c->start_angle, c->end_angle), a);
        } else {
            // Mirroring turns an angle t into 180 - t and reverses the sense, so start and end
            // also change places to keep the arc counterclockwise: 0 to 90 becomes 90 to 180.
            add(pool.make<Arc>(centre, c->radius, num::fmod_floor(180.0 - c->end_angle, 360.0),
                          num::fmod_floor(180.0 - c->start_angle, 360.0)),
                a);
        }
        return;
    }
    case EntityType::LwPolyline: map_lwpolyline(e, a); return;
    case EntityType::Polyline: map_polyline(e, a); return;
    case EntityType::Ellipse: map_ellipse(e, a); return;
    case EntityType::Spline: {
        std::shared_ptr<Polyline> pl;
        try {
            pl = flatten_to_polyline(e);
        } catch (const dxf::DxfError&) {
            // Counted here under a name of its own, so a spline that cannot be flattened costs
            // only itself.
            skip("SPLINE (błąd)");
            return;
        }
        if (pl) add(pl, a);
        return;
    }
    case EntityType::Hatch:
    case EntityType::MPolygon: map_hatch(e, a); return;
    case EntityType::Solid:
    case EntityType::Trace:
    case EntityType::Face3d: map_solid(e, a); return;
    case EntityType::Text:
    case EntityType::Attrib: map_text(e, a); return;
    case EntityType::MText: map_mtext(e, a); return;
    case EntityType::Insert: explode_insert(e, ve, a, depth); return;
    case EntityType::Dimension: {
        std::shared_ptr<Dimension> d;
        // Bad content in the dimension's data must not lose it: its drawn block may still be
        // readable.
        on_bad_content([&] { d = parse_dimension(e, a); },
                       [&] { d = nullptr; });  // read as its drawn parts instead
        if (d) {
            add(d, a);
            return;
        }
        explode_parts(e, ve, a, depth);
        return;
    }
    case EntityType::ArcDimension:
    case EntityType::Leader:
    case EntityType::MultiLeader:
    case EntityType::Tolerance: explode_parts(e, ve, a, depth); return;
    default: skip(e.type); return;
    }
}

void Reader::add_polyline(const dxf::Entity& e, std::shared_ptr<Polyline> pl, const Attrs& a) {
    // Parked contours take their attributes now; they are added later.
    pl->layer = a.layer;
    pl->color = a.color;
    pl->linetype = a.linetype;
    // Must come before parking: finish_ltext adds these contours later and relies on their numbers
    // having been checked.
    check_numbers(*pl);
    // True means the contour now belongs to a laser text group; adding it here as well would draw
    // it twice.
    if (ltext_part(e, pl)) return;
    add(pl, a);
}

void Reader::map_lwpolyline(const dxf::Entity& e, const Attrs& a) {
    const auto* lw = e.as<dxf::LwPolylineData>();
    // One vertex draws nothing, so it is left out without a count.
    if (lw->vertices.size() < 2) return;
    auto pl = pool.make<Polyline>();
    pl->closed = lw->closed();
    pl->vertices.reserve(lw->vertices.size());
    const OcsKind k = dxf::ocs_kind(lw->extrusion);
    if (k == OcsKind::Other) {
        // A tilted plane: the vertices in the world, arcs as straight segments.
        const dxf::Ocs ocs(lw->extrusion);
        for (const dxf::LwVertex& v : lw->vertices) {
            // All vertices share the one elevation of the polyline, which matters here because a
            // tilted plane turns height into a shift in x and y.
            const dxf::Vec3 w = ocs.to_wcs(dxf::Vec3{v.x, v.y, lw->elevation});
            pl->vertices.push_back({w.x, w.y, 0.0});
        }
        add(pl, a);
        return;
    }
    const double s = k == OcsKind::Mirror ? -1.0 : 1.0;
    // The bulge changes sign with x because a mirrored arc bends the other way: (10, 0) with bulge
    // 1 becomes (-10, 0) with bulge -1.
    for (const dxf::LwVertex& v : lw->vertices) pl->vertices.push_back({s * v.x, v.y, s * v.bulge});
    add_polyline(e, std::move(pl), a);
}

void Reader::map_polyline(const dxf::Entity& e, const Attrs& a) {
    const auto* p = e.as<dxf::PolylineData>();
    if (p->kind == dxf::PolylineKind::Polyface || p->kind == dxf::PolylineKind::Mesh) {
        skip(reason::MESH);
        return;
    }
    auto pl = pool.make<Polyline>();
    pl->closed = p->closed();
    pl->vertices.reserve(p->vertices.size());
    // Vertices of a 3D polyline are already in the world and have no arcs, so only the height is
    // dropped. Flag 16 marks spline control points.
    if (p->kind == dxf::PolylineKind::Polyline3d) {
        for (const dxf::PolyVertex& v : p->vertices)
            if (!(v.flags & 16)) pl->vertices.push_back({v.location.x, v.location.y, 0.0});
        // Counted after the filter, since leaving out control points may leave fewer than two
        // vertices.
        if (pl->vertices.size() >= 2) add(pl, a);
        return;
    }
    // A 2D polyline; control points of a fitted curve are not on it.
    const OcsKind k = dxf::ocs_kind(p->extrusion);
    if (k == OcsKind::Other) {
        const dxf::Ocs ocs(p->extrusion);
        for (const dxf::PolyVertex& v : p->vertices) {
            if (v.flags & 16) continue;
            // The height comes from the polyline's elevation, not from the vertex.
            const dxf::Vec3 w = ocs.to_wcs(dxf::Vec3{v.location.x, v.location.y, p->elevation.z});
            pl->vertices.push_back({w.x, w.y, 0.0});
        }
        if (pl->vertices.size() >= 2) add(pl, a);
        return;
    }
    const double s = k == OcsKind::Mirror ? -1.0 : 1.0;
    for (const dxf::PolyVertex& v : p->vertices)
        if (!(v.flags & 16)) pl->vertices.push_back({s * v.location.x, v.location.y, s * v.bulge});
    // Checked before add_polyline, so a contour without a segment is never parked in a laser text
    // group.
    if (pl->vertices.size() < 2) return;
    add_polyline(e, std::move(pl), a);
}

void Reader::map_ellipse(const dxf::Entity& e, const Attrs& a) {
    const auto* el = e.as<dxf::EllipseData>();
    if (dxf::ocs_kind(el->extrusion) == OcsKind::Other) {
        std::shared_ptr<Polyline> pl;
        try {
            pl = flatten_to_polyline(e);
        } catch (const dxf::DxfError&) {
            skip("ELLIPSE (błąd)");
            return;
        }
        if (pl) add(pl, a);
        return;
    }
    double s0 = el->start_param, s1 = el->end_param;
    // The centre and major axis of an ellipse are stored in world coordinates, so nothing is
    // mirrored in place. Only the parameter runs the other way: s0 to s1 becomes -s1 to -s0, and 0
    // to π/2 becomes -π/2 to 0.
    if (el->extrusion.z < 0.0) {
        const double t = s0;
        s0 = -s1;
        s1 = -t;
    }
    // The negated test also refuses a ratio that is NaN.
    if (!(el->ratio > 0.0) || std::hypot(el->major_axis.x, el->major_axis.y) <= 0.0)
        throw BadEntity("Elipsa o zerowej osi.");
    auto out = pool.make<Ellipse>(to_pt(el->center), to_pt(el->major_axis), el->ratio);
    // A span of 2π and a span of 0 both mean the whole ellipse. It has to be caught before the
    // wrapping below, which would turn 0 to 2π into 0 to 0.
    if (std::fabs(s1 - s0 - 2 * std::numbers::pi) < 1e-9 || std::fabs(s1 - s0) < 1e-12) {
        out->start = 0.0;
        out->end = 2 * std::numbers::pi;
    } else {
        // Wrapped into one turn, so the end may be smaller than the start: -π/2 to 0 is stored as
        // 3π/2 to 0 and runs through zero.
        out->start = num::fmod_floor(s0, 2 * std::numbers::pi);
        out->end = num::fmod_floor(s1, 2 * std::numbers::pi);
    }
    // A ratio above 1 means that the axis given as major is the shorter one.
    if (out->ratio > 1.0) out->normalize();
    add(out, a);
}

void Reader::map_solid(const dxf::Entity& e, const Attrs& a) {
    const auto* s = e.as<dxf::SolidData>();
    int order[4] = {0, 1, 2, 3};
    // `present` has one bit per corner, so 15 means all four. With a corner missing the stored
    // order is kept and the gap is skipped in the loop.
    if (s->present == 15 && e.kind != EntityType::Face3d) {
        // SOLID and TRACE store their corners crosswise.
        order[2] = 3;
        order[3] = 2;
    }
    // SOLID and TRACE lie in their own plane; a 3D face is in the world.
    const dxf::Ocs ocs(e.kind == EntityType::Face3d ? dxf::Z_AXIS : s->extrusion);
    auto pl = pool.make<Polyline>();
    pl->closed = true;
    for (int i : order) {
        if (!(s->present & (1 << i))) continue;
        const dxf::Vec3 w = ocs.to_wcs(s->corners[i]);
        // A triangle is often written with its last corner repeated. Corners 2 and 3 are
        // neighbours in either order, so the copy falls away here and three vertices remain.
        if (!pl->vertices.empty()) {
            const Vertex& prev = pl->vertices.back();
            if (std::fabs(prev.x - w.x) <= 1e-9 && std::fabs(prev.y - w.y) <= 1e-9) continue;
        }
        pl->vertices.push_back({w.x, w.y, 0.0});
    }
    // Corners that all fall on one point, as when a face is seen edge-on along its only extent,
    // leave nothing to draw.
    if (pl->vertices.size() >= 2) add(pl, a);
}

void Reader::font(Text& t, std::string_view style) {
    if (style.empty()) style = "Standard";
    // The standard style keeps the font a new text starts with, as does a style for which no font
    // data is found.
    if (dxf::iequals(style, "STANDARD")) return;
    if (const auto fd = dxf::font_data(dxf, style)) {
        t.font = std::string(fd->family);
        t.bold = fd->bold;
        t.italic = fd->italic;
    }
}

void Reader::map_text(const dxf::Entity& e, const Attrs& a) {
    const auto* td = e.as<dxf::TextData>();
    if (e.kind == EntityType::Attrib && td->invisible()) {
        skip(reason::HIDDEN_ATTRIB);
        return;
    }
    std::string text = dxf::text_plain(td->text);
    // Blank texts are dropped without a count, since nothing visible is lost.
    if (blank(text)) return;
    int h = td->halign, v = td->valign;
    if (h == 3 || h == 5) h = v = 0;  // aligned and fit: from the insertion point
    else if (h == 4) h = 1, v = 2;    // middle
    // Values outside the known range fall back to left and baseline instead of failing the text.
    if (h < 0 || h > 2) h = 0;
    if (v < 0 || v > 3) v = 0;

    // Points and direction from the text's own plane (a text in a mirrored
    // block lies in the system (0, 0, -1)).
    const dxf::TextPlacement place = dxf::text_placement(*td);
    auto t = pool.make<Text>();
    // The alignment point counts only for a text that is not left and baseline. Aligned and fit
    // texts were set to 0, 0 above, so they use the insertion point.
    t->pos = (h != 0 || v != 0) && td->has_align ? to_pt(place.align) : to_pt(place.insert);
    t->height = td->has_height ? td->height : 2.5;
    t->text = std::move(text);
    t->rotation = place.rotation;
    if (place.from_behind) {
        // Seen from behind the text reads backwards. It stays readable and
        // keeps its place: turned by half a revolution and aligned to the
        // other end, unless upright by being mirrored upside down instead.
        const double turned = num::fmod_floor(t->rotation + 180.0, 360.0);
        // A rotation of 0 gives 180 here, which would read upside down: the rotation is then kept
        // and top and bottom swap. A rotation of 180 gives 0, so the text is turned and left and
        // right swap.
        if (dimstyle::readable(turned).turned) {
            // Baseline and bottom both become top, top becomes baseline, and middle stays.
            v = v == 3 ? 0 : (v == 0 || v == 1) ? 3 : v;
        } else {
            // Rounding can bring a tiny negative angle out as exactly 360, which is stored as 0.
            t->rotation = turned >= 360.0 ? 0.0 : turned;
            h = 2 - h;
        }
    }
    t->halign = from_key<HAlign>(h).value_or(HAlign::Left);
    t->valign = from_key<VAlign>(v).value_or(VAlign::Baseline);
    font(*t, td->style);
    add(t, a);
}

void Reader::map_mtext(const dxf::Entity& e, const Attrs& a) {
    const auto* m = e.as<dxf::MTextData>();
    std::string text = dxf::mtext_plain(m->text);
    if (blank(text)) return;
    const int ap = m->attachment;
    // The position must be known to place the text at all, so unlike in map_text a wrong value
    // fails the entity.
    if (ap < 1 || ap > 9) throw BadEntity("Nieprawidłowy punkt wstawienia tekstu.");
    // The nine positions run row by row from the top left. For 6 the row is 1 and the column 2, so
    // h is 2 (right) and v is 3 - 1 = 2 (middle). Baseline (0) does not arise from this.
    const int row = (ap - 1) / 3, col = (ap - 1) % 3;
    auto t = pool.make<Text>();
    t->pos = to_pt(m->insert);
    t->height = m->has_height ? m->height : 2.5;
    t->text = std::move(text);
    t->rotation = dxf::mtext_rotation(*m);
    int h = col, v = 3 - row;
    if (dxf::Ocs(m->extrusion).uz.z < 0.0) {
        // Seen from behind: kept readable in the same place (see TEXT).
        const double turned = num::fmod_floor(t->rotation + 180.0, 360.0);
        if (dimstyle::readable(turned).turned) {
            v = 4 - v;  // top and bottom swap, middle stays
        } else {
            t->rotation = turned >= 360.0 ? 0.0 : turned;
            h = 2 - h;
        }
    }
    t->halign = from_key<HAlign>(h).value_or(HAlign::Left);
    t->valign = from_key<VAlign>(v).value_or(VAlign::Baseline);
    font(*t, m->style);
    add(t, a);
}

void Reader::map_hatch(const dxf::Entity& e, const Attrs& a) {
    const auto* hd = e.as<dxf::HatchData>();
    Paths loops;
    for (const dxf::HatchPath& p : hd->paths) {
        if (p.flags & 8) continue;  // a text box
        // Tried path by path, so one bad edge costs only its own path and the rest of the hatch is
        // still drawn.
        try {
            for (const std::vector<dxf::Vec3>& sub : dxf::hatch_path_points(*hd, p, FLATTEN_SAGITTA)) {
                Path loop;
                loop.reserve(sub.size());
                for (const dxf::Vec3& q : sub) loop.push_back({q.x, q.y});
                // The model's loops close by themselves, so a last point that repeats the first is
                // removed; the count below then sees real corners only.
                if (loop.size() >= 2 && std::fabs(loop.back().x - loop.front().x) <= 1e-9 &&
                    std::fabs(loop.back().y - loop.front().y) <= 1e-9)
                    loop.pop_back();
                if (loop.size() >= 3) loops.push_back(std::move(loop));
            }
        } catch (const dxf::DxfError&) {
            skip(reason::BAD_EDGE);
        }
    }
    // Reached also when each path failed, so a hatch may be counted under both reasons.
    if (loops.empty()) {
        skip(reason::NO_LOOP);
        return;
    }
    auto h = pool.make<Hatch>(std::move(loops));
    // A gradient is shown as a plain solid fill, and its pattern data is not read.
    if (hd->solid || hd->gradient) {
        h->pattern = std::string(hatch::SOLID);
        add(h, a);
        return;
    }
    std::string name = hatch::upper_name(dimstyle::trim(hd->pattern_name));
    if (name.empty()) name = "ANSI31";
    // A scale of 0 would divide by zero below, so it and values that are not finite count as 1.
    const double scale = hd->pattern_scale != 0.0 && std::isfinite(hd->pattern_scale) ? hd->pattern_scale : 1.0;
    const double angle = std::isfinite(hd->pattern_angle) ? hd->pattern_angle : 0.0;
    h->pattern = name;
    h->scale = scale;
    h->angle = angle;
    const hatch::Library& lib = hatch::library();
    const auto known = lib.find(name);
    if (!hd->pattern.empty()) {
        // DXF stores the lines scaled and rotated: back to scale 1, angle 0.
        hatch::Pattern written;
        written.reserve(hd->pattern.size());
        for (const dxf::PatternLine& pl : hd->pattern)
            written.push_back({pl.angle, {pl.base.x, pl.base.y}, {pl.offset.x, pl.offset.y},
                               std::vector<double>(pl.dashes.begin(), pl.dashes.end())});
        // With scale 2 and angle 45, a line written at 90 degrees with an offset length of 6
        // becomes one at 45 degrees with an offset length of 3.
        hatch::Pattern base = hatch::scale_pattern(written, 1.0 / scale, -angle);
        // The file's own lines are kept only where the library lacks the name or defines it
        // differently; otherwise the name alone is enough.
        if (known == lib.end() || !same_pattern(base, known->second)) h->base = std::move(base);
    } else if (known == lib.end() && name != hatch::SOLID) {
        // Neither the file nor the library defines the pattern, so the user is told that a
        // substitute is shown.
        warn("wzór kreskowania " + name + " bez definicji — pokazany jako ANSI31");
    }
    add(h, a);
}

// Compares line by line in the stored order, so the same lines in another order count as
// different, and the hatch then keeps its own definition.
bool same_pattern(const hatch::Pattern& a, const hatch::Pattern& b) {
    constexpr double TOL = 1e-4;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const hatch::LineFamily &x = a[i], &y = b[i];
        // Wrapped to the range from -180 to 180, so that 359.9995 and 0 differ by 0.0005 and not
        // by almost a full turn.
        const double da = num::fmod_floor(x.angle - y.angle + 180.0, 360.0) - 180.0;
        if (std::fabs(da) > 0.001) return false;
        if (std::fabs(x.base.x - y.base.x) > TOL || std::fabs(x.base.y - y.base.y) > TOL) return false;
        if (std::fabs(x.offset.x - y.offset.x) > TOL || std::fabs(x.offset.y - y.offset.y) > TOL) return false;
        if (x.dashes.size() != y.dashes.size()) return false;
        for (std::size_t k = 0; k < x.dashes.size(); ++k)
            if (std::fabs(x.dashes[k] - y.dashes[k]) > TOL) return false;
    }
    return true;
}

}  // namespace vm::dxf_reader::detail
