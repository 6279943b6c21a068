// The entity writers of the writer's spaces (model space and blocks).
#include <cmath>
#include <cstring>

#include "fileio/dxf/writer.h"
#include "fileio/dxf/writer_names.h"
#include "fileio/dxf/writer_out.h"

namespace vm::dxf {

// ---------------------------------------------------------------- names

namespace {
// The cast to unsigned matters: with a signed char, UTF-8 bytes from 0x80 up would compare as
// negative and be taken for control characters.
bool bad_name_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return true;
    switch (c) {
    case '<': case '>': case '/': case '\\': case '"': case ':': case ';':
    case '?': case '*': case '|': case '=': case '`':
        return true;
    default: return false;
    }
}
}  // namespace

// True means the name has to go through table_name, not that it will change: "*D1" gives true here
// because of its asterisk, yet table_name returns it as it is.
bool needs_table_name(std::string_view name) {
    if (name.empty()) return true;
    for (char c : name)
        if (bad_name_char(c)) return true;
    return false;
}

// Replaces byte for byte, so the length stays the same and multi-byte characters survive: "a/b"
// becomes "a_b" and "*D*1" becomes "*D_1". An empty name becomes "_", so the result is never
// empty.
std::string table_name(std::string_view name) {
    if (name.empty()) return "_";
    std::string out(name);
    // Anonymous block names ("*D1") and the spaces keep their leading "*".
    for (std::size_t i = 0; i < out.size(); ++i)
        if (bad_name_char(out[i]) && !(i == 0 && out[i] == '*')) out[i] = '_';
    return out;
}

// ---------------------------------------------------------------- helpers

namespace {

// Exact comparison against the default extrusion (0, 0, 1). The writers leave out group 210 when
// it holds, and several also use it to decide whether the coordinates can be added to the drawing
// extents without a transformation.
bool is_z(Vec3 v) { return v.x == 0.0 && v.y == 0.0 && v.z == 1.0; }

// Runs a writer step; on any failure the space's output is cut back to
// where the entity began, so a refused entity leaves nothing behind.
template <class F>
auto guarded(TagWriter& w, F&& f) {
    // The start offset is handed to the step, which passes it on to finish. Only the output bytes
    // are rolled back: handles drawn and layers registered in doc_ during the step stay as they
    // are.
    const std::size_t begin = w.size();
    try {
        return f(begin);
    } catch (...) {
        w.truncate(begin);
        throw;
    }
}

}  // namespace

// The first TagWriter argument is true from version 1021 (R2007), where DXF text is UTF-8.
// add_xdata builds its own writers with the same three arguments, so spliced XDATA matches the
// body's encoding and line ends.
Space::Space(NewDocument& doc, std::size_t id, std::string name, std::uint64_t block_record)
    : doc_(doc), id_(id), name_(std::move(name)), block_record_(block_record), model_(false),
      out_(std::make_unique<TagWriter>(doc.version_number() >= 1021, doc.codepage(), doc.options().crlf)) {}

// Callers run this before guarded, so a refusal happens before any byte is written or handle
// drawn.
void Space::require(int version, std::string_view what) const {
    if (doc_.version_number() < version)
        throw DxfError("Wersja DXF R12 nie obsługuje obiektów " + std::string(what) + ".");
}

