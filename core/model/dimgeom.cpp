// The drawing of a dimension: every line, end mark, arc and label text in
// world millimetres, laid out by the drawing's dimension style.
//
// Working sizes are the style's paper sizes times the dimension's k:
// A (arrowhead length), gap (text gap), h (text height), and the extension
// line gap and overshoot. Labels without a tolerance are sized by the
// estimate of 0.75 x h per character so that the layout does not depend on
// the fonts installed; tolerance labels, whose pieces must line up, and
// leader texts are measured with the text measuring service.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/utf8.h"
#include "core/model/dimension.h"

namespace vm {

namespace ds = dimstyle;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

Pt dir_of(double deg) { return {std::cos(deg * kDeg), std::sin(deg * kDeg)}; }
double norm(Pt v) { return std::hypot(v.x, v.y); }

// Counter-clockwise arc from a0 over `sweep` degrees, flattened like every
// other arc (one chord per started 3 degrees, at least 4). The sweep is
// given rather than an end angle so that a tiny or a full turn stays what
// it is; more than a full turn (outside marks at a tiny radius) is drawn as
// one, and a sweep that is no number at all (scales gone to infinity) never
// decides how many points are made.
Path arc_path(Pt c, double r, double a0, double sweep) {
    if (!(sweep <= 360.0)) sweep = 360.0;
    if (!(sweep >= 0.0)) sweep = 0.0;
    const int n = std::max(4, static_cast<int>(std::ceil(sweep / 3.0)));
    Path out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = (a0 + sweep * i / n) * kDeg;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

// Width of a one-line text of the default family at a height.
double measured_width(std::string_view s, double height) {
    Text t;
    t.height = height;
    return t.line_width(s);
}

// A tolerance label laid out in its own frame: x along the text, y up, the
// main text's bottom on y = 0.
struct LabelLayout {
    struct Item {
        std::string text;
        double x = 0.0;
        double y = 0.0;
        double height = 0.0;
    };
    std::vector<Item> items;
    std::optional<Path> frame;
    Box extent;
};

class Builder {
public:
    explicit Builder(const Dimension& d)
        : d_(d), st_(*d.style), A_(st_.arrow * d.k), gap_(st_.text_gap * d.k), h_(st_.text_h * d.k),
          eg_(st_.ext_gap * d.k), eo_(st_.ext_over * d.k), tol_(d.has_tol()) {
        if (tol_) layout_ = label_layout();
    }

    DimPrimitives build() {
        switch (d_.kind) {
            case DimKind::Linear:
            case DimKind::Aligned: build_linear(); break;
            case DimKind::Diameter:
            case DimKind::Radius: build_radial(); break;
            case DimKind::Angular: build_angular(); break;
            case DimKind::Leader: return build_leader();
        }
        for (const Path& f : out_.frames) out_.lines.push_back(f);
        return std::move(out_);
    }

private:
    const Dimension& d_;
    const ds::DimStyle& st_;
    const double A_, gap_, h_, eg_, eo_;
    const bool tol_;
    LabelLayout layout_;
    DimPrimitives out_;

    bool center() const { return st_.text_pos == TextPos::Center; }
    bool below() const { return st_.text_pos == TextPos::Below; }

    void line(Path p) { out_.lines.push_back(std::move(p)); }
    void ext_line(Pt a, Pt b) {
        out_.ext_lines.push_back(out_.lines.size());
        line({a, b});
    }

    // A filled dot of radius r: sixteen corners from 0 degrees on.
    void dot(Pt c, double r) {
        Path p;
        p.reserve(16);
        for (int i = 0; i < 16; ++i) p.push_back(c + dir_of(22.5 * i) * r);
        out_.shapes.push_back(std::move(p));
    }

    // Corners of the arrowhead whose tip is `tip`, pointing along the unit
    // vector d: length A, width A/3.
    std::pair<Pt, Pt> arrow_corners(Pt tip, Pt d) const {
        const Pt base = tip - d * A_;
        const Pt n{-d.y, d.x};
        return {base + n * (A_ / 6.0), base - n * (A_ / 6.0)};
    }

    // The closed filled arrowhead (_arrow).
    void arrow(Pt tip, Pt d) {
        const auto [c1, c2] = arrow_corners(tip, d);
        out_.shapes.push_back({tip, c1, c2});
    }

    // The end mark of the style at a tip; d points from the mark's body to
    // the tip (_put_arrow).
    void put_arrow(Pt tip, Pt d) {
        switch (st_.arrow_kind) {
            case ArrowKind::None: return;
            case ArrowKind::Dot: return dot(tip, A_ / 4.0);
            case ArrowKind::DotSmall: return dot(tip, A_ / 8.0);
            case ArrowKind::Oblique: {
                const Pt v{(d.x - d.y) / std::sqrt(2.0), (d.x + d.y) / std::sqrt(2.0)};
                return line({tip - v * (A_ / 2.0), tip + v * (A_ / 2.0)});
            }
            case ArrowKind::ClosedBlank: {
                const auto [c1, c2] = arrow_corners(tip, d);
                return line({tip, c1, c2, tip});
            }
            case ArrowKind::Open: {
                const auto [c1, c2] = arrow_corners(tip, d);
                return line({c1, tip, c2});
            }
            case ArrowKind::Closed: return arrow(tip, d);
        }
    }

    // --- labels ---------------------------------------------------------------

    double text_w(std::string_view s) const { return static_cast<double>(utf8::length(s)) * h_ * 0.75; }

    LabelLayout label_layout() const {
        const LabelParts parts = d_.label_parts();
        LabelLayout lay;
        const double wm = parts.main.empty() ? 0.0 : measured_width(parts.main, h_);
        if (!parts.main.empty()) lay.items.push_back({parts.main, 0.0, 0.0, h_});
        lay.extent = {0.0, 0.0, wm, h_};
        if (parts.stack) {
            const double ht = h_ * st_.tol_h;
            const double ws = std::max(measured_width(parts.stack->upper, ht), measured_width(parts.stack->lower, ht));
            const double x0 = parts.main.empty() ? 0.0 : wm + 0.3 * h_;
            const double g = 0.2 * ht;
            const double y_up = h_ / 2.0 + g / 2.0;
            const double y_low = h_ / 2.0 - g / 2.0 - ht;
            lay.items.push_back({parts.stack->upper, x0, y_up, ht});
            lay.items.push_back({parts.stack->lower, x0, y_low, ht});
            lay.extent.xmax = x0 + ws;
            lay.extent.ymin = std::min(0.0, y_low);
            lay.extent.ymax = std::max(h_, y_up + ht);
        }
        if (parts.frame) {
            const double p = 0.3 * h_;
            lay.extent = {-p, -p, wm + p, h_ + p};
            lay.frame = Path{{-p, -p}, {wm + p, -p}, {wm + p, h_ + p}, {-p, h_ + p}, {-p, -p}};
        }
        return lay;
    }

    double label_w(std::string_view s) const {
        return tol_ ? layout_.extent.xmax - layout_.extent.xmin : text_w(s);
    }
    double label_h() const { return tol_ ? layout_.extent.ymax - layout_.extent.ymin : h_; }

    void mk_text(Pt pos, double rot, std::string s, double height, HAlign halign, VAlign valign) {
        auto t = std::make_shared<Text>();
        t->layer = d_.layer;
        t->color = d_.color;
        t->pos = pos;
        t->height = height;
        t->text = std::move(s);
        t->rotation = rot;
        t->halign = halign;
        t->valign = valign;
        out_.texts.push_back(std::move(t));
    }

    // The label at pos, turned by rot degrees; valign as in Text (_label_at).
    void label_at(Pt pos, double rot, const std::string& s, VAlign valign) {
        if (!tol_) return mk_text(pos, rot, s, h_, HAlign::Center, valign);
        const Box& e = layout_.extent;
        const double sx = -(e.xmin + e.xmax) / 2.0;
        const double sy = valign == VAlign::Top      ? -e.ymax
                          : valign == VAlign::Middle ? -(e.ymin + e.ymax) / 2.0
                                                     : -e.ymin;
        const Pt t = dir_of(rot);
        const Pt up{-t.y, t.x};
        auto world = [&](double x, double y) { return pos + t * (x + sx) + up * (y + sy); };
        for (const LabelLayout::Item& it : layout_.items)
            mk_text(world(it.x, it.y), rot, it.text, it.height, HAlign::Left, VAlign::Bottom);
        if (layout_.frame) {
            Path f;
            f.reserve(layout_.frame->size());
            for (const Pt& q : *layout_.frame) f.push_back(world(q.x, q.y));
            out_.frames.push_back(std::move(f));
        }
    }

    // The label beside a line through base (_place): on it, under it or over it.
    void place(Pt base, double rot, const std::string& s, std::optional<Pt> up_ = std::nullopt) {
        const Pt t = dir_of(rot);
        const Pt up = up_.value_or(Pt{-t.y, t.x});
        if (center()) label_at(base, rot, s, VAlign::Middle);
        else if (below()) label_at(base - up * gap_, rot, s, VAlign::Top);
        else label_at(base + up * gap_, rot, s, VAlign::Bottom);
    }

    // The segment a-b with the stretch of half-length `half` around center
    // along d left out (_cut): none, one or two pieces.
    void cut(Pt a, Pt b, Pt center, Pt d, double half) {
        const double ta = ds::dot(a - center, d), tb = ds::dot(b - center, d);
        const double lo = std::min(ta, tb), hi = std::max(ta, tb);
        if (lo < -half) line({center + d * lo, center - d * half});
        if (hi > half) line({center + d * half, center + d * hi});
    }

    // --- builders ---------------------------------------------------------------

    void build_linear() {
        const Pt u = d_.kind == DimKind::Aligned ? ds::unit(d_.p2 - d_.p1) : dir_of(d_.angle);
        const Pt n{-u.y, u.x};
        Pt feet[2];
        const Pt pts[2] = {d_.p1, d_.p2};
        for (int i = 0; i < 2; ++i) {
            const Pt p = pts[i];
            const double off = ds::dot(d_.loc - p, n);
            feet[i] = p + n * off;
            if (std::fabs(off) > eg_) {
                const double sg = off > 0.0 ? 1.0 : -1.0;
                ext_line(p + n * (sg * eg_), feet[i] + n * (sg * eo_));
            }
        }
        const Pt d1 = feet[0], d2 = feet[1];
        const double L = norm(d2 - d1);
        const std::string s = d_.display_text();
        const double tw = label_w(s);
        const Pt e = ds::unit(d2 - d1, u);

        // Marks stay between the extension lines when there is room for two
        // of them with a little line between; otherwise they go outside and
        // the dimension line runs on past the feet.
        const bool inside = L >= 2.4 * A_;
        const Pt a = inside ? d1 : d1 - e * (2.0 * A_);
        const Pt b = inside ? d2 : d2 + e * (2.0 * A_);

        const double rot = ds::readable(std::atan2(e.y, e.x) / kDeg).angle;
        const Pt tdir = dir_of(rot);
        const Pt mid = (d1 + d2) * 0.5;
        const double free = inside ? L - 2.0 * A_ : L;
        Pt base = mid;
        if (tw + 2.0 * gap_ <= free) {
            if (center()) cut(a, b, mid, e, tw / 2.0 + gap_);
            else line({a, b});
        } else {
            // The label does not fit: it stands on a line beyond one end,
            // after the far end in reading direction, or (tside < 0) before
            // the near one.
            line({a, b});
            const bool far = ds::dot(d2 - d1, tdir) >= 0.0;
            const double sg = d_.tside < 0 ? -1.0 : 1.0;
            const Pt end = (sg > 0.0) == far ? d2 : d1;
            const double ext = gap_ + (inside ? 0.0 : 2.0 * A_);
            base = end + tdir * (sg * (ext + tw / 2.0));
            line({end, end + tdir * (sg * (center() ? ext - gap_ : ext + tw))});
        }
        if (inside) {
            put_arrow(d1, e * -1.0);
            put_arrow(d2, e);
        } else {
            put_arrow(d1, e);
            put_arrow(d2, e * -1.0);
        }
        place(base, rot, s);
    }

    void build_radial() {
        const bool diameter = d_.kind == DimKind::Diameter;
        const Pt c = d_.p1;
        const double r = d_.radius;
        const Pt v = d_.loc - c;
        const double dl = norm(v);
        const Pt u = ds::unit(v);
        const Pt a = c + u * r, b = c - u * r;
        const std::string s = d_.display_text();
        const double tw = label_w(s);
        const bool outside = dl > r + 1e-9;
        const bool small = (diameter ? 2.0 * r : r) < 2.4 * A_;

        if (outside) {
            if (diameter && !small) {
                line({b, d_.loc});
                put_arrow(a, u);
                put_arrow(b, u * -1.0);
            } else {
                line({a, d_.loc});
                put_arrow(a, u * -1.0);
            }
            // A horizontal shelf away from the circle carries the label.
            const double hx = u.x >= -1e-9 ? 1.0 : -1.0;
            Pt base;
            if (center()) {
                line({d_.loc, d_.loc + Pt{hx * gap_, 0.0}});
                base = d_.loc + Pt{hx * (2.0 * gap_ + tw / 2.0), 0.0};
            } else {
                line({d_.loc, d_.loc + Pt{hx * (2.0 * gap_ + tw), 0.0}});
                base = d_.loc + Pt{hx * (gap_ + tw / 2.0), 0.0};
            }
            place(base, 0.0, s);
            return;
        }

        const Pt from = diameter ? b : c;
        if (center()) {
            // Break the line where it leaves the label's box.
            const double t = std::min((tw / 2.0 + gap_) / std::max(std::fabs(u.x), 1e-9),
                                      (label_h() / 2.0 + gap_) / std::max(std::fabs(u.y), 1e-9));
            cut(from, a, d_.loc, u, t);
        } else {
            line({from, a});
        }
        put_arrow(a, u);
        if (diameter) put_arrow(b, u * -1.0);
        place(d_.loc, 0.0, s, Pt{0.0, 1.0});
    }

    void build_angular() {
        const Pt v = d_.p3;
        const double R = norm(d_.loc - v);
        const AngularArc arc = d_.angular_arc();
        if (R < 1e-9 || arc.sweep < 1e-9) return;
        const double start = arc.start, sweep = arc.sweep;
        const std::string s = d_.display_text();
        const double tw = label_w(s);
        const double arc_len = sweep * kDeg * R;
        const bool inside = arc_len >= 2.4 * A_;
        const double ext = inside ? 0.0 : (2.0 * A_ / R) / kDeg;
        double m = start + sweep / 2.0;

        if (center() && inside && arc_len > tw + 2.0 * gap_) {
            const double half = ((tw / 2.0 + gap_) / R) / kDeg;
            line(arc_path(v, R, start, m - half - start));
            line(arc_path(v, R, m + half, start + sweep - (m + half)));
        } else {
            line(arc_path(v, R, start - ext, sweep + 2.0 * ext));
        }

        for (const Pt& p : {d_.p1, d_.p2}) {
            const double lp = norm(p - v);
            const Pt dv = ds::unit(p - v);
            // An arc that crosses the leg itself needs no extension line.
            if (R > lp + eg_) ext_line(v + dv * (lp + eg_), v + dv * (R + eo_));
        }

        const double sg = inside ? 1.0 : -1.0;
        const double a0 = start * kDeg, a1 = (start + sweep) * kDeg;
        put_arrow(v + Pt{std::cos(a0), std::sin(a0)} * R, Pt{sg * std::sin(a0), -sg * std::cos(a0)});
        put_arrow(v + Pt{std::cos(a1), std::sin(a1)} * R, Pt{-sg * std::sin(a1), sg * std::cos(a1)});

        if (!inside) m = start + sweep + ext + ((tw / 2.0 + gap_) / R) / kDeg;
        const Pt o = dir_of(m);
        const ds::Readable rd = ds::readable(m - 90.0);
        // The text stays outside the arc (above) or inside it (below)
        // whichever way it reads.
        if (center()) label_at(v + o * R, rd.angle, s, VAlign::Middle);
        else if (below()) label_at(v + o * (R - gap_), rd.angle, s, rd.turned ? VAlign::Bottom : VAlign::Top);
        else label_at(v + o * (R + gap_), rd.angle, s, rd.turned ? VAlign::Top : VAlign::Bottom);
    }

    DimPrimitives build_leader() {
        const Pt tip = d_.p1, knee = d_.loc;
        const double hx = d_.leader_side();
        double tw = 0.0;
        if (!d_.text.empty() && d_.text != "<>") {
            mk_text({knee.x + hx * gap_, knee.y + gap_}, 0.0, d_.text, h_, hx > 0 ? HAlign::Left : HAlign::Right,
                    VAlign::Bottom);
            // The unturned text's box is as wide as its widest line.
            const Box b = out_.texts.back()->bbox();
            tw = b.xmax - b.xmin;
        }
        line({knee, knee + Pt{hx * std::max(tw + 2.0 * gap_, 2.0 * A_), 0.0}});
        const double len = norm(tip - knee);
        if (len > 1e-9) {
            const Pt d = ds::unit(tip - knee);
            if (d_.mark == LeaderMark::Arrow && len > 1.05 * A_) {
                // Always the closed arrow, whatever the style's arrowhead.
                line({knee, tip - d * (A_ / 2.0)});
                arrow(tip, d);
            } else if (d_.mark == LeaderMark::Dot) {
                line({knee, tip});
                dot(tip, A_ / 4.0);
            } else {
                line({knee, tip});  // no mark, or an arrow too short to show
            }
        }
        return std::move(out_);
    }
};

}  // namespace

DimPrimitives build_dim_primitives(const Dimension& d) { return Builder(d).build(); }

}  // namespace vm
