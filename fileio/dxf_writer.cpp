// The DXF writer: versions, the document frame (code page, units,
// linetypes, layers, text styles), the entity loop with the plain kinds,
// hatches and laser text, and the underlays. Dimensions, leaders and texts
// are in dxf_writer_dims.cpp.
#include "fileio/dxf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <set>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "core/model/finite_entity.h"
#include "core/model/hatch.h"
#include "core/model/linetypes.h"
#include "fileio/dxf/versions.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf/writer_names.h"
#include "fileio/dxf_reader.h"
#include "fileio/dxf_writer_impl.h"
#include "fileio/writers/empty_drawing.h"

namespace vm::dxf_writer {

namespace {

dxf::Vec3 v3(Pt p) { return {p.x, p.y, 0.0}; }

constexpr int INSUNITS_NONE = 0;
constexpr int INSUNITS_MM = 4;

// $INSUNITS of a drawing: the units its source file declared, millimetres
// when it declared none. A code outside -32767…32767 (-32768, the lowest
// 16-bit value, included) came from a broken file and is not written back.
int header_units(const Document& doc) {
    const int u = doc.source_units;
    constexpr int widest = std::numeric_limits<std::int16_t>::max();
    if (u == INSUNITS_NONE || u < -widest || u > widest) return INSUNITS_MM;
    return u;
}

bool finite(double v) { return std::isfinite(v); }

// Whether an entity's reach (a centre and a radius apart, a bulge arc's
// middle) stays within the numbers a file holds: finite values may still
// add up beyond them (a circle of radius 1e308 at x = 1e308), and the
// drawing's extents, which the header carries, would not be numbers then.
bool reach_fits(const Entity& e) {
    const auto span = [](Pt c, double r) {
        return finite(c.x - r) && finite(c.x + r) && finite(c.y - r) && finite(c.y + r);
    };
    switch (e.kind()) {
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            return span(c.center, std::fabs(c.radius));
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return span(a.center, std::fabs(a.radius));
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            return span(el.center, std::hypot(el.major.x, el.major.y));
        }
        case Kind::Polyline: {
            const auto& v = static_cast<const Polyline&>(e).vertices;
            for (std::size_t i = 0; i + 1 < v.size(); ++i) {
                const double s = v[i].bulge / 2;
                const double mx = v[i].x / 2 + v[i + 1].x / 2, my = v[i].y / 2 + v[i + 1].y / 2;
                if (!finite(mx + (v[i + 1].y - v[i].y) * s) || !finite(my - (v[i + 1].x - v[i].x) * s)) return false;
            }
            return true;
        }
        case Kind::Line:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension:
        case Kind::Entity: return true;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- versions

bool is_cut_geometry(const Entity& e) {
    return std::find(GEOMETRY.begin(), GEOMETRY.end(), e.kind()) != GEOMETRY.end() && !linetypes::is_axis(e);
}

bool is_dxf_version(std::string_view code) {
    for (const DxfVersion& v : DXF_VERSIONS)
        if (v.code == code) return true;
    return false;
}

std::string_view dxf_hint(std::string_view code) {
    for (const DxfHint& h : DXF_HINTS)
        if (h.code == code) return h.hint;
    return {};
}

std::string version_label(std::string_view code) {
    if (code.empty()) return {};
    std::string_view name = dxf::release_name(code);
    for (const DxfVersion& v : DXF_VERSIONS)
        if (v.code == name) return "DXF " + std::string(v.label);
    while (!name.empty() && name.front() == 'R') name.remove_prefix(1);
    return "DXF " + std::string(name);
}

Built::Built() = default;
Built::Built(Built&&) noexcept = default;
Built& Built::operator=(Built&&) noexcept = default;
Built::~Built() = default;

std::string_view nothing_to_write(const Document& doc, bool contours_only) {
    if (doc.entities.empty() && (contours_only || doc.underlays.empty())) return writers::EMPTY_MESSAGE;
    if (!contours_only) return {};
    for (const auto& e : doc.entities)
        if (is_cut_geometry(*e)) return {};
    return writers::NOTHING_TO_CUT_MESSAGE;
}

Built build_dxf(const Document& doc, std::string_view version, bool contours_only) {
    if (!is_dxf_version(version)) throw dxf::DxfError("Nieobsługiwana wersja DXF: " + std::string(version));
    Built out;
    // The code page of the versions before R2007 is Windows-1250 (the
    // layer's default); from R2007 on the file is UTF-8.
    out.dxf = std::make_unique<dxf::NewDocument>(version);
    detail::Writer w(doc, *out.dxf, contours_only);
    w.write_frame();
    w.write_entities();
    w.write_underlays();
    out.warnings = w.warnings();
    out.entities = w.written;
    return out;
}

std::vector<std::string> export_dxf(const Document& doc, const std::string& path, std::string_view version,
                                    bool contours_only) {
    Built b = build_dxf(doc, version, contours_only);
    b.dxf->save_file(path);
    return std::move(b.warnings);
}

// ---------------------------------------------------------------- the writer

namespace detail {

double round_half_even(double x) {
    const double r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
    return r;
}

Writer::Writer(const Document& doc_, dxf::NewDocument& d_, bool contours_only_)
    : doc(doc_), d(d_), msp(d_.modelspace()), v(d_.version_number()), acad(d_.version()),
      contours_only(contours_only_) {}

void Writer::write_frame() {
    dxf::HeaderWriter& h = d.header();
    // R12 has no unit variable. Every other version says the drawing's units:
    // a drawing read unscaled from a file that declared other units (inches)
    // declares them again, so that other programs read it at the size it
    // had; a drawing without units, or in millimetres, says millimetres.
    if (v > 1009) h.set_int("$INSUNITS", header_units(doc));
    h.set_int("$MEASUREMENT", 1);
    write_style();

    // Linetypes: every name of a layer or an entity, in code-point order,
    // defined by its canonical key unless the table already has that.
    std::set<std::string> names;
    for (const Layer& l : doc.layers)
        if (!l.linetype.empty()) names.insert(l.linetype);
    for (const auto& e : doc.entities)
        if (e->linetype && !e->linetype->empty()) names.insert(*e->linetype);
    for (const std::string& name : names) {
        const auto key = linetypes::canonical(name);
        if (!key || *key == "Continuous" || d.has_linetype(*key)) continue;
        const linetypes::Linetype* lt = linetypes::find(*key);
        if (!lt) continue;
        d.add_linetype({std::string(*key), std::string(lt->description), lt->pattern});
    }

    // Layers in the drawing's order. A hidden layer is written switched off
    // (its colour number negative, as every version reads it), so that it
    // comes back hidden instead of showing what the user had put away.
    for (const Layer& l : doc.layers) {
        dxf::Attribs c;
        set_color(c, colors::Color(doc.layer_color(l.name)));
        const int off = l.visible ? 1 : -1;
        if (l.name == "0") {
            dxf::LayerDef& zero = d.layer("0");
            if (c.color >= 1 && c.color <= 255) zero.color = c.color;
            zero.color = off * std::abs(zero.color);
            zero.true_color = c.true_color;
            continue;
        }
        note_layer(l.name);
        dxf::LayerDef& def = d.layer(l.name);
        def.color = off * (c.color >= 1 && c.color <= 255 ? c.color : 7);
        def.true_color = c.true_color;
        if (d.has_linetype(l.linetype)) {
            def.linetype = l.linetype;
        } else if (const auto key = linetypes::canonical(l.linetype); key && d.has_linetype(*key)) {
            def.linetype = std::string(*key);
        } else {
            def.linetype = "Continuous";
        }
        note_linetype(l.linetype, def.linetype);
    }
}

void Writer::note_layer(const std::string& name) {
    if (!dxf::needs_table_name(name) || !renamed_layers_seen_.insert(name).second) return;
    renamed_layers_.push_back("„" + name + "” → „" + dxf::table_name(name) + "”");
}

void Writer::note_linetype(const std::string& name, std::string_view written) {
    if (written.empty() || dxf::iequals(name, written) || !replaced_linetypes_seen_.insert(name).second) return;
    replaced_linetypes_.push_back(name + " → " + std::string(written));
}

void Writer::set_color(dxf::Attribs& at, const colors::Color& c) {
    if (!c) return;
    const colors::DxfColor dc = colors::dxf_attribs(c, acad);
    if (colors::is_true(c) && !dc.true_color) ++true_colors_;
    at.color = dc.color.value_or(256);
    at.true_color = dc.true_color.value_or(-1);
}

std::string_view Writer::linetype_of(const std::string& name) {
    auto it = linetypes_.find(name);
    if (it != linetypes_.end()) return it->second;
    std::string resolved;
    if (d.has_linetype(name)) resolved = name;
    else if (const auto key = linetypes::canonical(name); key && d.has_linetype(*key)) resolved = std::string(*key);
    note_linetype(name, resolved);
    return linetypes_.emplace(name, std::move(resolved)).first->second;
}

dxf::Attribs Writer::attribs(const Entity& e) {
    dxf::Attribs at;
    at.layer = e.layer;
    if (e.layer != last_layer_) {  // entities of one layer come in runs
        last_layer_ = e.layer;
        note_layer(e.layer);
    }
    set_color(at, e.color);
    if (e.linetype && !e.linetype->empty()) at.linetype = linetype_of(*e.linetype);
    return at;
}

void Writer::write_entities() {
    std::size_t n = 0;
    for (const auto& ptr : doc.entities) {
        const Entity& e = *ptr;
        const std::size_t index = n++;  // counted over every entity, written or not
        if (contours_only && !is_cut_geometry(e)) continue;
        const std::size_t before = msp.size();
        const dxf::Attribs at = attribs(e);
        // One entity the file cannot hold (numbers beyond what DXF writes)
        // is left out with a warning naming it; the rest is saved.
        try {
            write_entity(e, at, index);
        } catch (const dxf::DxfError& ex) {
            std::string why = ex.what();
            if (!why.empty() && why.back() == '.') why.pop_back();
            refused_.push_back("nie zapisano obiektu " + std::string(e.type()) + " nr " +
                               num::int_text(static_cast<long long>(index + 1)) + ": " + why);
        }
        if (msp.size() > before) ++written;
    }
}

void Writer::write_entity(const Entity& e, const dxf::Attribs& at, std::size_t index) {
    index_ = index;
    // (A value that is not a number is named by the writer of the value.)
    if (finite_entity(e) && !reach_fits(e)) throw dxf::DxfError("zasięg obiektu przekracza zakres liczb pliku DXF");
    {
        switch (e.kind()) {
            case Kind::Dimension: {
                const auto& dim = static_cast<const Dimension&>(e);
                if (dim.is_leader()) {
                    add_leader(dim, at, index);
                } else {
                    try {
                        add_dimension(dim, at);
                    } catch (const std::exception&) {
                        explode_dimension(dim, at);
                    }
                }
                break;
            }
            case Kind::Line: {
                const auto& l = static_cast<const Line&>(e);
                msp.add_line({.start = v3(l.p1), .end = v3(l.p2)}, at);
                break;
            }
            case Kind::PointEnt:
                msp.add_point({.location = v3(static_cast<const PointEnt&>(e).pos)}, at);
                break;
            case Kind::Circle: {
                const auto& c = static_cast<const Circle&>(e);
                msp.add_circle({.center = v3(c.center), .radius = c.radius}, at);
                break;
            }
            case Kind::Arc: {
                const auto& a = static_cast<const Arc&>(e);
                msp.add_arc({.center = v3(a.center), .radius = a.radius, .start_angle = a.start, .end_angle = a.end},
                            at);
                break;
            }
            case Kind::Ellipse: add_ellipse(static_cast<const Ellipse&>(e), at); break;
            case Kind::Polyline: {
                const auto& p = static_cast<const Polyline&>(e);
                if (p.vertices.size() >= 2) add_poly(msp, p.vertices, p.closed, at);
                break;
            }
            case Kind::Hatch: add_hatch(static_cast<const Hatch&>(e), at); break;
            case Kind::LaserText: add_laser_text(static_cast<const LaserText&>(e), at, index); break;
            case Kind::Text: add_text(static_cast<const Text&>(e), at); break;
            case Kind::Entity: break;
        }
    }
}

// ---------------------------------------------------------------- polylines

dxf::EntityRef Writer::add_poly(dxf::Space& space, const std::vector<Vertex>& verts, bool closed,
                                const dxf::Attribs& at, double width) {
    scratch_.clear();
    scratch_.reserve(verts.size());
    for (const Vertex& p : verts) scratch_.push_back({p.x, p.y, 0.0, 0.0, p.bulge});
    dxf::LwPolylineData pd;
    pd.vertices = scratch_;
    pd.flags = closed ? 1 : 0;
    pd.const_width = width;
    return space.add_lwpolyline(pd, at);
}

dxf::EntityRef Writer::add_poly(dxf::Space& space, const Path& pts, bool closed, const dxf::Attribs& at) {
    scratch_.clear();
    scratch_.reserve(pts.size());
    for (const Pt& p : pts) scratch_.push_back({p.x, p.y, 0.0, 0.0, 0.0});
    dxf::LwPolylineData pd;
    pd.vertices = scratch_;
    pd.flags = closed ? 1 : 0;
    return space.add_lwpolyline(pd, at);
}

// ---------------------------------------------------------------- ellipse

void Writer::add_ellipse(const Ellipse& e, const dxf::Attribs& at) {
    // A ratio above 1 is written with the axes swapped; the drawing's
    // entity stays as it is.
    Ellipse c(e.center, e.major, e.ratio, e.start, e.end);
    c.normalize();
    const double sweep = c.sweep();
    const bool full = c.is_full();
    if (v == 1009) {
        // R12 has no ELLIPSE: arcs fitted to a dense sampling, 2048
        // intervals for the whole ellipse, never fewer than 64.
        const int n = std::max(64, static_cast<int>(std::ceil(2048.0 * sweep / (2 * std::numbers::pi))));
        std::vector<Pt> pts;
        pts.reserve(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) pts.push_back(c.point_at(c.start + sweep * i / n));
        if (full) pts.back() = pts.front();
        add_poly(msp, geom::fit_arcs(pts, full), full, at);
        return;
    }
    dxf::EllipseData ed;
    ed.center = v3(c.center);
    ed.major_axis = v3(c.major);
    ed.ratio = std::clamp(c.ratio, 1e-6, 1.0);
    if (full) {
        ed.start_param = 0.0;
        ed.end_param = 2 * std::numbers::pi;
    } else {
        ed.start_param = num::fmod_floor(c.start, 2 * std::numbers::pi);
        ed.end_param = ed.start_param + sweep;
    }
    msp.add_ellipse(ed, at);
}

// ---------------------------------------------------------------- hatch

void Writer::add_hatch(const Hatch& h, const dxf::Attribs& at) {
    Paths loops;
    for (const Path& l : h.loops)
        if (l.size() >= 3) loops.push_back(l);
    if (loops.empty()) return;

    if (v == 1009) {
        // R12 has no HATCH: pattern lines become LINEs, a fill is lost.
        if (h.is_solid()) {
            ++solid_fills_;
            return;
        }
        const auto& segments = h.hatch_lines();
        if (h.is_too_dense()) {
            ++too_dense_;
            return;
        }
        for (const hatch::Segment& s : segments) msp.add_line({.start = v3(s.a), .end = v3(s.b)}, at);
        return;
    }

    // Boundary paths: closed polylines of the loop points; a loop whose
    // first point lies inside none of the others is external.
    std::vector<std::vector<dxf::HatchVertex>> vertices(loops.size());
    std::vector<dxf::HatchPath> paths(loops.size());
    Paths one(1);
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const Pt first = loops[i].front();
        bool external = true;
        for (std::size_t j = 0; j < loops.size() && external; ++j) {
            if (j == i) continue;
            one[0].swap(loops[j]);
            external = !hatch::point_in_loops(one, first.x, first.y);
            one[0].swap(loops[j]);
        }
        for (const Pt& p : loops[i]) vertices[i].push_back({p.x, p.y, 0.0});
        paths[i].flags = 2 | (external ? 1 : 0);
        paths[i].closed = true;
        paths[i].vertices = vertices[i];
    }

    dxf::HatchData hd;
    hd.paths = paths;
    hd.style = 0;
    if (h.is_solid()) {
        hd.pattern_name = hatch::SOLID;
        hd.solid = true;
        hd.pattern_type = 1;
        msp.add_hatch(hd, at);
        return;
    }
    // The pattern's definition as DXF stores it: scaled and rotated by the
    // hatch's scale and angle; the hatch's own definition when it has one
    // (custom), else the library's of the name, else ANSI31's.
    const std::string name = hatch::upper_name(h.pattern);
    const bool own = h.base && !h.base->empty();
    const double scale = h.scale == 0.0 ? 1.0 : h.scale;
    const std::optional<hatch::Pattern> scaled = hatch::scaled_pattern(h.pattern, h.scale, h.angle, h.base);
    std::vector<dxf::PatternLine> lines;
    if (scaled)
        for (const hatch::LineFamily& f : *scaled)
            lines.push_back({f.angle, {f.base.x, f.base.y}, {f.offset.x, f.offset.y}, f.dashes});
    hd.pattern_name = name;
    hd.pattern_type = own ? 2 : 1;
    hd.pattern_angle = h.angle;
    hd.pattern_scale = scale;
    hd.pattern = lines;
    msp.add_hatch(hd, at);
}

// ---------------------------------------------------------------- laser text

namespace {

nlohmann::ordered_json ltext_params(const LaserText& t) {
    nlohmann::ordered_json j;
    j["text"] = t.text;
    j["height"] = t.height;
    j["rotation"] = t.rotation;
    j["halign"] = to_key(t.halign);
    j["valign"] = to_key(t.valign);
    j["font"] = t.font;
    j["bold"] = t.bold;
    j["italic"] = t.italic;
    j["mode"] = std::string(to_key(t.mode));
    j["bridge"] = t.bridge;
    j["bridges"] = t.bridges;
    j["bridge_dir"] = std::string(to_key(t.bridge_dir));
    j["spacing"] = t.spacing;
    j["bar"] = t.bar;
    j["pos"] = nlohmann::ordered_json::array({t.pos.x, t.pos.y});
    return j;
}

}  // namespace

void Writer::add_record(dxf::Space& space, dxf::EntityRef ref, std::string_view tag, const std::string& id,
                        const std::string& json) {
    std::vector<dxf::Tag> tags;
    tags.reserve(2 + json.size() / XDATA_CHUNK + 1);
    tags.push_back(dxf::Tag::text(1000, tag));
    tags.push_back(dxf::Tag::text(1000, id));
    // The JSON is ASCII, so characters and bytes agree.
    for (std::size_t i = 0; i < json.size(); i += XDATA_CHUNK)
        tags.push_back(dxf::Tag::text(1000, std::string_view(json).substr(i, XDATA_CHUNK)));
    space.add_xdata(ref, APPID, tags);
}

void Writer::add_laser_text(const LaserText& t, const dxf::Attribs& at, std::size_t n) {
    d.add_appid(APPID);
    const std::string id = "LT" + num::int_text(static_cast<long long>(n));
    bool first = true;
    for (Path ring : t.contours()) {
        if (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
        if (ring.size() < 3) continue;
        const dxf::EntityRef ref = add_poly(msp, ring, true, at);
        std::string params;
        if (first) {
            params = dimstyle::json_text(ltext_params(t));
            note_params("tekst laserowy", std::max(utf8::length(t.text), utf8::length(t.font)), params.size());
        }
        add_record(msp, ref, "LTEXT", id, params);
        first = false;
    }
    // No font services, or a text without visible letters: nothing to cut.
    if (first) ++ltext_without_contours_;
}

// ---------------------------------------------------------------- text styles

std::string_view Writer::text_style(const Text& t) {
    if (t.font.empty()) return {};
    std::string key = t.font;
    key += '\x01';
    key += t.bold ? '1' : '0';
    key += t.italic ? '1' : '0';
    if (auto it = styles_.find(key); it != styles_.end()) return it->second;

    std::string raw = t.font;
    if (t.bold) raw += " B";
    if (t.italic) raw += " I";
    // Letters and digits of any script, blanks, "_" and "-" stay; anything
    // else becomes "_"; at most 60 characters.
    std::string name;
    std::size_t count = 0;
    for (std::size_t i = 0; i < raw.size() && count < 60; ++count) {
        const std::size_t from = i;
        const char32_t cp = utf8::decode(raw, i);
        if (utf8::is_alnum(cp) || cp == U' ' || cp == U'_' || cp == U'-') name.append(raw, from, i - from);
        else name.push_back('_');
    }
    if (!d.has_text_style(name)) {
        // The font file a CAD program looks for, and the TrueType font data
        // from which this program's reader takes the font back.
        std::string file;
        for (char c : t.font) {
            if (c == ' ') continue;
            file.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        file += ".ttf";
        dxf::TextStyleDef st;
        st.name = name;
        st.font = file;
        st.family = t.font;
        st.bold = t.bold;
        st.italic = t.italic;
        d.add_text_style(st);
    }
    return styles_.emplace(std::move(key), std::move(name)).first->second;
}

// ---------------------------------------------------------------- underlays

void Writer::write_underlays() {
    if (doc.underlays.empty() || contours_only) return;
    if (v == 1009) {
        underlays_ = doc.underlays.size();  // R12 has no images
        return;
    }
    for (const Underlay& u : doc.underlays) {
        try {
            for (double x : {u.x, u.y, u.width, u.rotation, u.opacity})
                if (!finite(x)) throw dxf::DxfError("nieprawidłowe położenie lub rozmiar");
            if (u.px_w < 1 || u.px_h < 1 || !(u.width > 0.0)) throw dxf::DxfError("nieprawidłowy rozmiar obrazu");
            if (!d.has_layer(UNDERLAY_LAYER)) d.layer(UNDERLAY_LAYER).color = 8;
            const std::uint64_t def = d.add_image_def(
                {.file_name = u.path, .size = {static_cast<double>(u.px_w), static_cast<double>(u.px_h)}});
            // Square pixels: height = width · px_h / px_w.
            const double px = u.width / u.px_w;
            const double r = u.rotation * std::numbers::pi / 180.0;
            const double c = std::cos(r), s = std::sin(r);
            dxf::ImageData img;
            img.insert = {u.x, u.y, 0.0};
            img.u = {c * px, s * px, 0.0};
            img.v = {-s * px, c * px, 0.0};
            img.size = {static_cast<double>(u.px_w), static_cast<double>(u.px_h)};
            img.image_def = def;
            // Bit 1 shows the image; 2 (shown when not aligned) as images
            // are usually written.
            img.flags = u.visible ? 3 : 2;
            img.fade = static_cast<int>(round_half_even(std::clamp(1.0 - u.opacity, 0.0, 1.0) * 100.0));
            dxf::Attribs at;
            at.layer = UNDERLAY_LAYER;
            msp.add_image(img, at);
        } catch (const std::exception& ex) {
            underlay_errors_.push_back("nie zapisano obrazu podkładowego „" + u.path + "”: " + ex.what());
        }
    }
}

// ---------------------------------------------------------------- warnings

void Writer::note_params(std::string_view what, std::size_t longest_text, std::size_t json_size) {
    if (longest_text <= dxf_reader::MAX_PARAM_TEXT && json_size <= dxf_reader::MAX_PARAM_JSON) return;
    params_beyond_reader_.push_back(std::string(what) + " (obiekt nr " +
                                    num::int_text(static_cast<long long>(index_ + 1)) + ")");
}

std::vector<std::string> Writer::warnings() const {
    std::vector<std::string> out;
    if (ltext_without_contours_)
        out.push_back("pominięto teksty laserowe bez konturów (brak czcionek lub pusty tekst): " +
                      num::int_text(static_cast<long long>(ltext_without_contours_)));
    // What a DXF file cannot hold under the drawing's own names.
    auto listed = [](std::string head, const std::vector<std::string>& items) {
        for (std::size_t i = 0; i < items.size(); ++i) head += (i ? ", " : "") + items[i];
        return head;
    };
    if (!replaced_linetypes_.empty())
        out.push_back(listed("rodzaje linii zapisane pod nazwami znanymi w DXF: ", replaced_linetypes_));
    if (!renamed_layers_.empty())
        out.push_back(listed("nazwy warstw zmienione (znaki niedozwolone w DXF): ", renamed_layers_));
    for (const std::string& e : refused_) out.push_back(e);
    for (const std::string& e : cut_texts_) out.push_back(e);
    if (!params_beyond_reader_.empty())
        out.push_back(listed("tekst dłuższy niż " + num::int_text(static_cast<long long>(dxf_reader::MAX_PARAM_TEXT)) +
                                 " znaków — po wczytaniu zostanie sama geometria: ",
                             params_beyond_reader_));
    for (const std::string& e : underlay_errors_) out.push_back(e);
    std::vector<std::string> lost;
    auto count = [](std::size_t n) { return "×" + num::int_text(static_cast<long long>(n)); };
    if (solid_fills_) lost.push_back("wypełnienia" + count(solid_fills_));
    if (too_dense_) lost.push_back("kreskowania zbyt gęste" + count(too_dense_));
    if (underlays_) lost.push_back("obrazy podkładowe" + count(underlays_));
    if (true_colors_)
        lost.push_back("kolory RGB" + count(true_colors_) + " (zastąpione najbliższymi kolorami z palety)");
    if (!lost.empty()) {
        std::string line = "zapis w wersji " + version_label(acad) + " pominął: ";
        for (std::size_t i = 0; i < lost.size(); ++i) line += (i ? ", " : "") + lost[i];
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace detail

}  // namespace vm::dxf_writer
