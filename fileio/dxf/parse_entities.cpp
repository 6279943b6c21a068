// Typed data of the simple entity types and the common entity properties.
#include <cstring>
#include <vector>

#include "fileio/dxf/parse.h"

namespace vm::dxf {

namespace {

// Turns the tags of one DXF entity record into a typed data struct plus the properties that all
// entity types share. parse_entity maps the type name to a kind, reads handle, owner and common
// properties up to the first type-specific subclass marker, then passes the remaining tags to the
// parser for that kind. The parsers here build their struct in the arena of the Ctx, hang it on
// e.data and hand leftover codes to late_common. A POLYLINE needs a second step: finish_polyline
// gathers its vertices and must run after its child VERTEX entities have been parsed.
struct TypeName {
    std::string_view name;
    EntityType type;
};

// Searched from both sides, by name and by type. Two names map to MultiLeader, so the order of
// that pair matters: the reverse lookup returns the first one, MULTILEADER, even for a record
// spelled MLEADER.
constexpr TypeName TYPE_NAMES[] = {
    {"LINE", EntityType::Line},
    {"POINT", EntityType::Point},
    {"CIRCLE", EntityType::Circle},
    {"ARC", EntityType::Arc},
    {"ELLIPSE", EntityType::Ellipse},
    {"LWPOLYLINE", EntityType::LwPolyline},
    {"POLYLINE", EntityType::Polyline},
    {"VERTEX", EntityType::Vertex},
    {"SEQEND", EntityType::SeqEnd},
    {"SPLINE", EntityType::Spline},
    {"HATCH", EntityType::Hatch},
    {"MPOLYGON", EntityType::MPolygon},
    {"SOLID", EntityType::Solid},
    {"TRACE", EntityType::Trace},
    {"3DFACE", EntityType::Face3d},
    {"TEXT", EntityType::Text},
    {"ATTRIB", EntityType::Attrib},
    {"ATTDEF", EntityType::AttDef},
    {"MTEXT", EntityType::MText},
    {"INSERT", EntityType::Insert},
    {"DIMENSION", EntityType::Dimension},
    {"ARC_DIMENSION", EntityType::ArcDimension},
    {"LEADER", EntityType::Leader},
    {"MULTILEADER", EntityType::MultiLeader},
    {"MLEADER", EntityType::MultiLeader},
    {"TOLERANCE", EntityType::Tolerance},
    {"IMAGE", EntityType::Image},
    {"RAY", EntityType::Ray},
    {"XLINE", EntityType::XLine},
    {"VIEWPORT", EntityType::Viewport},
    {"WIPEOUT", EntityType::Wipeout},
    {"MESH", EntityType::Mesh},
    {"REGION", EntityType::Region},
    {"BODY", EntityType::Body},
    {"3DSOLID", EntityType::Solid3d},
    {"SURFACE", EntityType::Surface},
    {"LIGHT", EntityType::Light},
    {"SUN", EntityType::Sun},
    {"OLE2FRAME", EntityType::Ole2Frame},
};

}  // namespace

// Linear search for an exact, case-sensitive name. Lengths are compared before memcmp, so it
// cannot read past the shorter name, and "ARC" does not match the row "ARC_DIMENSION".
EntityType entity_type(std::string_view name) {
    // The common types first: LINE, ARC, CIRCLE, LWPOLYLINE, VERTEX lead the list.
    for (const auto& n : TYPE_NAMES)
        if (n.name.size() == name.size() && std::memcmp(n.name.data(), name.data(), name.size()) == 0) return n.type;
    // An unlisted name is not an error: parse_entity then takes its default branch and keeps just
    // the common properties.
    return EntityType::Unknown;
}

// Reverse of entity_type. The returned view points at a string literal, so it stays valid for the
// whole run of the program.
std::string_view entity_type_name(EntityType t) {
    for (const auto& n : TYPE_NAMES)
        if (n.type == t) return n.name;
    // A type without a row in the table, such as Unknown, gives an empty view.
    return {};
}

namespace detail {
namespace {

// Point members by group code: code 10 + k sets x of point k, 20 + k y, 30 + k z.
inline bool set_xyz(Vec3& p, int code, int base, double v) {
    // With base 11, code 31 equals base + 20 and sets z. The same arithmetic serves high bases:
    // with base 212, code 222 sets y.
    if (code == base) p.x = v;
    else if (code == base + 10) p.y = v;
    else if (code == base + 20) p.z = v;
    else return false;
    // The result tells whether the code belonged to this point. Callers whose case labels already
    // admit just the three codes ignore it.
    return true;
}

// Sets one component per tag, so a component without a tag keeps the value the struct was created
// with. Other codes leave p alone.
inline void set_extrusion(Vec3& p, const Tag& t) {
    if (t.code == 210) p.x = t.num.f;
    else if (t.code == 220) p.y = t.num.f;
    else if (t.code == 230) p.z = t.num.f;
}

inline bool is_extrusion(int code) { return code == 210 || code == 220 || code == 230; }

// Used to size arrays before they are filled. The fill loop must run over the same tags, because
// its index is bounded only by this count.
std::size_t count_code(Tags tags, int code) {
    std::size_t n = 0;
    // The comparison adds 1 or 0: codes 10, 20, 10, 20 counted for 10 give 2.
    for (const Tag& t : tags) n += t.code == code;
    return n;
}

// Tags after the common part: from the first subclass marker other than
// AcDbEntity on; all tags when the record has no such marker (R12).
Tags typed_part(const Entity& e, std::size_t from) {
    // An index equal to the body size means that no marker was found. For a body of 12 tags, from
    // = 5 gives the last 7, starting with the marker itself, while from = 12 gives all 12.
    Tags b = e.body();
    return from < b.size() ? b.subspan(from) : b;
}

// Shows the pattern of the simple parsers: create the struct in the arena, overwrite its defaults
// tag by tag, then attach it. A repeated code overwrites the earlier value.
void parse_line(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<LineData>();
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: d->start.x = t.num.f; break;
        case 20: d->start.y = t.num.f; break;
        case 30: d->start.z = t.num.f; break;
        case 11: d->end.x = t.num.f; break;
        case 21: d->end.y = t.num.f; break;
        case 31: d->end.z = t.num.f; break;
        case 39: d->thickness = t.num.f; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        // Common properties may also stand after the type's marker, so codes unknown to the type
        // are still offered to late_common.
        default: late_common(e, t);
        }
    }
    // e.data is a plain pointer to arena memory, so the entity must not outlive the arena and
    // nobody deletes the struct.
    e.data = d;
}

// Takes the three location codes through set_xyz; code 50 goes to the angle exactly as the file
// gives it, with no conversion.
void parse_point(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<PointData>();
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: case 20: case 30: set_xyz(d->location, t.code, 10, t.num.f); break;
        case 39: d->thickness = t.num.f; break;
        case 50: d->angle = t.num.f; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        default: late_common(e, t);
        }
    }
    e.data = d;
}

