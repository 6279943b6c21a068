#include "fileio/readers/svg/svg_import.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>
#include <typeinfo>

#include "core/entities.h"
#include "core/geom.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/path_builder.h"
#include "fileio/readers/text_lines.h"

namespace vm::svg {

using readers::PathBuilder;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kMaxDepth = 18;
constexpr int kMinDepth = 2;

bool same_radius(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max({a, b, 1.0}); }

// The short name of an error's kind, for the skipped entry of an element
// whose conversion failed.
std::string error_kind(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "bad_alloc";
    if (dynamic_cast<const std::length_error*>(&e)) return "length_error";
    if (dynamic_cast<const std::out_of_range*>(&e)) return "out_of_range";
    if (dynamic_cast<const std::invalid_argument*>(&e)) return "invalid_argument";
    if (dynamic_cast<const std::domain_error*>(&e)) return "domain_error";
    if (dynamic_cast<const std::runtime_error*>(&e)) return "runtime_error";
    return "exception";
}

void halve(const Segment& s, double t0, double t1, Pt p0, Pt p1, int depth, double tol, std::vector<Pt>& out) {
    const double tm = (t0 + t1) / 2;
    const Pt pm = s.point_at(tm);
    const double d = std::max({dist_to_chord(pm, p0, p1), dist_to_chord(s.point_at((t0 + tm) / 2), p0, p1),
                               dist_to_chord(s.point_at((tm + t1) / 2), p0, p1)});
    if (depth < kMaxDepth && (d > tol || depth < kMinDepth)) {
        halve(s, t0, tm, p0, pm, depth + 1, tol, out);
        halve(s, tm, t1, pm, p1, depth + 1, tol, out);
    } else {
        out.push_back(p1);
    }
}

// The size of a segment: the diagonal of its points' box (for an arc, of
// its whole ellipse).
double extent(const Segment& s) {
    if (s.kind == Segment::Arc) return 2 * s.rx();
    double x0 = s.start.x, x1 = x0, y0 = s.start.y, y1 = y0;
    for (const Pt p : {s.end, s.c1, s.c2}) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return std::hypot(x1 - x0, y1 - y0);
}

class Converter {
public:
    Converter(Document& doc, readers::SimpleReport& rep, const SvgScene& scene) : doc_(doc), rep_(rep) {
        k_ = mm_per_unit(scene);
        h_ = scene.height;
        if (h_ == 0 && scene.viewbox_height) h_ = *scene.viewbox_height;
        tol_ = BEZIER_TOL_MM / k_;
    }

    Pt tx(Pt p) const { return {p.x * k_, (h_ - p.y) * k_}; }

    void element(const SvgElement& e) {
        switch (e.kind) {
            case SvgElement::Text: return text(e.text);
            case SvgElement::Image: rep_.skipped.add(std::string(SKIP_IMAGE)); return;
            case SvgElement::Other: return;
            case SvgElement::Ellipse:
                if (!same_radius(e.rx, e.ry)) return ellipse(e);
                return path(e);
            case SvgElement::Shape: return path(e);
        }
    }

private:
    Document& doc_;
    readers::SimpleReport& rep_;
    double k_ = PX_MM, h_ = 0, tol_ = 0;

    static std::string color_layer(const SvgElement& e) {
        for (const Color* c : {&e.stroke, &e.fill})
            if (!c->none && c->alpha != 0) return std::string(readers::COLOR_LAYER_PREFIX) + c->hex();
        return "0";
    }

    void ellipse(const SvgElement& e) {
        double a = e.rotation, rx = e.rx, ry = e.ry;
        if (ry > rx) {
            std::swap(rx, ry);
            a += kPi / 2;
        }
        const std::string layer = color_layer(e);
        auto el = make<vm::Ellipse>(tx(e.centre), Pt{rx * k_ * std::cos(-a), rx * k_ * std::sin(-a)}, ry / rx);
        if (!geom::finite(el->center) || !geom::finite(el->major) || !std::isfinite(el->ratio)) return;
        el->layer = layer;
        doc_.ensure_layer(layer);
        doc_.add(el);
        rep_.imported.add("elipsa");
    }

