#include "fileio/readers/svg/svg_import.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>
#include <typeinfo>

#include "core/model/entities.h"
#include "core/services/read_progress.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/path_builder.h"
#include "fileio/readers/text_lines.h"

namespace vm::svg {

using readers::PathBuilder;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kMaxDepth = 18;
constexpr int kMinDepth = 2;
// Steps of a path's conversion (segments, flattened points) between two
// seams of the read.
constexpr std::size_t kSeamWork = 4096;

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

// A chord and the squares of distances from it (dist_to_chord without its
// square root); the chord's own terms are worked out once for the three
// points each halving measures.
struct Chord {
    Pt a, b;
    double dx, dy, l2;
    Chord(Pt a_, Pt b_) : a(a_), b(b_), dx(b_.x - a_.x), dy(b_.y - a_.y), l2(dx * dx + dy * dy) {}
    double dist2(Pt p) const {
        if (l2 == 0) return (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
        const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
        return ex * ex + ey * ey;
    }
};

// Whether an interval is halved: below kMinDepth always, at kMaxDepth never,
// else when the midpoint or a quarter point lies farther than tol from the
// chord. Squares decide unless they lie within rounding of tol² (or are not
// numbers); the distances themselves decide those, as they always did. The
// quarter points it works out go to `q0` and `q1`: they are the halves'
// midpoints (the same parameters, so the same points).
bool split(const Segment& s, double t0, double tm, double t1, Pt pm, Pt p0, Pt p1, int depth, double tol, Pt& q0,
           Pt& q1, bool& quarters) {
    quarters = false;
    if (depth >= kMaxDepth) return false;
    if (depth < kMinDepth) return true;
    q0 = s.point_at((t0 + tm) / 2);
    q1 = s.point_at((tm + t1) / 2);
    quarters = true;
    const double t2 = tol * tol;
    const Chord ch(p0, p1);
    const double a = ch.dist2(pm), b = ch.dist2(q0), c = ch.dist2(q1);
    const double d2 = std::max({a, b, c});
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(t2) && t2 > 1e-280) {
        if (d2 > t2 * (1 + 1e-9)) return true;
        if (d2 < t2 * (1 - 1e-9)) return false;
    }
    const double d = std::max({dist_to_chord(pm, p0, p1), dist_to_chord(q0, p0, p1), dist_to_chord(q1, p0, p1)});
    return d > tol;
}

// The points of [t0, t1] after p0 into `out`; `pm` is the point at the
// middle when the caller has it.
void halve(const Segment& s, double t0, double t1, Pt p0, Pt p1, const Pt* pm_known, int depth, double tol,
           std::vector<Pt>& out) {
    const double tm = (t0 + t1) / 2;
    const Pt pm = pm_known ? *pm_known : s.point_at(tm);
    Pt q0, q1;
    bool quarters = false;
    if (split(s, t0, tm, t1, pm, p0, p1, depth, tol, q0, q1, quarters)) {
        halve(s, t0, tm, p0, pm, quarters ? &q0 : nullptr, depth + 1, tol, out);
        halve(s, tm, t1, pm, p1, quarters ? &q1 : nullptr, depth + 1, tol, out);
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

// flatten_bezier into a reused vector.
void flatten_into(const Segment& s, double tol, std::vector<Pt>& out) {
    out.clear();
    halve(s, 0.0, 1.0, s.point_at(0.0), s.point_at(1.0), nullptr, 0, tol, out);
    if (!out.empty()) out.back() = s.end;
}

class Converter {
public:
    Converter(Document& doc, readers::SimpleReport& rep, const SvgScene& scene) : doc_(doc), rep_(rep), b_(doc, rep) {
        b_.pool = &pool_;
        k_ = mm_per_unit(scene);
        h_ = scene.height;
        if (h_ == 0 && scene.viewbox_height) h_ = *scene.viewbox_height;
        tol_ = BEZIER_TOL_MM / k_;
    }

    Pt tx(Pt p) const { return {p.x * k_, (h_ - p.y) * k_}; }

    // Thrown through the walk once the file's budget is spent: the rest of
    // the file is not walked.
    struct Spent {};

    void element(const SvgElement& e) {
        readers::Budget& budget = rep_.budget;
        // A path takes at least a vertex per segment: a copy that cannot fit
        // is not converted at all (a `use` fan-out of a long path stops here
        // before its copy's work).
        if (!budget.spent() && e.path.size() > readers::Budget::MAX_VERTICES - budget.vertices())
            budget.spend(readers::Budget::Limit::Vertices);
        if (budget.spent()) throw Spent{};
        if (e.cut && !path_cut_) {
            path_cut_ = true;
            rep_.warnings.emplace_back(PATH_CUT_NOTE);
        }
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
    // The entities come out of large blocks (fileio/entity_pool.h); one
    // builder and one point buffer serve every element, their memory reused
    // instead of allocated per path and per curve.
    EntityPool pool_;
    PathBuilder b_;
    std::vector<Pt> flat_;
    bool path_cut_ = false;
    // Segments and flattened points since the last seam of the read: one
    // path may hold a million curves, each of them many points.
    std::size_t work_ = 0;

    void worked(std::size_t n) {
        work_ += n;
        if (work_ < kSeamWork) return;
        work_ = 0;
        read_progress::check();
    }

    static std::string color_layer(const SvgElement& e) {
        for (const Color* c : {&e.stroke, &e.fill})
            if (!c->none && c->alpha != 0) return std::string(readers::COLOR_LAYER_PREFIX) + c->hex();
        return "0";
    }

    // Puts the element's layer name into `layer`, rewriting it only when it
    // changes (runs of one colour are the rule).
    static void set_color_layer(const SvgElement& e, std::string& layer) {
        for (const Color* c : {&e.stroke, &e.fill})
            if (!c->none && c->alpha != 0) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                const std::string_view prefix = readers::COLOR_LAYER_PREFIX;
                char hex[6];
                for (int i = 0; i < 3; ++i) {
                    hex[2 * i] = kHex[(c->rgb[static_cast<std::size_t>(i)] >> 4) & 15];
                    hex[2 * i + 1] = kHex[c->rgb[static_cast<std::size_t>(i)] & 15];
                }
                const std::string_view h(hex, 6);
                if (layer.size() != prefix.size() + 6 || !std::string_view(layer).starts_with(prefix) ||
                    !std::string_view(layer).ends_with(h)) {
                    layer.assign(prefix);
                    layer.append(h);
                }
                return;
            }
        if (layer != "0") layer = "0";
    }

    void ellipse(const SvgElement& e) {
        double a = e.rotation, rx = e.rx, ry = e.ry;
        if (ry > rx) {
            std::swap(rx, ry);
            a += kPi / 2;
        }
        auto el = pool_.make<vm::Ellipse>(tx(e.centre), Pt{rx * k_ * std::cos(-a), rx * k_ * std::sin(-a)}, ry / rx);
        el->layer = color_layer(e);
        readers::admit(doc_, rep_, el, "elipsa");
    }

    void path(const SvgElement& e) {
        PathBuilder& b = b_;
        b.pts.clear();
        b.arcs.clear();
        set_color_layer(e, b.layer);
        auto open_at = [&](Pt start) {
            if (b.pts.empty()) {
                const Pt m = tx(start);
                b.move_to(m.x, m.y);
            }
        };
        for (const Segment& s : e.path) {
            worked(1);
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
        flatten_into(s, std::max(tol_, extent(s) * CURVE_REL_TOL), flat_);
        worked(flat_.size());
        for (const Pt p : flat_) {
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
        auto e = pool_.make<Text>();
        e->pos = pos;
        e->height = std::max(f * sx * k_ * 0.7, 0.3);
        e->text = readers::cut_text(t.text, rep_.budget);
        e->rotation = -std::atan2(m.b, m.a) * 180.0 / kPi;
        e->halign = anchor == "middle" ? HAlign::Center : anchor == "end" ? HAlign::Right : HAlign::Left;
        e->font = font;
        e->layer = std::string(TEXT_LAYER);
        readers::admit(doc_, rep_, e, "tekst");
    }
};

std::size_t node_count(const SvgNode& n) {
    std::size_t k = 1;
    for (const SvgNode& c : n.children) k += node_count(c);
    return k;
}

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
    flatten_into(s, tol, out);
    return out;
}

Imported import_svg_tree(const SvgNode& root, const std::string& path) {
    Imported r;
    r.doc = readers::new_document(path);
    r.report.fmt = std::string(FORMAT);
    // The scale and flip come from the root alone, before any element.
    const SvgScene head = build_scene(SvgNode{root.name, root.attrs, {}, {}});
    // About one entity per element: the drawing's map is made large enough
    // once instead of growing through every size on the way.
    const std::size_t nodes = node_count(root);
    r.doc->entities.reserve(nodes);
    Converter conv(*r.doc, r.report, head);
    std::size_t seen = 0;
    try {
        (void)build_scene(root, [&](SvgElement& e) {
            if ((++seen & 1023) == 0)
                read_progress::fraction(XML_SHARE + (1.0 - XML_SHARE) * static_cast<double>(seen) /
                                                        static_cast<double>(std::max(nodes, seen)));
            try {
                conv.element(e);
            } catch (const readers::ReaderError&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw;  // the whole file's failure (the import's message), never one element's
            } catch (const std::exception& err) {
                r.report.skipped.add(e.tag + " (błąd: " + error_kind(err) + ")");
            }
        });
    } catch (const Converter::Spent&) {
        // What was converted stays; the warning says the rest is missing.
    }
    readers::finish_document(*r.doc);
    readers::note_budget(r.report);
    if (r.doc->entities.empty()) r.report.warnings.emplace_back(NO_GEOMETRY);
    return r;
}

}  // namespace vm::svg