// Shared by CIRCLE and ARC, which differ only in how the angles are treated before and after the
// loop.
void parse_circle(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<CircleData>();
    // An arc without a code 51 ends at 0 instead of at the struct's default. This must come before
    // the loop so that a real 51 can replace it.
    if (e.kind == EntityType::Arc) d->end_angle = 0.0;
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: d->center.x = t.num.f; break;
        case 20: d->center.y = t.num.f; break;
        case 30: d->center.z = t.num.f; break;
        case 40: d->radius = t.num.f; break;
        case 50: d->start_angle = t.num.f; break;
        case 51: d->end_angle = t.num.f; break;
        case 39: d->thickness = t.num.f; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        default: late_common(e, t);
        }
    }
    // A circle is always the full turn from 0 to 360, whatever codes 50 and 51 said. This has to
    // follow the loop to override them.
    if (e.kind == EntityType::Circle) {
        d->start_angle = 0.0;
        d->end_angle = 360.0;
    }
    e.data = d;
}

// Codes 41 and 42 are stored as curve parameters, unlike the start and end angles that
// parse_circle takes from 50 and 51.
void parse_ellipse(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<EllipseData>();
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: case 20: case 30: set_xyz(d->center, t.code, 10, t.num.f); break;
        case 11: case 21: case 31: set_xyz(d->major_axis, t.code, 11, t.num.f); break;
        case 40: d->ratio = t.num.f; break;
        case 41: d->start_param = t.num.f; break;
        case 42: d->end_param = t.num.f; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        default: late_common(e, t);
        }
    }
    e.data = d;
}

