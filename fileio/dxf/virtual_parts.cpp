// What leaders, multileaders and tolerances show: their lines, arrowheads,
// texts and frames as plain entities.
#include "fileio/dxf/virtual_parts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "fileio/dxf/dimvars.h"
#include "fileio/dxf/plaintext.h"
#include "fileio/dxf/virtual_impl.h"

namespace vm::dxf::detail {
namespace {

using Mem = std::pmr::memory_resource*;

// A dimension variable of an entity: its override, else its style, else
// the header's value.
std::optional<Tag> dim_var(const Document& doc, const Entity& e, std::string_view style, std::string_view var) {
    // An override on the entity wins. An empty style name is looked up as "Standard", and a style
    // that lacks the variable falls through to the header.
    if (auto t = dim_override(e, var)) return t;
    if (const DimStyle* ds = doc.dimstyle(style.empty() ? std::string_view("Standard") : style))
        if (const Tag* t = ds->get(var)) return *t;
    // The header is searched under the name with a dollar sign in front, so "dimasz" becomes
    // "$dimasz". Only the first tag of the entry counts, and an entry without tags is treated as
    // absent.
    std::string name(1, '$');
    name.append(var);
    if (const HeaderVar* h = doc.header.find(name))
        if (!h->tags.empty()) return h->tags.front();
    return std::nullopt;
}

// Falls back to `def` both when the variable is set nowhere and when its value is not finite. Zero
// and negative values pass through, so callers that need a positive size must check for it
// themselves.
double dim_real(const Document& doc, const Entity& e, std::string_view style, std::string_view var, double def) {
    const auto t = dim_var(doc, e, style, var);
    if (!t) return def;
    const double v = t->as_double();
    return std::isfinite(v) ? v : def;
}

// Keeps the factor strictly between 0 and 1e12. Anything else, a stored 0 included, becomes 1, so
// the sizes multiplied by it neither vanish nor change sign.
double dim_scale(const Document& doc, const Entity& e, std::string_view style) {
    const double s = dim_real(doc, e, style, "dimscale", 1.0);
    return (s > 0.0 && s < 1e12) ? s : 1.0;
}

// Searches the block records one by one. A zero handle or one without a record gives an empty
// name, which add_arrow draws as the filled arrow and mleader_parts takes as no block. The view is
// not a copy, so the document's names must outlive the parts that hold it.
std::string_view block_name_of(const Document& doc, std::uint64_t handle) {
    if (!handle) return {};
    for (const BlockRecord& r : doc.block_records)
        if (r.handle == handle) return r.name;
    return {};
}

// Unlike block_name_of this never comes back empty: a zero or unmatched handle gives "Standard".
std::string_view style_name_of(const Document& doc, std::uint64_t handle) {
    if (handle)
        for (const TextStyle& s : doc.styles)
            if (s.handle == handle) return s.name;
    return "Standard";
}

// The arrowhead block of a leader's style: a handle (341) from R2000 on, a
// name before; empty for the default closed filled arrow.
std::string_view leader_arrow(const Document& doc, const Entity& e, std::string_view style) {
    const auto t = dim_var(doc, e, style, "dimldrblk");
    if (!t) return {};
    // An override kept in extended data carries the handle under code 1005 instead of 341, so both
    // codes are resolved through the block records. With any other code the value is read as the
    // name itself.
    if (t->code == 341 || t->code == 1005) return block_name_of(doc, static_cast<std::uint64_t>(t->num.i));
    return t->str();
}

// The entity is stored in `mem`, not in the vector, so the pointers in `out` stay valid while the
// vector grows. `data` is only pointed to and must therefore come from `mem` as well.
Entity* part(Mem mem, EntityType kind, const void* data, const Entity& like) {
    return make<Entity>(mem, made_up(kind, data, like).entity);
}

void add_line(Mem mem, const Entity& like, Vec3 a, Vec3 b, std::vector<const Entity*>& out) {
    auto* d = make<LineData>(mem);
    d->start = a;
    d->end = b;
    out.push_back(part(mem, EntityType::Line, d, like));
}

// A leader's path: straight segments, or the curve through its points.
void add_leader_path(Mem mem, const Entity& like, std::span<const Vec3> pts, bool curved, Vec3 n,
                     std::vector<const Entity*>& out) {
    // Two points cannot define a curve, so a curved path that short is drawn as a straight line.
    // The points are copied into `mem` because mleader_parts passes a local vector that is gone
    // after each leader line.
    if (curved && pts.size() >= 3) {
        auto* s = make<SplineData>(mem);
        s->degree = 3;
        s->fit_points = copy(mem, pts);
        s->flags = 8;
        s->normal = n;
        out.push_back(part(mem, EntityType::Spline, s, like));
        return;
    }
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) add_line(mem, like, pts[i], pts[i + 1], out);
}

// Brings arrow names to one spelling for the comparisons in add_arrow: "Open30" and "_open30" both
// give "_OPEN30". Only ASCII letters change case, and an empty name gives "_".
std::string upper_name(std::string_view s) {
    std::string u;
    u.reserve(s.size() + 1);
    if (s.empty() || s.front() != '_') u.push_back('_');
    for (char c : s) u.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    return u;
}

// An arrowhead with its tip at `tip`, pointing along `dir` (unit, towards
// the tip), `size` long, in the plane of normal `n`. Built-in shapes become
// plain entities; any other named block is inserted. Returns how far the
// leader line should keep back from the tip (the arrow body covers it).
double add_arrow(const Document& doc, Mem mem, const Entity& like, std::string_view name, Vec3 tip, Vec3 dir,
                 double size, Vec3 n, std::vector<const Entity*>& out) {
    // The negated comparison also turns away a NaN size. Nothing is drawn then, and the leader
    // line keeps its full length.
    if (!(size > 0.0) || !std::isfinite(size)) return 0.0;
    // `side` points to the left of `dir` as seen against the normal: with n = +z and dir = +x it
    // is +y.
    const Vec3 side = normalized(cross(n, dir));
    const Vec3 back = tip - dir * size;
    const std::string u = upper_name(name);
    if (name.empty() || u == "_CLOSEDFILLED" || u == "_CLOSEDBLANK" || u == "_CLOSED") {
        // The base of the head is a third of its length. For size 3, a tip at the origin and dir =
        // +x, the base corners are (-3, 0.5) and (-3, -0.5).
        const Vec3 p1 = back + side * (size / 6.0), p2 = back - side * (size / 6.0);
        if (u == "_CLOSEDBLANK" || u == "_CLOSED") {
            add_line(mem, like, tip, p1, out);
            add_line(mem, like, p1, p2, out);
            add_line(mem, like, p2, tip, out);
        } else {
            // The corners are world points. They can be stored as they are because with the
            // extrusion Z_AXIS the object system is the world system. Repeating the last corner
            // makes the four-cornered solid a triangle.
            auto* d = make<SolidData>(mem);
            d->corners[0] = p1;
            d->corners[1] = tip;
            d->corners[2] = p2;
            d->corners[3] = p2;
            d->present = 15;
            d->extrusion = Z_AXIS;
            out.push_back(part(mem, EntityType::Solid, d, like));
        }
        return size;
    }
    if (u == "_NONE") return 0.0;
    if (u == "_OBLIQUE" || u == "_ARCHTICK") {
        // The tick is centred on the tip, halfway between `dir` and `side`, and `size` long in
        // all. Size 2 along +x runs from about (-0.707, -0.707) to (0.707, 0.707). It covers none
        // of the line, hence the 0 returned.
        const Vec3 d45 = normalized(dir + side) * (size / 2.0);
        add_line(mem, like, tip - d45, tip + d45, out);
        return 0.0;
    }
    if (u == "_OPEN" || u == "_OPEN30" || u == "_OPEN90") {
        // `half` is half the opening per unit of length: tan(15°), about 0.268, opens the head by
        // 30 degrees, 1 opens it by 90, and 1/6 gives the outline of the closed head without its
        // base.
        const double half = u == "_OPEN30" ? std::tan(rad(15.0)) : u == "_OPEN90" ? 1.0 : 1.0 / 6.0;
        add_line(mem, like, tip, back - side * (size * half), out);
        add_line(mem, like, tip, back + side * (size * half), out);
        return 0.0;
    }
    if (u == "_DOT" || u == "_DOTSMALL" || u == "_DOTBLANK" || u == "_SMALL" || u == "_ORIGIN" || u == "_ORIGIN2") {
        auto* d = make<CircleData>(mem);
        d->center = tip;
        // For size 4 the radius is 1, or 0.25 for the two small variants.
        d->radius = size * (u == "_DOTSMALL" || u == "_SMALL" ? 1.0 / 16.0 : 0.25);
        d->extrusion = Z_AXIS;
        out.push_back(part(mem, EntityType::Circle, d, like));
        return 0.0;
    }
    // The name is tried as given, then in its upper-case form with the underscore. If neither
    // block exists, the call repeats with an empty name; that takes the first branch, so the
    // recursion is one level deep.
    const Block* blk = doc.block(name);
    if (!blk) blk = doc.block(u);
    if (!blk) return add_arrow(doc, mem, like, {}, tip, dir, size, n, out);
    // A user arrow block: drawn with its tip at the origin, pointing along +x.
    const Ocs ocs(n);
    // An insert keeps its position and rotation in the object system of its extrusion, so the tip
    // and the direction are converted before use. A direction of (0, -1) there gives -90 degrees,
    // stored as 270.
    const Vec3 d = ocs.from_wcs(dir);
    auto* ins = make<InsertData>(mem);
    ins->name = blk->name;
    ins->insert = ocs.from_wcs(tip);
    ins->scale = {size, size, size};
    ins->rotation = num::fmod_floor(deg(std::atan2(d.y, d.x)), 360.0);
    ins->extrusion = ocs.uz;
    out.push_back(part(mem, EntityType::Insert, ins, like));
    return size;
}

}  // namespace