// Writes the part shared by all entities, from the 0 tag to the common properties, and returns the
// new handle, which the caller later gives to finish. It can throw halfway through a record, so it
// has to run inside guarded. An owner of 0 stands for this space's block record.
std::uint64_t Space::begin_entity(std::string_view type, const Attribs& at, std::uint64_t owner) {
    TagWriter& w = *out_;
    const int v = doc_.version_number();
    w.set_context(type);
    const std::uint64_t h = doc_.new_handle();
    w.raw(0, type);
    w.handle(5, h);
    if (v >= 1015) {
        w.handle(330, owner ? owner : block_record_);
        w.raw(100, "AcDbEntity");
    }
    // The layer line as written, from a few remembered ones: entities come
    // in runs on a handful of layers.
    LayerLine* hit = nullptr;
    // The key is the layer name as the caller gave it, not the corrected one, so a hit skips both
    // the name check and use_layer; the miss that filled the slot has already done them.
    for (auto& l : layer_lines_)
        if (l.used && l.name == at.layer) hit = &l;
    if (!hit) {
        std::string_view layer = at.layer;
        std::string fixed;
        if (needs_table_name(layer)) {
            fixed = table_name(layer);
            layer = fixed;
        }
        doc_.use_layer(layer);
        // Slots are replaced in turn, whatever their use: with four slots, the fifth distinct
        // layer overwrites the first one stored.
        hit = &layer_lines_[next_layer_line_++ % layer_lines_.size()];
        hit->used = true;
        hit->name = std::string(at.layer);
        const std::size_t from = w.size();
        w.str(8, layer);
        hit->line.clear();
        // Copies the encoded bytes just written back out of the chain. They may arrive in several
        // pieces, hence the clear before and the appending here.
        w.chain().pieces(from, w.size(), [hit](std::string_view piece) { hit->line += piece; });
    } else {
        // The remembered line is already encoded and complete with its group code, so it is
        // appended as it stands.
        w.append(hit->line);
    }
    if (!at.linetype.empty()) w.str(6, doc_.linetype_ref(at.linetype, type));
    // 256 is BYLAYER, the default, and is left out. What remains valid is 0 (BYBLOCK) to 255; a
    // throw here comes after the type and handle are out, and guarded removes them.
    if (at.color != 256) {
        if (at.color < 0 || at.color > 256)
            throw DxfError("Nieprawidłowy kolor " + std::to_string(at.color) + " obiektu " + std::string(type) + ".");
        w.integer(62, at.color);
    }
    if (v >= 1015) {
        // -1 means the lineweight follows the layer, which is also what a reader assumes when the
        // group is absent.
        if (at.lineweight != -1) w.integer(370, at.lineweight);
        if (at.ltscale != 1.0) w.real(48, at.ltscale);
    }
    if (at.invisible && v >= 1015) w.integer(60, 1);
    if (v >= 1018) {
        // A negative value means no true colour. The mask keeps the 24 RGB bits, so 0x1FF8000
        // would be written as 0xFF8000.
        if (at.true_color >= 0) w.integer(420, at.true_color & 0xFFFFFF);
        if (at.transparency >= 0) w.integer(440, at.transparency);
    }
    return h;
}

// Registers a completed entity. xdata_at is the body offset where its XDATA will be spliced in by
// write_into; it is the end of the entity for simple ones, but lies before the vertices for a
// POLYLINE.
EntityRef Space::finish(std::uint64_t handle, std::size_t begin, std::size_t xdata_at, const Attribs& at) {
    const EntityRef ref{handle, id_, entities_.size()};
    // Must come before add_xdata, which checks the reference against entities_. The index in ref
    // was taken from the size before this push, so it names this very slot.
    entities_.push_back({xdata_at, handle});
    if (!at.xdata.empty()) {
        try {
            std::size_t i = 0;
            Tags x = at.xdata;
            // Splits the flat list at each 1001 tag. For 1001 A, 1000 x, 1001 B the first round
            // has i = 0 and j = 2 and passes one tag for A; the second has i = 2 and j = 3 and
            // passes an empty span for B.
            while (i < x.size()) {
                if (x[i].code != 1001) throw DxfError("XDATA musi zaczynać się od identyfikatora aplikacji (1001).");
                std::size_t j = i + 1;
                while (j < x.size() && x[j].code != 1001) ++j;
                add_xdata(ref, x[i].str(), x.subspan(i + 1, j - i - 1));
                i = j;
            }
        } catch (...) {
            // The next entity will get the same index, so groups left in xdata_ would attach
            // themselves to it. Both containers are therefore cleaned before the error goes on.
            entities_.pop_back();
            xdata_.erase(ref.index);
            out_->truncate(begin);
            throw;
        }
    }
    return ref;
}

// Stores the XDATA beside the body instead of writing it to out_, so it can be added to an entity
// after others have followed it.
void Space::add_xdata(EntityRef e, std::string_view appid, Tags tags) {
    // The handle is compared as well as the index, because a slot dropped after a failure is
    // reused by the next entity and an old reference would otherwise match it.
    if (e.space != id_ || e.index >= entities_.size() || entities_[e.index].handle != e.handle)
        throw DxfError("XDATA dla obiektu spoza tej przestrzeni.");
    if (appid.empty()) throw DxfError("XDATA bez identyfikatora aplikacji.");
    // The tags are written to a separate buffer first, so a bad group code throws before the
    // application is registered or the existing groups are touched.
    TagWriter w(doc_.version_number() >= 1021, doc_.codepage(), doc_.options().crlf);
    w.set_context("XDATA");
    for (const Tag& t : tags) {
        // 1001 lies within the range but is refused, since it would open another application's
        // group in the middle of this one.
        if (t.code < 1000 || t.code > 1071 || t.code == 1001)
            throw DxfError("Nieprawidłowy kod grupy XDATA: " + std::to_string(t.code) + ".");
        w.tag(t);
    }
    std::string name = table_name(appid);
    doc_.use_appid(name);
    auto& groups = xdata_[e.index];
    // A second call for the same application extends its group instead of opening another. Names
    // are compared without regard to case, and the spelling of the first call is the one written.
    for (auto& g : groups)
        if (iequals(g.appid, name)) {
            g.tags += w.str();
            return;
        }
    TagWriter head(doc_.version_number() >= 1021, doc_.codepage(), doc_.options().crlf);
    head.str(1001, name);
    groups.push_back({std::move(name), head.str(), w.str()});
}