// Vertices are a flat run of tags in which each code 10 opens a new vertex and the codes after it
// refine that vertex. For 10, 20, 42, 10, 20 the bulge belongs to the first of two vertices.
void parse_lwpolyline(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<LwPolylineData>();
    auto verts = c.arena.array<LwVertex>(count_code(tags, 10));
    // Signed, because -1 means that no vertex has been opened yet.
    std::ptrdiff_t k = -1;
    for (const Tag& t : tags) {
        switch (t.code) {
        // Cannot run past the array, which has exactly one slot for each code 10 in these tags.
        case 10: verts[static_cast<std::size_t>(++k)].x = t.num.f; break;
        // A y, width or bulge that comes before the first code 10 has no vertex to go to and is
        // dropped.
        case 20: if (k >= 0) verts[static_cast<std::size_t>(k)].y = t.num.f; break;
        case 40: if (k >= 0) verts[static_cast<std::size_t>(k)].start_width = t.num.f; break;
        case 41: if (k >= 0) verts[static_cast<std::size_t>(k)].end_width = t.num.f; break;
        case 42: if (k >= 0) verts[static_cast<std::size_t>(k)].bulge = t.num.f; break;
        case 43: d->const_width = t.num.f; break;
        case 38: d->elevation = t.num.f; break;
        case 39: d->thickness = t.num.f; break;
        case 70: d->flags = static_cast<int>(t.num.i); break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        // Dropped on purpose so that they do not reach late_common. The vertex count comes from
        // count_code, not from a number stated in the file.
        case 90: case 91: case 30: break;
        default: late_common(e, t);
        }
    }
    d->vertices = verts;
    e.data = d;
}

// Reads only the header of the polyline. The vertices are separate VERTEX records, which
// finish_polyline adds to this struct later.
void parse_polyline(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<PolylineData>();
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: case 20: case 30: set_xyz(d->elevation, t.code, 10, t.num.f); break;
        case 39: d->thickness = t.num.f; break;
        case 70: d->flags = static_cast<int>(t.num.i); break;
        case 40: d->default_start_width = t.num.f; break;
        case 41: d->default_end_width = t.num.f; break;
        case 71: d->m_count = static_cast<int>(t.num.i); break;
        case 72: d->n_count = static_cast<int>(t.num.i); break;
        case 73: d->m_density = static_cast<int>(t.num.i); break;
        case 74: d->n_density = static_cast<int>(t.num.i); break;
        case 75: d->smooth_type = static_cast<int>(t.num.i); break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        case 66: break;
        default: late_common(e, t);
        }
    }
    // The bits are tested in order of priority, so flags 80 (64 + 16) gives Polyface and not Mesh.
    // With none of the three bits set, as for flags 1, kind keeps its default.
    if (d->flags & 64) d->kind = PolylineKind::Polyface;
    else if (d->flags & 16) d->kind = PolylineKind::Mesh;
    else if (d->flags & 8) d->kind = PolylineKind::Polyline3d;
    e.data = d;
}

// Builds one PolyVertex for a VERTEX record. finish_polyline later copies it by value into the
// array of its parent.
void parse_vertex(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<PolyVertex>();
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: case 20: case 30: set_xyz(d->location, t.code, 10, t.num.f); break;
        case 40: d->start_width = t.num.f; break;
        case 41: d->end_width = t.num.f; break;
        case 42: d->bulge = t.num.f; break;
        case 50: d->tangent = t.num.f; break;
        case 70: d->flags = static_cast<int>(t.num.i); break;
        // Codes 71 to 74 map to index[0] to index[3], so 73 fills index[2]. The array needs at
        // least four elements.
        case 71: case 72: case 73: case 74: d->index[t.code - 71] = static_cast<int>(t.num.i); break;
        case 91: break;
        default: late_common(e, t);
        }
    }
    e.data = d;
}