void leader_parts(const Document& doc, const Entity& e, Mem mem, std::vector<const Entity*>& out) {
    const auto* ld = e.as<LeaderData>();
    if (!ld || ld->vertices.size() < 2) return;
    // The copy takes the dimension line colour, so that path and arrowhead share it while `e`
    // stays unchanged. Only 1 to 256 is accepted; other values leave the entity's own colour.
    Entity like = e;
    const auto clrd = dim_var(doc, e, ld->style, "dimclrd");
    if (clrd && clrd->as_int() > 0 && clrd->as_int() < 257) like.color = static_cast<int>(clrd->as_int());
    const Vec3 n = length(ld->extrusion) > 0.0 ? normalized(ld->extrusion) : Z_AXIS;
    const auto& v = ld->vertices;
    add_leader_path(mem, like, v, ld->path_type == 1, n, out);
    if (!ld->arrowhead) return;
    // The tip is the first vertex; the arrow points along the first segment.
    std::size_t k = 1;
    while (k < v.size() && length(v[0] - v[k]) <= 1e-12) ++k;
    // `k` has stopped at the first vertex more than 1e-12 away from the tip. If there is none, the
    // arrow has no direction and is left out; the path has already been added.
    if (k == v.size()) return;
    // A dimasz of 2.5 with a dimscale of 2 gives a head 5 long.
    const double size = dim_real(doc, e, ld->style, "dimasz", 2.5) * dim_scale(doc, e, ld->style);
    add_arrow(doc, mem, like, leader_arrow(doc, e, ld->style), v[0], normalized(v[0] - v[k]), size, n, out);
}