// Streams the body with each entity's XDATA inserted at its recorded offset. With XDATA at offsets
// 100 and 250 of a 300-byte body, the sink gets 0-100, the first groups, 100-250, the second
// groups, then 250-300. This relies on xdata_ being walked in ascending index, as offsets grow
// with the index.
void Space::write_into(const std::function<void(std::string_view)>& sink) const {
    const ByteChain& body = out_->chain();
    std::size_t at = 0;
    for (const auto& [index, groups] : xdata_) {
        const Rec& r = entities_[index];
        body.pieces(at, r.xdata_at, sink);
        for (const auto& g : groups) {
            sink(g.head);
            sink(g.tags);
        }
        at = r.xdata_at;
    }
    // Sends what follows the last splice point, or the whole body when there is no XDATA.
    body.pieces(at, body.size(), sink);
}

// ---------------------------------------------------------------- simple entities

EntityRef Space::add_line(const LineData& d, const Attribs& at) {
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const auto h = begin_entity("LINE", at);
        if (doc_.version_number() >= 1015) w.raw(100, "AcDbLine");
        if (d.thickness != 0.0) w.real(39, d.thickness);
        w.point(10, d.start);
        w.point(11, d.end);
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        // Only model space contributes to the drawing extents. LINE points are in world
        // coordinates, so the extrusion plays no part here, unlike for circles and arcs.
        if (model_) {
            doc_.extend(d.start);
            doc_.extend(d.end);
        }
        return finish(h, begin, w.size(), at);
    });
}

EntityRef Space::add_point(const PointData& d, const Attribs& at) {
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const auto h = begin_entity("POINT", at);
        if (doc_.version_number() >= 1015) w.raw(100, "AcDbPoint");
        w.point(10, d.location);
        if (d.thickness != 0.0) w.real(39, d.thickness);
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        if (d.angle != 0.0) w.real(50, d.angle);
        if (model_) doc_.extend(d.location);
        return finish(h, begin, w.size(), at);
    });
}

EntityRef Space::add_circle(const CircleData& d, const Attribs& at) {
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const auto h = begin_entity("CIRCLE", at);
        if (doc_.version_number() >= 1015) w.raw(100, "AcDbCircle");
        if (d.thickness != 0.0) w.real(39, d.thickness);
        w.point(10, d.center);
        w.real(40, d.radius);
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        // The centre of a CIRCLE is given in the plane set by its extrusion. Only with the default
        // extrusion does it equal the world position, so tilted circles are left out of the
        // extents.
        if (model_ && is_z(d.extrusion)) doc_.extend(d.center, d.radius);
        return finish(h, begin, w.size(), at);
    });
}

EntityRef Space::add_arc(const CircleData& d, const Attribs& at) {
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const bool r2000 = doc_.version_number() >= 1015;
        const auto h = begin_entity("ARC", at);
        // In R2000 and later an ARC is a circle with an added part: centre, radius and extrusion
        // belong under AcDbCircle, and only the two angles under AcDbArc. The order of the tags
        // follows from that.
        if (r2000) w.raw(100, "AcDbCircle");
        if (d.thickness != 0.0) w.real(39, d.thickness);
        w.point(10, d.center);
        w.real(40, d.radius);
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        if (r2000) w.raw(100, "AcDbArc");
        w.real(50, d.start_angle);
        w.real(51, d.end_angle);
        // Takes the full circle rather than the swept part, so the extents may be larger than the
        // arc itself.
        if (model_ && is_z(d.extrusion)) doc_.extend(d.center, d.radius);
        return finish(h, begin, w.size(), at);
    });
}