// Four lists of independent length share one tag run. They are sized by counting their leading
// codes first and filled in a second pass.
void parse_spline(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<SplineData>();
    auto knots = c.arena.array<double>(count_code(tags, 40));
    auto weights = c.arena.array<double>(count_code(tags, 41));
    auto ctrl = c.arena.array<Vec3>(count_code(tags, 10));
    auto fit = c.arena.array<Vec3>(count_code(tags, 11));
    // Knots and weights are single values and need just a next-slot counter. Points spread over
    // three tags, so nc and nf hold the index of the point being filled and start at -1.
    std::size_t nk = 0, nw = 0;
    std::ptrdiff_t nc = -1, nf = -1;
    for (const Tag& t : tags) {
        switch (t.code) {
        case 70: d->flags = static_cast<int>(t.num.i); break;
        case 71: d->degree = static_cast<int>(t.num.i); break;
        // Each code 40 adds one knot in file order; the values are neither sorted nor checked
        // against the degree.
        case 40: knots[nk++] = t.num.f; break;
        case 41: weights[nw++] = t.num.f; break;
        case 10: ctrl[static_cast<std::size_t>(++nc)].x = t.num.f; break;
        case 20: if (nc >= 0) ctrl[static_cast<std::size_t>(nc)].y = t.num.f; break;
        case 30: if (nc >= 0) ctrl[static_cast<std::size_t>(nc)].z = t.num.f; break;
        case 11: fit[static_cast<std::size_t>(++nf)].x = t.num.f; break;
        case 21: if (nf >= 0) fit[static_cast<std::size_t>(nf)].y = t.num.f; break;
        case 31: if (nf >= 0) fit[static_cast<std::size_t>(nf)].z = t.num.f; break;
        // One of the three codes is enough to mark the tangent as given, which tells an explicit
        // zero vector from an absent one.
        case 12: case 22: case 32: d->has_start_tangent = true; set_xyz(d->start_tangent, t.code, 12, t.num.f); break;
        case 13: case 23: case 33: d->has_end_tangent = true; set_xyz(d->end_tangent, t.code, 13, t.num.f); break;
        case 42: d->knot_tolerance = t.num.f; break;
        case 43: d->control_tolerance = t.num.f; break;
        case 44: d->fit_tolerance = t.num.f; break;
        case 210: case 220: case 230: set_extrusion(d->normal, t); break;
        // Skipped, since the list sizes come from the tags counted above.
        case 72: case 73: case 74: break;
        default: late_common(e, t);
        }
    }
    d->knots = knots;
    d->weights = weights;
    d->control_points = ctrl;
    d->fit_points = fit;
    e.data = d;
}

// Shared by SOLID, TRACE and 3DFACE. The last digit of the code picks the corner and the tens
// digit the coordinate.
void parse_solid(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<SolidData>();
    for (const Tag& t : tags) {
        const int code = t.code;
        // Admits 10 to 13, 20 to 23 and 30 to 33. Code 39 is above the range and still reaches the
        // switch as thickness.
        if (code >= 10 && code <= 33 && code % 10 <= 3) {
            const int k = code % 10;
            set_xyz(d->corners[k], code, 10 + k, t.num.f);
            // One bit per corner: code 22 sets the y of corner 2 and bit value 4. Corners 0 to 2
            // alone give 7, all four give 15, so a reader can tell a missing corner from one at
            // the origin.
            d->present |= 1 << k;
            continue;
        }
        switch (code) {
        case 70: d->invisible_edges = static_cast<int>(t.num.i); break;
        case 39: d->thickness = t.num.f; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        default: late_common(e, t);
        }
    }
    e.data = d;
}

// Shared by TEXT, ATTRIB and ATTDEF, which give some codes different meanings; attr selects the
// attribute reading.
void parse_text(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<TextData>();
    // Holds when the record has no code 7.
    d->style = "Standard";
    const bool attr = e.kind != EntityType::Text;
    for (const Tag& t : tags) {
        // An embedded MTEXT of an attribute follows 101; its codes mean other things.
        if (t.code == 101) break;
        switch (t.code) {
        case 1: d->text = t.str(); break;
        case 7: d->style = t.str(); break;
        case 2: if (attr) d->tag = t.str(); break;
        case 3: if (attr) d->prompt = t.str(); break;
        case 10: case 20: case 30: set_xyz(d->insert, t.code, 10, t.num.f); break;
        // has_align separates a given alignment point from the default one, which could otherwise
        // look like a point at the origin.
        case 11: case 21: case 31: set_xyz(d->align, t.code, 11, t.num.f); d->has_align = true; break;
        case 40: d->height = t.num.f; d->has_height = true; break;
        case 41: d->width = t.num.f; break;
        case 50: d->rotation = t.num.f; break;
        case 51: d->oblique = t.num.f; break;
        case 71: d->generation = static_cast<int>(t.num.i); break;
        case 72: d->halign = static_cast<int>(t.num.i); break;
        // Vertical alignment is code 73 in a TEXT but 74 in an attribute, where 73 is the field
        // length. Reading 73 without the test would mix up the two.
        case 73:
            if (attr) d->field_length = static_cast<int>(t.num.i);
            else d->valign = static_cast<int>(t.num.i);
            break;
        case 74: if (attr) d->valign = static_cast<int>(t.num.i); break;
        case 70: if (attr) d->attr_flags = static_cast<int>(t.num.i); break;
        case 39: d->thickness = t.num.f; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        default: late_common(e, t);
        }
    }
    e.data = d;
}