void mleader_parts(const Document& doc, const Entity& e, Mem mem, std::vector<const Entity*>& out) {
    const auto* ml = e.as<MultiLeaderData>();
    if (!ml) return;
    Entity lines_like = e, text_like = e, block_like = e;
    // raw_color always writes both values: a raw value it does not know gives 256 and no true
    // colour. The colours copied from `e` therefore do not survive these three calls.
    raw_color(ml->line_color, lines_like.color, lines_like.true_color);
    raw_color(ml->text_color, text_like.color, text_like.true_color);
    raw_color(ml->block_color, block_like.color, block_like.true_color);
    const Vec3 n = length(ml->text_normal) > 0.0 ? normalized(ml->text_normal) : Z_AXIS;
    const std::string_view arrow = block_name_of(doc, ml->arrowhead);
    // A size from the context is used as it is, while the general one still has to be scaled: 4 at
    // scale 2.5 gives 10.
    const double arrow_size = ml->context_arrow_size > 0.0 ? ml->context_arrow_size : ml->arrow_size * ml->scale;
    if (ml->leader_type != 0) {
        for (const MLeaderLeader& l : ml->leaders) {
            for (const MLeaderLine& line : l.lines) {
                // A local copy, because the leader's last point may be appended to it and its
                // first point moved back from the arrow. The stored line must not change.
                std::vector<Vec3> pts(line.vertices.begin(), line.vertices.end());
                if (l.has_last_point && (pts.empty() || length(pts.back() - l.last_point) > 1e-12))
                    pts.push_back(l.last_point);
                if (pts.size() < 2) continue;
                Entity like = lines_like;
                // Zero means that the line has no colour of its own and keeps the one shared by
                // all leader lines.
                if (line.color != 0) raw_color(line.color, like.color, like.true_color);
                std::size_t k = 1;
                while (k < pts.size() && length(pts[0] - pts[k]) <= 1e-12) ++k;
                double keep_back = 0.0;
                if (k < pts.size())
                    keep_back = add_arrow(doc, mem, like, arrow, pts[0], normalized(pts[0] - pts[k]), arrow_size, n, out);
                // Moves the start of the path to the base of the head. With a head of 4 and 10 to
                // the next distinct point, the path starts 4 further in; if that point is only 3
                // away, the path stays whole. A positive `keep_back` implies that `k` is a valid
                // index.
                if (keep_back > 0.0 && length(pts[k] - pts[0]) > keep_back)
                    pts[0] = pts[0] + normalized(pts[k] - pts[0]) * keep_back;
                add_leader_path(mem, like, pts, ml->leader_type == 2, n, out);
            }
            // The landing (dogleg) from where the leader ends towards the content.
            if (ml->dogleg && l.has_last_point && l.has_dogleg && l.dogleg_length > 0.0 &&
                length(l.dogleg_vector) > 0.0)
                add_line(mem, lines_like, l.last_point, l.last_point + normalized(l.dogleg_vector) * l.dogleg_length,
                         out);
        }
    }
    // Content type 2 shows text and 1 shows a block. With any other value only the leaders remain.
    if (ml->content_type == 2 && ml->has_text && !ml->text.empty()) {
        auto* t = make<MTextData>(mem);
        t->text = copy_text(mem, ml->text);
        // The style handle of the context goes before the general one whenever it is not zero.
        t->style = style_name_of(doc, ml->context_text_style ? ml->context_text_style : ml->text_style);
        t->insert = ml->text_location;
        t->height = ml->text_height > 0.0 ? ml->text_height : 2.5;
        t->has_height = true;
        t->width = ml->text_width;
        // A value outside 1 to 9 is no MTEXT attachment and becomes 1, top left.
        t->attachment = (ml->text_attachment >= 1 && ml->text_attachment <= 9) ? ml->text_attachment : 1;
        t->line_spacing = ml->line_spacing;
        t->extrusion = n;
        if (length(ml->text_direction) > 0.0) {
            t->direction = normalized(ml->text_direction);
            t->has_direction = true;
        } else {
            // Used only without a direction vector. The multileader holds this angle in radians,
            // MTEXT in degrees.
            t->rotation = deg(ml->text_rotation);
        }
        out.push_back(part(mem, EntityType::MText, t, text_like));
    } else if (ml->content_type == 1 && ml->has_block) {
        const std::string_view name = block_name_of(doc, ml->context_block ? ml->context_block : ml->block);
        if (!name.empty()) {
            const Ocs ocs(ml->block_normal);
            auto* ins = make<InsertData>(mem);
            ins->name = name;
            // The block position is a world point, whereas an insert wants it in the object system
            // of the block's normal.
            ins->insert = ocs.from_wcs(ml->block_position);
            ins->scale = ml->context_block_scale;
            ins->rotation = deg(ml->context_block_rotation);
            ins->extrusion = ocs.uz;
            out.push_back(part(mem, EntityType::Insert, ins, block_like));
        }
    }
}