EntityRef Space::add_ellipse(const EllipseData& d, const Attribs& at) {
    require(1015, "ELLIPSE");
    // Written as a negated range test so that NaN is refused too; the plain comparisons would let
    // it through.
    if (!(d.ratio > 0.0 && d.ratio <= 1.0))
        throw DxfError("Nieprawidłowy stosunek osi elipsy (musi leżeć w przedziale (0, 1]).");
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const auto h = begin_entity("ELLIPSE", at);
        w.raw(100, "AcDbEllipse");
        w.point(10, d.center);
        w.point(11, d.major_axis);
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        w.real(40, d.ratio);
        w.real(41, d.start_param);
        w.real(42, d.end_param);
        // The major axis is a vector from the centre, so its length is the largest reach of the
        // curve: (3, 4, 0) gives 5. ELLIPSE uses world coordinates, hence no extrusion test.
        if (model_) doc_.extend(d.center, std::hypot(d.major_axis.x, d.major_axis.y, d.major_axis.z));
        return finish(h, begin, w.size(), at);
    });
}

// ---------------------------------------------------------------- polylines

namespace {
// The bulge arc's middle point, so that extents hold the arc's belly.
Vec3 bulge_middle(const LwVertex& a, const LwVertex& b, double z) {
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The sagitta is bulge times half the chord, and dx and dy already carry the chord length, so
    // halving the bulge is enough. From (0,0) to (2,0) with bulge 1, s is 0.5 and the result is
    // (1,-1): a positive bulge runs counterclockwise and lies to the right of the chord.
    const double s = a.bulge / 2;  // sagitta per chord length
    return {mx + dy * s, my - dx * s, z};
}
}  // namespace

void Space::extend_polyline(const LwPolylineData& d) {
    if (!model_ || !is_z(d.extrusion)) return;
    const std::size_t n = d.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& v = d.vertices[i];
        doc_.extend({v.x, v.y, d.elevation});
        // A bulge belongs to the segment that starts at its vertex. On the last vertex it counts
        // only for a closed polyline, where the modulo wraps to vertex 0; an open one has no
        // segment there.
        if (v.bulge != 0.0 && (i + 1 < n || d.closed())) doc_.extend(bulge_middle(v, d.vertices[(i + 1) % n], d.elevation));
    }
}

EntityRef Space::add_lwpolyline(const LwPolylineData& d, const Attribs& at) {
    // LWPOLYLINE does not exist before R2000, so older versions get the same data as a POLYLINE
    // with VERTEX records. The other writer sets up its own guard.
    if (doc_.version_number() < 1015) return add_polyline2d(d, at);
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const auto h = begin_entity("LWPOLYLINE", at);
        w.raw(100, "AcDbPolyline");
        w.integer(90, static_cast<std::int64_t>(d.vertices.size()));
        w.integer(70, d.flags);
        bool widths = false;
        // One vertex with a width is enough to switch the whole entity to 40/41 pairs on every
        // vertex; the constant width in 43 is written only when no vertex has its own.
        for (const auto& v : d.vertices) widths |= v.start_width != 0.0 || v.end_width != 0.0;
        if (!widths) w.real(43, d.const_width);
        if (d.elevation != 0.0) w.real(38, d.elevation);
        if (d.thickness != 0.0) w.real(39, d.thickness);
        for (const auto& v : d.vertices) {
            w.point2(10, v.x, v.y);
            if (widths) {
                w.real(40, v.start_width);
                w.real(41, v.end_width);
            }
            if (v.bulge != 0.0) w.real(42, v.bulge);
        }
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        extend_polyline(d);
        return finish(h, begin, w.size(), at);
    });
}

EntityRef Space::add_polyline2d(const LwPolylineData& d, const Attribs& at) {
    return guarded(*out_, [&](std::size_t begin) {
        const auto h = begin_entity("POLYLINE", at);
        return write_polyline2d(d, at, begin, h);
    });
}