// Works in two passes: the first stores the properties and measures the text chunks, the second
// joins the chunks in a buffer of the right size.
void parse_mtext(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<MTextData>();
    d->style = "Standard";
    std::size_t chunks = 0, bytes = 0;
    // Points to the last chunk seen, so it is meaningful as the sole chunk only when chunks is 1.
    const Tag* only = nullptr;
    bool columns = false;
    for (const Tag& t : tags) {
        // The joining pass stops at the same code; both must agree, or the measured bytes would
        // not match the copied ones.
        if (t.code == 101) break;
        switch (t.code) {
        // Codes 1 and 3 both carry text and are joined in file order, with nothing put between
        // them.
        case 1: case 3: ++chunks; bytes += t.size; only = &t; break;
        case 7: d->style = t.str(); break;
        case 10: case 20: case 30: set_xyz(d->insert, t.code, 10, t.num.f); break;
        case 11: case 21: case 31: set_xyz(d->direction, t.code, 11, t.num.f); d->has_direction = true; break;
        case 40: d->height = t.num.f; d->has_height = true; break;
        case 41: d->width = t.num.f; break;
        case 46: d->defined_height = t.num.f; break;
        // After code 75 has announced columns, a 50 belongs to the column data and must not
        // replace the rotation.
        case 50: if (!columns) d->rotation = t.num.f; break;
        case 71: d->attachment = static_cast<int>(t.num.i); break;
        case 72: d->flow = static_cast<int>(t.num.i); break;
        case 73: d->line_spacing_style = static_cast<int>(t.num.i); break;
        case 44: d->line_spacing = t.num.f; break;
        case 90: d->bg_flags = static_cast<int>(t.num.i); break;
        case 45: d->bg_scale = t.num.f; break;
        case 63: d->bg_color = static_cast<int>(t.num.i); break;
        case 75: d->column_type = static_cast<int>(t.num.i); columns = true; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        // Once column data has begun, unknown codes are no longer offered to late_common either.
        default: if (!columns) late_common(e, t);
        }
    }
    // A single chunk is taken straight from its tag and needs no buffer. With no chunk at all,
    // text keeps its default.
    if (chunks == 1) {
        d->text = only->str();
    } else if (chunks > 1) {
        std::size_t keep = bytes;
        // The limit is in bytes. Longer joined text is cut to it and the cut is reported to the
        // audit as a repair; parsing goes on.
        if (keep > c.limits.max_text_bytes) {
            keep = c.limits.max_text_bytes;
            c.audit.repair("MTEXT: zbyt długi tekst (obcięty)");
        }
        char* out = c.arena.bytes(keep);
        std::size_t at = 0;
        for (const Tag& t : tags) {
            if (t.code == 101) break;
            if (t.code != 1 && t.code != 3) continue;
            // Takes what still fits. With a limit of 300 and chunks of 250, 250 and 40 bytes, the
            // copies are 250 and 50, and then the loop ends. at never exceeds keep, so the
            // subtraction cannot wrap around.
            const std::size_t n = std::min<std::size_t>(t.size, keep - at);
            std::memcpy(out + at, t.data, n);
            at += n;
            if (at == keep) break;
        }
        d->text = std::string_view(out, at);
    }
    e.data = d;
}

// Reads the block reference alone; attribs_follow merely records that ATTRIB records are announced
// after it.
void parse_insert(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<InsertData>();
    for (const Tag& t : tags) {
        switch (t.code) {
        case 2: d->name = t.str(); break;
        case 10: case 20: case 30: set_xyz(d->insert, t.code, 10, t.num.f); break;
        case 41: d->scale.x = t.num.f; break;
        case 42: d->scale.y = t.num.f; break;
        case 43: d->scale.z = t.num.f; break;
        case 50: d->rotation = t.num.f; break;
        case 70: d->columns = static_cast<int>(t.num.i); break;
        case 71: d->rows = static_cast<int>(t.num.i); break;
        case 44: d->column_spacing = t.num.f; break;
        case 45: d->row_spacing = t.num.f; break;
        case 66: d->attribs_follow = t.num.i != 0; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        default: late_common(e, t);
        }
    }
    // An absent grid or a count of 0 or less becomes 1, so code that loops over columns and rows
    // places the block at least once.
    if (d->columns < 1) d->columns = 1;
    if (d->rows < 1) d->rows = 1;
    e.data = d;
}