// The views refer to string literals and need no storage. Only lower-case letters are known; for
// an empty result tolerance_field keeps the letter itself.
std::string_view gdt_symbol(char c) {
    switch (c) {
    case 'a': return "\u2220";  // angularity
    case 'b': return "\u22A5";  // perpendicularity
    case 'c': return "\u23E5";  // flatness
    case 'd': return "\u2313";  // profile of a surface
    case 'e': return "\u25CB";  // circularity
    case 'f': return "\u2225";  // parallelism
    case 'g': return "\u232D";  // cylindricity
    case 'h': return "\u2197";  // circular run-out
    case 'i': return "\u232F";  // symmetry
    case 'j': return "\u2316";  // position
    case 'k': return "\u2312";  // profile of a line
    case 'l': return "\u24C1";  // least material condition
    case 'm': return "\u24C2";  // maximum material condition
    case 'n': return "\u2300";  // diameter
    case 'p': return "\u24C5";  // projected tolerance zone
    case 'r': return "\u25CE";  // concentricity
    case 's': return "\u24C8";  // regardless of feature size
    case 't': return "\u2330";  // total run-out
    case 'u': return "\u23E4";  // straightness
    default: return {};
    }
}

namespace {

// One field of a feature control frame as plain text: symbols of the GDT
// font ({\Fgdt;j}) become their characters, other codes are resolved as in
// MTEXT.
std::string tolerance_field(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '{' && s.compare(i, 6, "{\\Fgdt") == 0) {
            const std::size_t semi = s.find(';', i);
            const std::size_t close = s.find('}', i);
            // The group counts only if a semicolon comes before its closing brace; otherwise it is
            // read as ordinary text below. The field "{\Fgdt;n}0.1{\Fgdt;m}" gives the diameter
            // sign, 0.1 and a circled M.
            if (semi != std::string_view::npos && close != std::string_view::npos && semi < close) {
                for (std::size_t j = semi + 1; j < close; ++j) {
                    const std::string_view sym = gdt_symbol(s[j]);
                    if (sym.empty()) out += s[j];
                    else out += sym;
                }
                i = close + 1;
                continue;
            }
        }
        // The search starts one past `i` so that a brace which opens no symbol group is consumed
        // with its text. Starting at `i` would find the same brace again and the loop would never
        // advance.
        const std::size_t next = s.find('{', i + 1);
        const std::size_t end = next == std::string_view::npos ? s.size() : next;
        out += mtext_plain(s.substr(i, end - i));
        i = end;
    }
    return out;
}