// Writes everything after the common part, so the caller must already have called begin_entity and
// be inside guarded; begin is the rollback offset and h the handle that owns the vertices.
EntityRef Space::write_polyline2d(const LwPolylineData& d, const Attribs& at, std::size_t begin, std::uint64_t h) {
    TagWriter& w = *out_;
    const bool r2000 = doc_.version_number() >= 1015;
    if (r2000) w.raw(100, "AcDb2dPolyline");
    w.integer(66, 1);
    // Only the z of this point carries information, the elevation; x and y are fixed at zero in
    // the format.
    w.point(10, {0.0, 0.0, d.elevation});
    if (d.thickness != 0.0) w.real(39, d.thickness);
    // Clears the bits that would make a reader take the entity for a 3D polyline (8), a polygon
    // mesh (16) or a polyface mesh (64). Flags of 9 become 1, so the closed bit survives.
    w.integer(70, d.flags & ~8 & ~16 & ~64);
    if (d.const_width != 0.0) {
        w.real(40, d.const_width);
        w.real(41, d.const_width);
    }
    if (!is_z(d.extrusion)) w.point(210, d.extrusion);
    // XDATA belongs to the POLYLINE record, so the offset is taken before the first VERTEX. Taken
    // at the end, it would put the XDATA after SEQEND.
    const std::size_t xdata_at = w.size();
    // The layer as written in the POLYLINE record (it ends with the 8 tag
    // written by begin_entity) goes to each vertex and the SEQEND.
    std::string_view layer = at.layer;
    std::string fixed;
    if (needs_table_name(layer)) {
        fixed = table_name(layer);
        layer = fixed;
    }
    // Starts a subordinate record with a handle of its own. From R2000 on its owner is the
    // polyline, not the block record.
    auto sub = [&](std::string_view type) {
        w.raw(0, type);
        w.handle(5, doc_.new_handle());
        if (r2000) {
            w.handle(330, h);
            w.raw(100, "AcDbEntity");
        }
        w.str(8, layer);
    };
    for (const auto& v : d.vertices) {
        sub("VERTEX");
        if (r2000) {
            w.raw(100, "AcDbVertex");
            w.raw(100, "AcDb2dVertex");
        }
        w.point(10, {v.x, v.y, d.elevation});
        if (v.start_width != 0.0) w.real(40, v.start_width);
        if (v.end_width != 0.0) w.real(41, v.end_width);
        if (v.bulge != 0.0) w.real(42, v.bulge);
        w.integer(70, 0);
    }
    // Group 66 above announced a sequence, so SEQEND is written even when there are no vertices.
    sub("SEQEND");
    extend_polyline(d);
    return finish(h, begin, xdata_at, at);
}

// ---------------------------------------------------------------- hatch, solid

EntityRef Space::add_hatch(const HatchData& d, const Attribs& at) {
    require(1015, "HATCH");
    // All paths are checked before anything is written. Boundaries made of separate edges are
    // refused, which is why the loop below can set the polyline bit (2) on every path.
    for (const auto& p : d.paths)
        if (!p.is_polyline()) throw DxfError("Zapis kreskowania obsługuje tylko brzegi w postaci polilinii.");
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const auto h = begin_entity("HATCH", at);
        w.raw(100, "AcDbHatch");
        w.point(10, {0.0, 0.0, d.elevation});
        w.point(210, d.extrusion);
        // A solid fill without a name gets "SOLID"; a name that was given is kept, also for solid
        // fills.
        const std::string_view name = d.pattern_name.empty() && d.solid ? std::string_view("SOLID") : d.pattern_name;
        w.str(2, name);
        w.integer(70, d.solid ? 1 : 0);
        w.integer(71, d.associative ? 1 : 0);
        w.integer(91, static_cast<std::int64_t>(d.paths.size()));
        for (const auto& p : d.paths) {
            w.integer(92, p.flags | 2);
            bool bulges = p.has_bulge;
            // Group 72 tells the reader whether every vertex of the path carries a 42. The flag is
            // raised if has_bulge is set or any vertex has a bulge, and then straight segments get
            // a 42 of zero as well.
            for (const auto& v : p.vertices) bulges |= v.bulge != 0.0;
            w.integer(72, bulges ? 1 : 0);
            w.integer(73, p.closed ? 1 : 0);
            w.integer(93, static_cast<std::int64_t>(p.vertices.size()));
            for (const auto& v : p.vertices) {
                w.point2(10, v.x, v.y);
                if (bulges) w.real(42, v.bulge);
                if (model_ && is_z(d.extrusion)) doc_.extend({v.x, v.y, d.elevation});
            }
            w.integer(97, static_cast<std::int64_t>(p.sources.size()));
            for (auto s : p.sources) w.handle(330, s);
        }
        w.integer(75, d.style);
        w.integer(76, d.pattern_type);
        // Angle, scale and line definitions apply to pattern fills only. Each count (78 for lines,
        // 79 for dashes) must match the number of items that follow it, as readers use it to find
        // the end of the list.
        if (!d.solid) {
            w.real(52, d.pattern_angle);
            w.real(41, d.pattern_scale);
            w.integer(77, d.pattern_double ? 1 : 0);
            w.integer(78, static_cast<std::int64_t>(d.pattern.size()));
            for (const auto& l : d.pattern) {
                w.real(53, l.angle);
                w.real(43, l.base.x);
                w.real(44, l.base.y);
                w.real(45, l.offset.x);
                w.real(46, l.offset.y);
                w.integer(79, static_cast<std::int64_t>(l.dashes.size()));
                for (double dash : l.dashes) w.real(49, dash);
            }
        }
        w.integer(98, static_cast<std::int64_t>(d.seeds.size()));
        for (const auto& s : d.seeds) w.point2(10, s);
        return finish(h, begin, w.size(), at);
    });
}