// Shared by DIMENSION and ARC_DIMENSION. Several codes change meaning inside the AcDbArcDimension
// part, so the parser follows the subclass markers while it reads.
void parse_dimension(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<DimensionData>();
    d->style = "Standard";
    bool arc = false;
    for (const Tag& t : tags) {
        const int code = t.code;
        if (code == 100) {
            // Set anew at each marker: the arc meaning starts at its own marker and ends at the
            // next different one.
            arc = t.str() == "AcDbArcDimension";
            continue;
        }
        // Point codes: the last digit picks the point and the tens digit the coordinate. Code 24
        // has k = 4, so it sets the y of defpoint3 and bit 16 in present.
        if (code >= 10 && code <= 36 && code % 10 <= 6) {
            const int k = code % 10;
            Vec3* p = nullptr;
            // Inside the arc part, 16, 26 and 36 are a leader point rather than defpoint5, and
            // present is left unchanged.
            if (arc && (k == 6 || k == 7)) p = k == 6 ? &d->leader1 : &d->leader2;
            else {
                // The order of this table is the mapping from last digit to member: 0 is defpoint,
                // 1 text_mid, 2 insert and so on. Reordering it would move points silently.
                Vec3* pts[] = {&d->defpoint, &d->text_mid, &d->insert, &d->defpoint2, &d->defpoint3, &d->defpoint4, &d->defpoint5};
                p = pts[k];
                d->present |= 1 << k;
            }
            set_xyz(*p, code, 10 + k, t.num.f);
            continue;
        }
        if (arc && (code == 17 || code == 27 || code == 37)) {
            set_xyz(d->leader2, code, 17, t.num.f);
            continue;
        }
        switch (code) {
        case 2: d->block = t.str(); break;
        case 3: d->style = t.str(); break;
        case 1: d->text = t.str(); break;
        // The flags of the general part come before the arc marker, so a 70 after it sets partial
        // without disturbing them.
        case 70: if (arc) d->partial = t.num.i != 0; else d->flags = static_cast<int>(t.num.i); break;
        case 71: if (arc) d->has_leader = t.num.i != 0; else d->attachment = static_cast<int>(t.num.i); break;
        case 72: d->line_spacing_style = static_cast<int>(t.num.i); break;
        case 40: if (arc) d->arc_start = t.num.f; else d->leader_length = t.num.f; break;
        case 41: if (arc) d->arc_end = t.num.f; else d->line_spacing = t.num.f; break;
        // has_measurement lets a reader tell a stored measurement of 0 from one that was not
        // given.
        case 42: d->measurement = t.num.f; d->has_measurement = true; break;
        case 50: d->angle = t.num.f; break;
        case 51: d->horizontal_direction = t.num.f; break;
        case 52: d->oblique = t.num.f; break;
        case 53: d->text_rotation = t.num.f; break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        default: late_common(e, t);
        }
    }
    e.data = d;
}

// Collects the path points as parse_lwpolyline does, but with a z, and keeps the annotation as a
// handle without resolving it.
void parse_leader(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<LeaderData>();
    auto verts = c.arena.array<Vec3>(count_code(tags, 10));
    std::ptrdiff_t k = -1;
    for (const Tag& t : tags) {
        switch (t.code) {
        case 3: d->style = t.str(); break;
        case 10: verts[static_cast<std::size_t>(++k)].x = t.num.f; break;
        case 20: if (k >= 0) verts[static_cast<std::size_t>(k)].y = t.num.f; break;
        case 30: if (k >= 0) verts[static_cast<std::size_t>(k)].z = t.num.f; break;
        case 71: d->arrowhead = t.num.i != 0; break;
        case 72: d->path_type = static_cast<int>(t.num.i); break;
        case 73: d->creation = static_cast<int>(t.num.i); break;
        case 74: d->hookline_direction = static_cast<int>(t.num.i); break;
        case 75: d->hookline = t.num.i != 0; break;
        case 40: d->text_height = t.num.f; break;
        case 41: d->text_width = t.num.f; break;
        case 77: d->color = static_cast<int>(t.num.i); break;
        case 340: d->annotation = static_cast<std::uint64_t>(t.num.i); break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        case 211: case 221: case 231: set_xyz(d->horizontal_direction, t.code, 211, t.num.f); break;
        case 212: case 222: case 232: set_xyz(d->block_offset, t.code, 212, t.num.f); break;
        case 213: case 223: case 233: set_xyz(d->annotation_offset, t.code, 213, t.num.f); break;
        case 76: break;
        default: late_common(e, t);
        }
    }
    d->vertices = verts;
    e.data = d;
}

