// The DXF writer's second half: the dimension style in the header, native
// DIMENSIONs with their style override and their drawn block, the exploded
// form of dimensions that cannot be written natively, leaders as plain parts
// tied together by the program's XDATA record, and the TEXT and MTEXT output
// of text entities.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf_writer.h"
#include "fileio/dxf_writer_impl.h"

namespace vm::dxf_writer::detail {

namespace ds = vm::dimstyle;

namespace {

dxf::Vec3 v3(Pt p) { return {p.x, p.y, 0.0}; }

double deg(double rad) { return rad * 180.0 / std::numbers::pi; }

using geom::finite;

// MTEXT attachment point (71) of an alignment, a baseline taken as bottom.
int attachment(HAlign halign, VAlign valign) {
    int row = 2;
    switch (valign) {
        case VAlign::Top: row = 0; break;
        case VAlign::Middle: row = 1; break;
        case VAlign::Bottom:
        case VAlign::Baseline: row = 2; break;
    }
    return row * 3 + to_key(halign) + 1;
}

// MTEXT content of a text: line breaks become paragraphs; a backslash and
// braces are escaped, since in MTEXT they start formatting codes and
// groups and would otherwise be lost or turn into breaks.
std::string mtext_content(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '\n': out += "\\P"; break;
            case '\\': out += "\\\\"; break;
            case '{': out += "\\{"; break;
            case '}': out += "\\}"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

bool has_break(const Text& t) { return t.text.find('\n') != std::string::npos; }

dxf::SolidData triangle(Pt a, Pt b, Pt c) {
    dxf::SolidData sd;
    sd.corners[0] = v3(a);
    sd.corners[1] = v3(b);
    sd.corners[2] = v3(c);
    sd.present = 7;  // the fourth corner repeats the third
    return sd;
}

Pt centroid(const Path& p) {
    Pt c{0, 0};
    for (const Pt& q : p) c = c + q;
    return c * (1.0 / static_cast<double>(p.size()));
}

// The box around the label texts of a drawing; none without texts.
std::optional<Box> texts_box(const DimPrimitives& pr) {
    std::optional<Box> box;
    for (const auto& t : pr.texts) {
        const Box b = t->bbox();
        if (!box) box = b;
        else box = Box{std::min(box->xmin, b.xmin), std::min(box->ymin, b.ymin), std::max(box->xmax, b.xmax),
                       std::max(box->ymax, b.ymax)};
    }
    return box;
}

}  // namespace

// ---------------------------------------------------------------- style

void Writer::write_style() {
    const ds::DimStyle fallback;
    const ds::DimStyle& st = doc.dim_style ? *doc.dim_style : fallback;
    dxf::HeaderWriter& h = d.header();
    h.set_real("$DIMSCALE", doc.dimscale);
    h.set_int("$DIMDEC", st.decimals);
    h.set_real("$DIMTXT", st.text_h);
    h.set_real("$DIMASZ", st.arrow);
    h.set_real("$DIMEXO", st.ext_gap);
    h.set_real("$DIMEXE", st.ext_over);
    h.set_real("$DIMGAP", st.text_gap);
    h.set_int("$DIMTAD", ds::dxf_tad(st.text_pos));
    h.set_int("$DIMZIN", st.keep_zeros ? 0 : 8);
    h.set_real("$DIMTFAC", st.tol_h);
    // The whole style for this program's reader; only from R2004 on.
    if (v >= 1018) {
        try {
            h.add_custom(STYLE_TAG, st.to_json_text());
        } catch (const std::exception&) {
        }
    }
}

// ---------------------------------------------------------------- override

std::vector<dxf::DimOverride> Writer::dim_override(const Dimension& e) {
    using dxf::NewDocument;
    const ds::DimStyle& st = *e.style;
    const bool basic = e.has_tol() && e.tol == TolKind::Basic;
    std::vector<dxf::DimOverride> ov;
    ov.push_back(NewDocument::dim_var("dimtxt", st.text_h));
    ov.push_back(NewDocument::dim_var("dimasz", st.arrow));
    ov.push_back(NewDocument::dim_var("dimexo", st.ext_gap));
    ov.push_back(NewDocument::dim_var("dimexe", st.ext_over));
    // A negative gap draws the text in a frame (basic dimension).
    ov.push_back(NewDocument::dim_var("dimgap", basic ? -std::fabs(st.text_gap) : st.text_gap));
    ov.push_back(NewDocument::dim_var("dimscale", e.k));
    ov.push_back(NewDocument::dim_var("dimdec", st.decimals));
    ov.push_back(NewDocument::dim_var("dimdsep", st.comma ? 44 : 46));
    ov.push_back(NewDocument::dim_var("dimzin", st.keep_zeros ? 0 : 8));
    ov.push_back(NewDocument::dim_var("dimlfac", 1.0));
    ov.push_back(NewDocument::dim_var("dimtad", ds::dxf_tad(st.text_pos)));
    ov.push_back(NewDocument::dim_var("dimtih", 0));
    ov.push_back(NewDocument::dim_var("dimtoh", 0));
    if (auto arrow = d.dim_arrow(ds::dxf_arrow(st.arrow_kind))) ov.push_back(*arrow);
    auto aci = [](const colors::Color& c) -> int {
        const colors::Color n = colors::nearest_aci(c);
        return n ? static_cast<int>(*n) : 256;
    };
    ov.push_back(NewDocument::dim_var("dimclrd", aci(st.color_dim)));
    ov.push_back(NewDocument::dim_var("dimclre", aci(st.color_ext)));
    ov.push_back(NewDocument::dim_var("dimclrt", aci(st.color_text)));
    if (st.unit && e.kind != DimKind::Angular) ov.push_back(NewDocument::dim_var("dimpost", std::string_view("<> mm")));
    tol_override(e, ov);
    // R12 knows no variable of the later group codes (decimals, separator,
    // tolerance alignment); its programs would stumble over them.
    if (v == 1009)
        ov.erase(std::remove_if(ov.begin(), ov.end(), [](const dxf::DimOverride& o) { return o.code >= 270; }),
                 ov.end());
    return ov;
}

void Writer::tol_override(const Dimension& e, std::vector<dxf::DimOverride>& ov) {
    using dxf::NewDocument;
    if (!e.has_tol() || !ds::tol_with_values(e.tol)) return;  // basic: the gap alone; ref: the text
    double upper = 0.0, lower = 0.0, factor = 1.0;
    if (e.tol == TolKind::Sym) {
        upper = lower = std::fabs(e.tol_up);
    } else {
        upper = std::max(e.tol_up, e.tol_low);
        lower = -std::min(e.tol_up, e.tol_low);
        factor = e.style->tol_h;
    }
    const bool limits = e.tol == TolKind::Limits;
    ov.push_back(NewDocument::dim_var("dimtol", limits ? 0 : 1));
    ov.push_back(NewDocument::dim_var("dimlim", limits ? 1 : 0));
    ov.push_back(NewDocument::dim_var("dimtp", upper));
    ov.push_back(NewDocument::dim_var("dimtm", lower));
    ov.push_back(NewDocument::dim_var("dimtfac", factor));
    ov.push_back(NewDocument::dim_var("dimtdec", e.tol_decimals({e.tol_up, e.tol_low})));
    ov.push_back(NewDocument::dim_var("dimtzin", 0));
    ov.push_back(NewDocument::dim_var("dimtolj", 1));
}

// ---------------------------------------------------------------- native dimension

void Writer::add_dimension(const Dimension& e, const dxf::Attribs& at) {
    for (Pt p : {e.p1, e.p2, e.p3, e.loc})
        if (!finite(p)) throw dxf::DxfError("nieprawidłowy punkt wymiaru");
    if (!std::isfinite(e.angle) || !std::isfinite(e.radius) || !std::isfinite(e.k))
        throw dxf::DxfError("nieprawidłowa wartość wymiaru");
    const DimPrimitives& pr = e.primitives();
    if (!pr.all_finite()) throw dxf::DxfError("nieprawidłowy rysunek wymiaru");

    dxf::DimensionData dd;
    auto put = [&dd](int code, Pt p) {
        const dxf::Vec3 q = v3(p);
        switch (code) {
            case 10: dd.defpoint = q; break;
            case 11: dd.text_mid = q; break;
            case 13: dd.defpoint2 = q; break;
            case 14: dd.defpoint3 = q; break;
            case 15: dd.defpoint4 = q; break;
        }
        dd.present |= 1 << (code - 10);
    };
    const std::optional<Box> tbox = texts_box(pr);
    const Pt text_mid = tbox ? Pt{(tbox->xmin + tbox->xmax) / 2, (tbox->ymin + tbox->ymax) / 2} : e.loc;
    int type = 0;
    bool measured = true;
    switch (e.kind) {
        case DimKind::Linear:
            type = 0;
            put(10, e.loc);
            put(13, e.p1);
            put(14, e.p2);
            dd.angle = e.angle;
            break;
        case DimKind::Aligned: {
            type = 1;
            const double dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y;
            const double len = std::hypot(dx, dy);
            if (!(len > 1e-12)) throw dxf::DxfError("wymiar wyrównany bez kierunku");
            const Pt n{-dy / len, dx / len};
            const double dist = (e.loc.x - e.p1.x) * n.x + (e.loc.y - e.p1.y) * n.y;
            put(10, {e.p2.x + n.x * dist, e.p2.y + n.y * dist});
            put(13, e.p1);
            put(14, e.p2);
            break;
        }
        case DimKind::Diameter:
        case DimKind::Radius: {
            const double a = std::atan2(e.loc.y - e.p1.y, e.loc.x - e.p1.x);
            const Pt u{std::cos(a), std::sin(a)};
            const Pt on{e.p1.x + e.radius * u.x, e.p1.y + e.radius * u.y};
            if (e.kind == DimKind::Diameter) {
                type = 3;
                put(10, {e.p1.x - e.radius * u.x, e.p1.y - e.radius * u.y});
            } else {
                type = 4;
                put(10, e.p1);
            }
            put(15, on);
            break;
        }
        case DimKind::Angular: {
            type = 5;
            measured = false;  // DXF keeps angles in radians there; left to the reading program
            const double r1 = std::hypot(e.p1.x - e.p3.x, e.p1.y - e.p3.y);
            const double r2 = std::hypot(e.p2.x - e.p3.x, e.p2.y - e.p3.y);
            if (!(r1 > 1e-12) || !(r2 > 1e-12)) throw dxf::DxfError("wymiar kątowy bez ramienia");
            // The sector runs counter-clockwise from the leg at its start to the
            // other leg; each leg point keeps its own distance from the vertex.
            const AngularArc arc = e.angular_arc();
            auto off = [](double a, double b) { return std::fabs(num::fmod_floor(a - b + 180.0, 360.0) - 180.0); };
            const double a1 = deg(std::atan2(e.p1.y - e.p3.y, e.p1.x - e.p3.x));
            const double a2 = deg(std::atan2(e.p2.y - e.p3.y, e.p2.x - e.p3.x));
            const bool from_p1 = off(arc.start, a1) <= off(arc.start, a2);
            put(10, e.loc);
            put(13, from_p1 ? e.p1 : e.p2);
            put(14, from_p1 ? e.p2 : e.p1);
            put(15, e.p3);
            break;
        }
        case DimKind::Leader: throw dxf::DxfError("rodzaj wymiaru bez odpowiednika w DXF");
    }
    put(11, (type == 3 || type == 4) ? e.loc : text_mid);
    int flags = type | 32;  // 32: the block belongs to this dimension alone
    // A label pushed before the first end keeps its place as a text at a
    // user position (no leader).
    if ((type == 0 || type == 1) && e.tside < 0 && tbox) flags |= 128;
    dd.flags = flags;

    std::string text = e.text.empty() ? std::string("<>") : e.text;
    if (e.has_tol() && e.tol == TolKind::Ref) text = "(" + text + ")";
    dd.text = text;
    dd.style = "Standard";
    if (measured) {
        dd.measurement = e.measurement();
        dd.has_measurement = std::isfinite(dd.measurement);
    }
    const std::vector<dxf::DimOverride> ov = dim_override(e);

    // The drawn dimension, as other programs show it: the block of the
    // dimension's own drawing, in its colours (by block where the style
    // sets none).
    dxf::Space& blk = d.add_anonymous_block('D');
    const PartColors pc = e.part_colors();
    auto part = [&](const colors::Color& c) {
        dxf::Attribs a;
        a.color = 0;
        set_color(a, c);
        return a;
    };
    const dxf::Attribs dim_at = part(pc.dim), ext_at = part(pc.ext), text_at = part(pc.text);
    for (std::size_t i = 0; i < pr.lines.size(); ++i) {
        const Path& p = pr.lines[i];
        const dxf::Attribs& a = pr.is_ext_line(i) ? ext_at : dim_at;
        // R12 gets plain lines here: a POLYLINE inside a block trips up
        // some readers, and its chords are the same drawing.
        if (p.size() == 2 || (v == 1009 && p.size() > 2)) {
            for (std::size_t k = 0; k + 1 < p.size(); ++k) blk.add_line({.start = v3(p[k]), .end = v3(p[k + 1])}, a);
        } else if (p.size() > 2) {
            add_poly(blk, p, false, a);
        }
    }
    for (const Path& s : pr.shapes) {
        if (s.size() < 3) continue;
        // A filled polygon as a fan of triangles (SOLID), which every
        // version and every reader fills.
        if (s.size() == 3) {
            blk.add_solid(triangle(s[0], s[1], s[2]), dim_at);
            continue;
        }
        const Pt c = centroid(s);
        for (std::size_t i = 0; i < s.size(); ++i) blk.add_solid(triangle(c, s[i], s[(i + 1) % s.size()]), dim_at);
    }
    for (const auto& t : pr.texts) add_single_text(blk, *t, text_at, text_style(*t));
    dd.block = blk.name();
    msp.add_dimension(dd, ov, at);
}

// ---------------------------------------------------------------- exploded dimension

void Writer::explode_dimension(const Dimension& e, const dxf::Attribs& at) {
    const DimPrimitives& pr = e.primitives();
    const PartColors pc = e.part_colors();
    // A part colour replaces the dimension's colour entirely; layer and
    // linetype stay the dimension's.
    auto part = [&](const colors::Color& c) {
        dxf::Attribs a = at;
        if (c) {
            a.color = 256;
            a.true_color = -1;
            set_color(a, c);
        }
        return a;
    };
    const dxf::Attribs dim_at = part(pc.dim), ext_at = part(pc.ext), text_at = part(pc.text);
    for (std::size_t i = 0; i < pr.lines.size(); ++i)
        add_poly(msp, pr.lines[i], false, pr.is_ext_line(i) ? ext_at : dim_at);
    for (const Path& s : pr.shapes) {
        if (s.size() == 3) {
            msp.add_solid(triangle(s[0], s[1], s[2]), dim_at);
        } else if (!s.empty()) {
            Path closed = s;
            closed.push_back(s.front());
            add_poly(msp, closed, false, dim_at);
        }
    }
    for (const auto& t : pr.texts) add_single_text(msp, *t, text_at, text_style(*t));
}

// ---------------------------------------------------------------- leader

void Writer::add_leader(const Dimension& e, const dxf::Attribs& at, std::size_t n) {
    d.add_appid(APPID);
    const DimPrimitives& pr = e.primitives();
    std::vector<dxf::EntityRef> parts;
    for (const Path& p : pr.lines) {
        if (p.size() == 2) parts.push_back(msp.add_line({.start = v3(p[0]), .end = v3(p[1])}, at));
        else if (p.size() > 2) parts.push_back(add_poly(msp, p, false, at));
    }
    for (const Path& s : pr.shapes) {
        if (s.size() == 3) {
            parts.push_back(msp.add_solid(triangle(s[0], s[1], s[2]), at));
        } else if (!s.empty()) {
            // The dot: a closed polyline of two half circles whose width
            // fills it.
            const Pt c = centroid(s);
            double r = 0.0;
            for (const Pt& q : s) r = std::max(r, std::hypot(q.x - c.x, q.y - c.y));
            const std::vector<Vertex> dot = {{c.x - r / 2, c.y, 1.0}, {c.x + r / 2, c.y, 1.0}};
            parts.push_back(add_poly(msp, dot, true, at, r));
        }
    }
    for (const auto& t : pr.texts) {
        const std::string_view style = text_style(*t);
        if (!has_break(*t)) parts.push_back(add_single_text(msp, *t, at, style));
        else if (v > 1009) parts.push_back(add_mtext(msp, *t, at, style));
        else
            for (const dxf::EntityRef& r : add_text_lines(msp, *t, at, style)) parts.push_back(r);
    }

    // The parameters from which this program's reader draws the leader again.
    nlohmann::ordered_json j;
    j["text"] = e.text;
    j["mark"] = std::string(to_key(e.mark));
    j["kfix"] = e.kfix ? nlohmann::ordered_json(*e.kfix) : nlohmann::ordered_json(nullptr);
    j["p1"] = nlohmann::ordered_json::array({e.p1.x, e.p1.y});
    j["loc"] = nlohmann::ordered_json::array({e.loc.x, e.loc.y});
    const std::string json = ds::json_text(j);
    note_params("odnośnik", utf8::length(e.text), json.size());
    const std::string id = "LD" + num::int_text(static_cast<long long>(n));
    for (std::size_t i = 0; i < parts.size(); ++i)
        add_record(msp, parts[i], "LEADER", id, i == 0 ? json : std::string());
}

// ---------------------------------------------------------------- texts

std::string Writer::fitted(const std::string& text, std::size_t limit, bool mtext) {
    if (text.size() * MAX_GROWTH <= limit) return text;  // the usual text, not encoded twice
    auto size = [&](std::string_view s) { return encoder().encode(mtext ? mtext_content(s) : std::string(s)).size(); };
    if (size(text) <= limit) return text;
    // The most whole characters whose written form fits, by halving.
    const std::size_t total = utf8::length(text);
    std::size_t lo = 0, hi = total;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (size(utf8::prefix(text, mid)) <= limit) lo = mid;
        else hi = mid - 1;
    }
    cut_texts_.push_back("obcięto tekst (obiekt nr " + num::int_text(static_cast<long long>(index_ + 1)) + ") do " +
                         num::int_text(static_cast<long long>(lo)) + " z " +
                         num::int_text(static_cast<long long>(total)) + " znaków — dłuższego nie odczyta plik DXF");
    return std::string(utf8::prefix(text, lo));
}

const dxf::StringEncoder& Writer::encoder() {
    if (!encoder_) encoder_.emplace(v >= 1021, d.codepage());
    return *encoder_;
}

dxf::EntityRef Writer::add_single_text(dxf::Space& space, const Text& t, const dxf::Attribs& at,
                                       std::string_view style) {
    // A line longer than a DXF value may be (what the reader takes) is an
    // MTEXT, whose text goes in pieces; R12 has none, so there it is cut.
    const std::string value = t.text.size() * MAX_GROWTH <= MAX_VALUE_BYTES ? std::string() : encoder().encode(t.text);
    if (value.size() > MAX_VALUE_BYTES && v > 1009) return add_mtext(space, t, at, style);
    const int h = to_key(t.halign), va = to_key(t.valign);
    dxf::TextData td;
    const std::string kept = value.size() > MAX_VALUE_BYTES ? fitted(t.text, MAX_VALUE_BYTES, false) : std::string();
    td.text = value.size() > MAX_VALUE_BYTES ? std::string_view(kept) : std::string_view(t.text);
    td.style = style;
    td.insert = v3(t.pos);
    td.height = t.height;
    td.rotation = t.rotation;
    td.halign = h;
    td.valign = va;
    if (h != 0 || va != 0) {
        td.align = td.insert;
        td.has_align = true;
    }
    return space.add_text(td, at);
}

dxf::EntityRef Writer::add_mtext(dxf::Space& space, const Text& t, const dxf::Attribs& at, std::string_view style) {
    // The joined pieces have a bound of their own in the reader.
    const std::string content = mtext_content(fitted(t.text, MAX_MTEXT_BYTES, true));
    dxf::MTextData md;
    md.text = content;
    md.style = style;
    md.insert = v3(t.pos);
    md.height = t.height;
    md.rotation = t.rotation;
    md.attachment = attachment(t.halign, t.valign);
    return space.add_mtext(md, at);
}

std::vector<dxf::EntityRef> Writer::add_text_lines(dxf::Space& space, const Text& t, const dxf::Attribs& at,
                                                   std::string_view style) {
    const std::vector<std::string_view> lines = utf8::lines(t.text);
    const double step = t.height * Text::LINE_SPACING;
    const double a = t.rotation * std::numbers::pi / 180.0;
    const double total = static_cast<double>(lines.size() - 1) * step;
    const double shift = t.valign == VAlign::Top ? 0.0 : t.valign == VAlign::Middle ? total / 2.0 : total;
    std::vector<dxf::EntityRef> out;
    Text line;
    line.height = t.height;
    line.rotation = t.rotation;
    line.halign = t.halign;
    // A baseline block is laid out from its bottom.
    line.valign = t.valign == VAlign::Baseline ? VAlign::Bottom : t.valign;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double o = shift - static_cast<double>(i) * step;
        line.pos = {t.pos.x - std::sin(a) * o, t.pos.y + std::cos(a) * o};
        line.text = std::string(lines[i]);
        out.push_back(add_single_text(space, line, at, style));
    }
    return out;
}

void Writer::add_text(const Text& t, const dxf::Attribs& at) {
    const std::string_view style = text_style(t);
    if (!has_break(t)) add_single_text(msp, t, at, style);
    else if (v > 1009) add_mtext(msp, t, at, style);
    else add_text_lines(msp, t, at, style);
}

}  // namespace vm::dxf_writer::detail