EntityRef Space::add_solid(const SolidData& d, const Attribs& at) {
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const auto h = begin_entity("SOLID", at);
        if (doc_.version_number() >= 1015) w.raw(100, "AcDbTrace");
        Vec3 last = d.corners[0];
        for (int i = 0; i < 4; ++i) {
            // Corner 0 is always taken; a later one whose bit is missing from present repeats the
            // one before it. With present = 7 (binary 0111) corner 3 equals corner 2, which gives
            // a triangle.
            const Vec3 c = (i == 0 || (d.present & (1 << i))) ? d.corners[i] : last;
            w.point(10 + i, c);
            last = c;
            if (model_ && is_z(d.extrusion)) doc_.extend(c);
        }
        if (d.thickness != 0.0) w.real(39, d.thickness);
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        return finish(h, begin, w.size(), at);
    });
}

// ---------------------------------------------------------------- texts

EntityRef Space::add_text(const TextData& d, const Attribs& at) {
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const bool r2000 = doc_.version_number() >= 1015;
        const auto h = begin_entity("TEXT", at);
        if (r2000) w.raw(100, "AcDbText");
        if (d.thickness != 0.0) w.real(39, d.thickness);
        w.point(10, d.insert);
        w.real(40, d.height);
        w.str(1, d.text);
        if (d.rotation != 0.0) w.real(50, d.rotation);
        if (d.width != 1.0) w.real(41, d.width);
        if (d.oblique != 0.0) w.real(51, d.oblique);
        w.str(7, doc_.style_ref(d.style, "TEXT"));
        if (d.generation != 0) w.integer(71, d.generation);
        if (d.halign != 0) w.integer(72, d.halign);
        if (d.has_align) w.point(11, d.align);
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        // The TEXT record has the AcDbText marker twice by format; the vertical alignment in 73
        // belongs after the second.
        if (r2000) w.raw(100, "AcDbText");
        if (d.valign != 0) w.integer(73, d.valign);
        if (model_ && is_z(d.extrusion)) {
            doc_.extend(d.insert);
            if (d.has_align) doc_.extend(d.align);
        }
        return finish(h, begin, w.size(), at);
    });
}