// Stores the text of code 1 unparsed, and uses the style "Standard" unless a code 3 names another.
void parse_tolerance(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<ToleranceData>();
    d->style = "Standard";
    for (const Tag& t : tags) {
        switch (t.code) {
        case 3: d->style = t.str(); break;
        case 1: d->text = t.str(); break;
        case 10: case 20: case 30: set_xyz(d->insert, t.code, 10, t.num.f); break;
        case 11: case 21: case 31: set_xyz(d->direction, t.code, 11, t.num.f); break;
        case 210: case 220: case 230: set_extrusion(d->extrusion, t); break;
        default: late_common(e, t);
        }
    }
    e.data = d;
}

// Shared by IMAGE and WIPEOUT. The clip boundary is a run of 14 and 24 pairs, sized by its 14s;
// the image definition stays an unresolved handle.
void parse_image(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<ImageData>();
    auto clip = c.arena.array<Vec2>(count_code(tags, 14));
    std::ptrdiff_t k = -1;
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: case 20: case 30: set_xyz(d->insert, t.code, 10, t.num.f); break;
        case 11: case 21: case 31: set_xyz(d->u, t.code, 11, t.num.f); break;
        case 12: case 22: case 32: set_xyz(d->v, t.code, 12, t.num.f); break;
        case 13: d->size.x = t.num.f; break;
        case 23: d->size.y = t.num.f; break;
        case 14: clip[static_cast<std::size_t>(++k)].x = t.num.f; break;
        case 24: if (k >= 0) clip[static_cast<std::size_t>(k)].y = t.num.f; break;
        case 340: d->image_def = static_cast<std::uint64_t>(t.num.i); break;
        case 360: d->reactor = static_cast<std::uint64_t>(t.num.i); break;
        case 70: d->flags = static_cast<int>(t.num.i); break;
        case 280: d->clipping = t.num.i != 0; break;
        case 281: d->brightness = static_cast<int>(t.num.i); break;
        case 282: d->contrast = static_cast<int>(t.num.i); break;
        case 283: d->fade = static_cast<int>(t.num.i); break;
        case 71: d->clip_type = static_cast<int>(t.num.i); break;
        case 33: case 90: case 91: break;
        default: late_common(e, t);
        }
    }
    d->clip = clip;
    e.data = d;
}

// Shared by RAY and XLINE. The direction is stored as read and is not normalised.
void parse_ray(Entity& e, Tags tags, Ctx& c) {
    auto* d = c.arena.make<RayData>();
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: case 20: case 30: set_xyz(d->start, t.code, 10, t.num.f); break;
        case 11: case 21: case 31: set_xyz(d->direction, t.code, 11, t.num.f); break;
        default: late_common(e, t);
        }
    }
    e.data = d;
}

}  // namespace

// Stores one common property and tells whether the code was one. A later tag overwrites an earlier
// one, so a value after the type's marker wins over one before it.
bool late_common(Entity& e, const Tag& t) {
    switch (t.code) {
    case 8: e.layer = t.str(); return true;
    case 6: e.linetype = t.str(); return true;
    case 62: e.color = static_cast<int>(t.num.i); return true;
    // Keeps the low 24 bits, eight each for red, green and blue: 0x01FF8000 becomes 0xFF8000.
    case 420: e.true_color = static_cast<std::int32_t>(t.num.i & 0xFFFFFF); return true;
    case 370: e.lineweight = static_cast<int>(t.num.i); return true;
    case 48: e.ltscale = t.num.f; return true;
    case 60: e.invisible = t.num.i != 0; return true;
    case 67: e.paperspace = t.num.i != 0; return true;
    default: return false;
    }
}

// Reads handle, owner and extension dictionary of a record that is not an entity. The caller
// passes the group code that carries the handle.
void parse_record_common(Record& r, int handle_code) {
    bool in_group = false;
    bool xdict_group = false;
    for (const Tag& t : r.body()) {
        const int code = t.code;
        // A 102 whose text starts with a brace opens a group and any other 102 closes it. The
        // empty test must come first, since front() needs a character.
        if (code == 102) {
            const auto s = t.str();
            if (!s.empty() && s.front() == '{') {
                in_group = true;
                xdict_group = s == "{ACAD_XDICTIONARY";
            } else {
                in_group = false;
            }
        } else if (code == handle_code) {
            // Zero means not read yet, so the first handle stays and later ones are ignored.
            if (!r.handle) r.handle = static_cast<std::uint64_t>(t.num.i);
        } else if (code == 330) {
            // A 330 inside a group refers to something else, such as a reactor, and must not
            // become the owner.
            if (!in_group && !r.owner) r.owner = static_cast<std::uint64_t>(t.num.i);
        } else if (code == 360 && in_group && xdict_group) {
            r.xdictionary = static_cast<std::uint64_t>(t.num.i);
        } else if (code == 100) {
            // Everything after the first subclass marker belongs to the type.
            if (r.handle || r.owner) return;
        }
    }
}