// Empty pieces are kept and there is always at least one: "a%%v%%vb" gives "a", "" and "b". `sep`
// must not be empty, or the search would stay in place.
std::vector<std::string_view> split(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    for (std::size_t k; (k = s.find(sep, at)) != std::string_view::npos; at = k + sep.size()) out.push_back(s.substr(at, k - at));
    out.push_back(s.substr(at));
    return out;
}

}  // namespace

void tolerance_parts(const Document& doc, const Entity& e, Mem mem, std::vector<const Entity*>& out) {
    const auto* tol = e.as<ToleranceData>();
    if (!tol || tol->text.empty()) return;
    const double k = dim_scale(doc, e, tol->style);
    double h = dim_real(doc, e, tol->style, "dimtxt", 2.5) * k;
    if (!(h > 0.0)) h = 2.5 * k;
    const double gap = std::abs(dim_real(doc, e, tol->style, "dimgap", 0.625)) * k;
    const Vec3 n = length(tol->extrusion) > 0.0 ? normalized(tol->extrusion) : Z_AXIS;
    // Without a usable direction the frame runs along the x axis of the object system. `y` then
    // points up in the frame's plane.
    Vec3 x = normalized(tol->direction);
    if (!(length(x) > 0.0)) x = Ocs(n).ux;
    const Vec3 y = normalized(cross(n, x));
    const Ocs ocs(n);
    const Vec3 xo = ocs.from_wcs(x);
    const double rot = num::fmod_floor(deg(std::atan2(xo.y, xo.x)), 360.0);
    const std::string_view style_name = [&]() -> std::string_view {
        const auto t = dim_var(doc, e, tol->style, "dimtxsty");
        if (t && (t->code == 340 || t->code == 1005)) return style_name_of(doc, static_cast<std::uint64_t>(t->num.i));
        return "Standard";
    }();
    // Rows (^J) of boxes (%%v), each row twice the text height high, the
    // insertion point at the middle of the first row's left edge.
    const double row_h = 2.0 * h;
    const std::vector<std::string_view> rows = split(tol->text, "^J");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Rows go downwards from the insertion point. With a text height of 2.5 a row is 5 high
        // and the centres lie at 0, -5 and -10. An empty row still takes its place.
        const double yc = -static_cast<double>(r) * row_h;
        const std::vector<std::string_view> fields = split(rows[r], "%%v");
        double xl = 0.0;
        for (const std::string_view f : fields) {
            const std::string txt = tolerance_field(f);
            std::string trimmed = txt;
            while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
            const std::size_t chars = utf8::length(trimmed);
            // A single character gets a square box. Longer text is estimated at 0.8 of the height
            // per character: four characters at height 2.5 with a gap of 0.625 give 8 + 1.25 =
            // 9.25. Counting characters instead of bytes keeps a symbol one wide.
            const double w = chars <= 1 ? row_h : chars * 0.8 * h + 2.0 * gap;
            // An empty field draws no box and does not move `xl`, so the next field takes its
            // place.
            if (trimmed.empty()) continue;
            const Vec3 p0 = tol->insert + x * xl + y * (yc - row_h / 2.0);
            const Vec3 p1 = p0 + x * w, p2 = p1 + y * row_h, p3 = p0 + y * row_h;
            add_line(mem, e, p0, p1, out);
            add_line(mem, e, p1, p2, out);
            add_line(mem, e, p2, p3, out);
            add_line(mem, e, p3, p0, out);
            auto* t = make<TextData>(mem);
            t->text = copy_text(mem, trimmed);
            t->style = style_name;
            t->height = h;
            t->has_height = true;
            t->rotation = rot;
            t->halign = 1;
            t->valign = 2;
            t->extrusion = n;
            // The text is centred on the middle of its box. The box lines use world points, but
            // TEXT wants this point in the object system of `n`.
            const Vec3 mid = ocs.from_wcs(tol->insert + x * (xl + w / 2.0) + y * yc);
            t->insert = mid;
            t->align = mid;
            t->has_align = true;
            out.push_back(part(mem, EntityType::Text, t, e));
            xl += w;
        }
    }
}

}  // namespace vm::dxf::detail