    void path(const SvgElement& e) {
        PathBuilder b(doc_, rep_, color_layer(e));
        auto open_at = [&](Pt start) {
            if (b.pts.empty()) {
                const Pt m = tx(start);
                b.move_to(m.x, m.y);
            }
        };
        for (const Segment& s : e.path) {
            switch (s.kind) {
                case Segment::Move: {
                    const Pt m = tx(s.end);
                    b.move_to(m.x, m.y);
                    break;
                }
                case Segment::Close:
                    b.close();
                    b.flush();
                    break;
                case Segment::Line: {
                    open_at(s.start);
                    const Pt m = tx(s.end);
                    b.line_to(m.x, m.y);
                    break;
                }
                case Segment::Arc: {
                    open_at(s.start);
                    const double rx = s.rx(), ry = s.ry();
                    if (same_radius(rx, ry) && rx > 0) {
                        const Pt m = tx(s.end), c = tx(s.centre());
                        b.arc_to(m.x, m.y, c.x, c.y, -s.final_sweep());
                    } else {
                        lines(b, s);
                    }
                    break;
                }
                case Segment::Quad:
                case Segment::Cubic:
                    open_at(s.start);
                    lines(b, s);
                    break;
            }
        }
        b.flush();
    }

    void lines(PathBuilder& b, const Segment& s) {
        const std::vector<Pt> pts = flatten_bezier(s, std::max(tol_, extent(s) * CURVE_REL_TOL));
        for (const Pt p : pts) {
            const Pt m = tx(p);
            b.line_to(m.x, m.y);
        }
    }

    void text(const SvgText& t) {
        if (std::all_of(t.text.begin(), t.text.end(),
                        [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }))
            return;
        const Affine& m = t.ctm;
        const Pt pos = tx(m.apply({t.x, t.y}));
        const double sx = std::hypot(m.a, m.b);
        const double f = t.font_size > 0 ? t.font_size : 12.0;
        std::string anchor = t.anchor;
        for (char& c : anchor)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        std::string font = t.font_family.substr(0, t.font_family.find(','));
        auto strip = [&](std::string_view chars) {
            const std::size_t b = font.find_first_not_of(chars);
            const std::size_t e = font.find_last_not_of(chars);
            font = b == std::string::npos ? std::string() : font.substr(b, e - b + 1);
        };
        strip(" \t\n\r");
        strip("'\"");
        auto e = make<Text>();
        e->pos = pos;
        e->height = std::max(f * sx * k_ * 0.7, 0.3);
        e->text = t.text;
        e->rotation = -std::atan2(m.b, m.a) * 180.0 / kPi;
        e->halign = anchor == "middle" ? HAlign::Center : anchor == "end" ? HAlign::Right : HAlign::Left;
        e->font = font;
        e->layer = std::string(TEXT_LAYER);
        if (!geom::finite(e->pos) || !std::isfinite(e->height) || !std::isfinite(e->rotation)) return;
        doc_.ensure_layer(e->layer);
        doc_.add(e);
        rep_.imported.add("tekst");
    }
};

}  // namespace

double mm_per_unit(const SvgScene& scene) {
    std::string w(readers::trimmed(scene.width_text));
    for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view u : {"mm", "cm", "in", "pt", "pc"})
        if (std::string_view(w).ends_with(u)) return 1.0 / *parse_length("1mm");
    return PX_MM;
}

double dist_to_chord(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0) return std::hypot(p.x - a.x, p.y - a.y);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::vector<Pt> flatten_bezier(const Segment& s, double tol) {
    std::vector<Pt> out;
    halve(s, 0.0, 1.0, s.point_at(0.0), s.point_at(1.0), 0, tol, out);
    if (!out.empty()) out.back() = s.end;
    return out;
}

Imported import_svg_tree(const SvgNode& root, const std::string& path) {
    Imported r;
    r.doc = readers::new_document(path);
    r.report.fmt = std::string(FORMAT);
    // The scale and flip come from the root alone, before any element.
    const SvgScene head = build_scene(SvgNode{root.name, root.attrs, {}, {}});
    Converter conv(*r.doc, r.report, head);
    (void)build_scene(root, [&](SvgElement& e) {
        try {
            conv.element(e);
        } catch (const readers::ReaderError&) {
            throw;
        } catch (const std::exception& err) {
            r.report.skipped.add(e.tag + " (błąd: " + error_kind(err) + ")");
        }
    });
    readers::finish_document(*r.doc);
    if (r.doc->entities.empty()) r.report.warnings.emplace_back(NO_GEOMETRY);
    return r;
}

}  // namespace vm::svg