// Entry point for a single entity. The loop handles the common part and stops at the first
// subclass marker other than AcDbEntity, leaving its index in k.
void parse_entity(Entity& e, Ctx& c) {
    e.kind = entity_type(e.type);
    Tags body = e.body();
    bool in_group = false;
    bool xdict_group = false;
    bool marker = false;
    std::size_t k = 0;
    for (; k < body.size(); ++k) {
        const Tag& t = body[k];
        switch (t.code) {
        case 102: {
            const auto s = t.str();
            in_group = !s.empty() && s.front() == '{';
            xdict_group = in_group && s == "{ACAD_XDICTIONARY";
            continue;
        }
        case 5:
            if (!in_group && !e.handle) e.handle = static_cast<std::uint64_t>(t.num.i);
            continue;
        case 330:
            if (!in_group && !e.owner) e.owner = static_cast<std::uint64_t>(t.num.i);
            continue;
        case 360:
            if (in_group && xdict_group) e.xdictionary = static_cast<std::uint64_t>(t.num.i);
            continue;
        case 100:
            if (t.str() != "AcDbEntity") {
                marker = true;
                // A break would only leave the switch, and k must keep pointing at the marker.
                goto typed;
            }
            continue;
        case 440: e.transparency = static_cast<std::int32_t>(t.num.i); continue;
        default:
            // Other codes inside a 102 group belong to the application that wrote it, so they
            // cannot change layer or colour.
            if (!in_group) late_common(e, t);
        }
    }
typed:
    // Without a marker the type's parser gets the whole body. It then meets the common tags a
    // second time, and late_common stores the same values again.
    Tags tags = typed_part(e, marker ? k : body.size());
    switch (e.kind) {
    case EntityType::Line: parse_line(e, tags, c); break;
    case EntityType::Point: parse_point(e, tags, c); break;
    case EntityType::Circle:
    case EntityType::Arc: parse_circle(e, tags, c); break;
    case EntityType::Ellipse: parse_ellipse(e, tags, c); break;
    case EntityType::LwPolyline: parse_lwpolyline(e, tags, c); break;
    case EntityType::Polyline: parse_polyline(e, tags, c); break;
    case EntityType::Vertex: parse_vertex(e, tags, c); break;
    case EntityType::Spline: parse_spline(e, tags, c); break;
    case EntityType::Hatch:
    case EntityType::MPolygon: parse_hatch(e, tags, c); break;
    case EntityType::Solid:
    case EntityType::Trace:
    case EntityType::Face3d: parse_solid(e, tags, c); break;
    case EntityType::Text:
    case EntityType::Attrib:
    case EntityType::AttDef: parse_text(e, tags, c); break;
    case EntityType::MText: parse_mtext(e, tags, c); break;
    case EntityType::Insert: parse_insert(e, tags, c); break;
    case EntityType::Dimension:
    case EntityType::ArcDimension: parse_dimension(e, tags, c); break;
    case EntityType::Leader: parse_leader(e, tags, c); break;
    case EntityType::MultiLeader: parse_mleader(e, tags, c); break;
    case EntityType::Tolerance: parse_tolerance(e, tags, c); break;
    case EntityType::Image:
    case EntityType::Wipeout: parse_image(e, tags, c); break;
    case EntityType::Ray:
    case EntityType::XLine: parse_ray(e, tags, c); break;
    default:
        // No typed struct for this kind: e.data is left as it was, and just the common properties
        // are picked up.
        for (const Tag& t : tags) late_common(e, t);
        break;
    }
}

// Call it on a POLYLINE once its children are attached and parsed. The cast is unchecked, so
// e.data must be null or point to a PolylineData.
void finish_polyline(Entity& e, Ctx& c) {
    auto* d = const_cast<PolylineData*>(static_cast<const PolylineData*>(e.data));
    if (!d) return;
    std::size_t n = 0;
    for (const Entity& v : e.children) n += v.kind == EntityType::Vertex;
    auto verts = c.arena.array<PolyVertex>(n);
    std::size_t k = 0;
    for (const Entity& v : e.children)
        if (v.kind == EntityType::Vertex && v.data) verts[k++] = *static_cast<const PolyVertex*>(v.data);
    // A vertex without data was counted but not copied, so the span is shortened to the slots
    // really filled: with 5 counted and 4 copied, it holds 4.
    d->vertices = verts.first(k);
}

}  // namespace detail
}  // namespace vm::dxf