namespace {
// Where to cut an encoded MTEXT string into chunks of at most `limit`
// bytes: never inside a UTF-8 sequence, a "\U+XXXX" escape or a caret pair.
std::size_t chunk_end(std::string_view s, std::size_t from, std::size_t limit, bool utf8) {
    // When the rest fits within the limit, all of it is the last chunk, and the caller recognises
    // this by the end equalling the string size.
    std::size_t end = from + limit;
    if (end >= s.size()) return s.size();
    if (utf8)
        while (end > from + 1 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    // A "\U+XXXX" escape is 7 bytes long, so only one starting in the last 6 bytes can cross the
    // cut. With end = 250, a backslash at 245 reaches 252 and the cut moves to 245; one at 243
    // ends exactly at 250 and stays whole.
    for (std::size_t k = end > from + 6 ? end - 6 : from; k < end; ++k)
        if (s[k] == '\\' && k + 2 < s.size() && s[k + 2] == '+' && (s[k + 1] == 'U' || s[k + 1] == 'M') && k + 7 > end) {
            end = k;
            break;
        }
    // A caret at the end of a chunk would be parted from the character it modifies, so it goes to
    // the next chunk.
    if (end > from + 1 && s[end - 1] == '^') --end;
    return end;
}
}  // namespace

EntityRef Space::add_mtext(const MTextData& d, const Attribs& at) {
    require(1015, "MTEXT");
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const int v = doc_.version_number();
        const auto h = begin_entity("MTEXT", at);
        w.raw(100, "AcDbMText");
        w.point(10, d.insert);
        w.real(40, d.height);
        w.real(41, d.width);
        if (d.defined_height != 0.0 && v >= 1021) w.real(46, d.defined_height);
        w.integer(71, d.attachment);
        w.integer(72, d.flow);
        // Encoding comes before the splitting because the limit applies to bytes as written, and
        // escapes make the text longer. The chunks then go out through raw, so they are not
        // encoded a second time.
        const std::string text = w.encoder().encode(d.text);
        std::size_t pos = 0;
        for (;;) {
            const std::size_t end = chunk_end(text, pos, 250, v >= 1021);
            // The final chunk has code 1 and all earlier ones code 3. An encoded text of 600 bytes
            // gives 250 and 250 under 3 and 100 under 1, if no cut had to move; an empty text
            // still gets its empty 1.
            if (end >= text.size()) {
                w.raw(1, std::string_view(text).substr(pos));
                break;
            }
            w.raw(3, std::string_view(text).substr(pos, end - pos));
            pos = end;
        }
        w.str(7, doc_.style_ref(d.style, "MTEXT"));
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        // The direction vector takes precedence over the rotation angle, so at most one of the two
        // is written.
        if (d.has_direction) w.point(11, d.direction);
        else if (d.rotation != 0.0) w.real(50, d.rotation);
        w.integer(73, d.line_spacing_style);
        w.real(44, d.line_spacing);
        if (d.bg_flags != 0 && v >= 1021) {
            w.integer(90, d.bg_flags);
            w.integer(63, d.bg_color);
            w.real(45, d.bg_scale);
            w.integer(441, 0);
        }
        if (model_) doc_.extend(d.insert);
        return finish(h, begin, w.size(), at);
    });
}

// ---------------------------------------------------------------- dimension

EntityRef Space::add_dimension(const DimensionData& d, std::span<const DimOverride> overrides, const Attribs& at) {
    if (d.type() > 6) throw DxfError("Nieznany rodzaj wymiaru: " + std::to_string(d.type()) + ".");
    // The block with the dimension's drawn picture has to be in the document before the dimension
    // is added. It is looked up by the name given, while the reference written below uses the
    // corrected name.
    if (!doc_.block(d.block)) throw DxfError("Wymiar odwołuje się do nieistniejącego bloku „" + std::string(d.block) + "”.");
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const bool r2000 = doc_.version_number() >= 1015;
        const std::string block = table_name(d.block);
        const std::string_view style = doc_.dimstyle_ref(d.style, "DIMENSION");
        const auto h = begin_entity("DIMENSION", at);
        const int type = d.type();
        if (r2000) w.raw(100, "AcDbDimension");
        w.str(2, block);
        w.point(10, d.defpoint);
        w.point(11, d.text_mid);
        if (d.has(12)) w.point(12, d.insert);
        w.integer(70, d.flags);
        if (!d.text.empty()) w.str(1, d.text);
        if (r2000) {
            w.integer(71, d.attachment);
            // The two spacing values go together: if either differs from its default of 1, both
            // are written.
            if (d.line_spacing_style != 1 || d.line_spacing != 1.0) {
                w.integer(72, d.line_spacing_style);
                w.real(41, d.line_spacing);
            }
            if (d.has_measurement) w.real(42, d.measurement);
        }
        if (d.text_rotation != 0.0) w.real(53, d.text_rotation);
        if (d.horizontal_direction != 0.0) w.real(51, d.horizontal_direction);
        if (!is_z(d.extrusion)) w.point(210, d.extrusion);
        w.str(3, style);
        // The kind decides which definition points are written and under which subclass. A rotated
        // dimension (0) extends the aligned one (1), so it has the aligned marker and points
        // first, then its own marker at the end.
        switch (type) {
        case 0:
        case 1:
            if (r2000) w.raw(100, "AcDbAlignedDimension");
            w.point(13, d.defpoint2);
            w.point(14, d.defpoint3);
            if (type == 0) w.real(50, d.angle);
            if (d.oblique != 0.0) w.real(52, d.oblique);
            if (type == 0 && r2000) w.raw(100, "AcDbRotatedDimension");
            break;
        case 2:
            if (r2000) w.raw(100, "AcDb2LineAngularDimension");
            w.point(13, d.defpoint2);
            w.point(14, d.defpoint3);
            w.point(15, d.defpoint4);
            w.point(16, d.defpoint5);
            break;
        case 3:
        case 4:
            if (r2000) w.raw(100, type == 3 ? "AcDbDiametricDimension" : "AcDbRadialDimension");
            w.point(15, d.defpoint4);
            w.real(40, d.leader_length);
            break;
        case 5:
            if (r2000) w.raw(100, "AcDb3PointAngularDimension");
            w.point(13, d.defpoint2);
            w.point(14, d.defpoint3);
            w.point(15, d.defpoint4);
            break;
        case 6:
            if (r2000) w.raw(100, "AcDbOrdinateDimension");
            w.point(13, d.defpoint2);
            w.point(14, d.defpoint3);
            break;
        }
        if (model_) {
            doc_.extend(d.defpoint);
            doc_.extend(d.text_mid);
        }
        EntityRef ref = finish(h, begin, w.size(), at);
        // Style overrides are stored as XDATA of the application ACAD, each as a 1070 with the
        // variable's group code followed by its value, between braces after "DSTYLE". One override
        // makes 5 tags, hence the 2n + 3 reserved. This needs the reference returned by finish.
        if (!overrides.empty()) {
            std::vector<Tag> x;
            x.reserve(overrides.size() * 2 + 3);
            x.push_back(Tag::text(1000, "DSTYLE"));
            x.push_back(Tag::text(1002, "{"));
            for (const auto& o : overrides) {
                x.push_back(Tag::integer(1070, o.code));
                x.push_back(o.value);
            }
            x.push_back(Tag::text(1002, "}"));
            try {
                add_xdata(ref, "ACAD", x);
            } catch (...) {
                // finish has already registered the entity, so its record and any XDATA from at
                // have to be removed here; guarded then cuts back only the output.
                entities_.pop_back();
                xdata_.erase(ref.index);
                throw;
            }
        }
        return ref;
    });
}

// ---------------------------------------------------------------- image

EntityRef Space::add_image(const ImageData& d, const Attribs& at) {
    require(1015, "IMAGE");
    if (!doc_.image_def_owner(d.image_def)) throw DxfError("Obraz bez definicji obrazu (IMAGEDEF).");
    return guarded(*out_, [&](std::size_t begin) {
        TagWriter& w = *out_;
        const auto h = begin_entity("IMAGE", at);
        // The reactor's handle is drawn now because the IMAGE record refers to it in group 360.
        // The reactor itself is registered only after finish succeeds, so a refused image adds
        // none.
        const std::uint64_t reactor = doc_.new_handle();
        w.raw(100, "AcDbRasterImage");
        w.integer(90, 0);
        w.point(10, d.insert);
        w.point(11, d.u);
        w.point(12, d.v);
        w.point2(13, d.size);
        w.handle(340, d.image_def);
        w.integer(70, d.flags);
        w.integer(280, d.clipping ? 1 : 0);
        w.integer(281, d.brightness);
        w.integer(282, d.contrast);
        w.integer(283, d.fade);
        w.handle(360, reactor);
        w.integer(71, d.clip_type);
        // Without a clip boundary the whole image is given as a rectangle of two corners. Pixel
        // centres lie on whole numbers, so a 640 by 480 image runs from (-0.5, -0.5) to (639.5,
        // 479.5).
        if (d.clip.empty()) {
            w.integer(91, 2);
            w.point2(14, -0.5, -0.5);
            w.point2(14, d.size.x - 0.5, d.size.y - 0.5);
        } else {
            w.integer(91, static_cast<std::int64_t>(d.clip.size()));
            for (const auto& p : d.clip) w.point2(14, p);
        }
        EntityRef ref = finish(h, begin, w.size(), at);
        doc_.add_image_reactor(d.image_def, h, reactor);
        if (model_) {
            const Vec3 a = d.insert;
            // u and v are the vectors of a single pixel, so they are scaled by the size in pixels:
            // u = (0.5, 0, 0) with 200 columns gives a side of 100 units. All four corners are
            // added because the image may be rotated or skewed.
            const Vec3 du{d.u.x * d.size.x, d.u.y * d.size.x, d.u.z * d.size.x};
            const Vec3 dv{d.v.x * d.size.y, d.v.y * d.size.y, d.v.z * d.size.y};
            doc_.extend(a);
            doc_.extend({a.x + du.x, a.y + du.y, a.z + du.z});
            doc_.extend({a.x + dv.x, a.y + dv.y, a.z + dv.z});
            doc_.extend({a.x + du.x + dv.x, a.y + du.y + dv.y, a.z + du.z + dv.z});
        }
        return ref;
    });
}

}  // namespace vm::dxf
