// DrawTool: kinds, stages, reference point, prompts, cursor labels, preview
// and the building of figures. Input is in draw_input.cpp, the dynamic
// fields in draw_dyn.cpp.
#include "engine/draw/draw_tool.h"

#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "engine/draw/construct.h"
#include "engine/draw/draw_text.h"

namespace vm::draw {

namespace {
constexpr double PI = std::numbers::pi;
constexpr std::size_t UNBOUNDED = 1000000000;
constexpr std::string_view ESC = "  [Esc — koniec]";
using geom::dist;

Pt mid(Pt a, Pt b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

EntityPtr closed_poly(const std::vector<Vertex>& v) { return make<Polyline>(v, true); }

}  // namespace

Pt _dir(Pt cur, Pt base) {
    const double d = dist(cur, base);
    if (!(d >= 1e-12)) return {1.0, 0.0};
    return (cur - base) * (1.0 / d);
}

Pt _side_point(Pt cur, Pt a, Pt b, double d) {
    const double L = dist(a, b);
    Pt n = L >= 1e-12 ? Pt{-(b.y - a.y) / L, (b.x - a.x) / L} : Pt{0.0, 1.0};
    if (_cross(a, b, cur) < 0) n = n * -1.0;
    return mid(a, b) + n * d;
}

DrawTool::DrawTool(DrawKind k, DrawOptions& o, std::string l) : kind(k), opts(o), layer(std::move(l)) {}

std::string DrawTool::name() const { return std::string(kind_title(kind)); }

EntityPtr DrawTool::_ent(EntityPtr e) const {
    if (e) e->layer = layer;
    return e;
}

std::size_t DrawTool::_needed() const {
    if (is(DrawKind::Point) || is(DrawKind::Donut)) return 1;
    if (is(DrawKind::Line) || is(DrawKind::Polyline)) return UNBOUNDED;
    if (is(DrawKind::Rect)) return opts.rect_mode == RectMode::ThreeP ? 3 : 2;
    if (is(DrawKind::Polygon) || is(DrawKind::Star) || is(DrawKind::Circle) || is(DrawKind::Circle2p)) return 2;
    if (is(DrawKind::SlotArc)) return 4;
    return 3;  // circle2pd, circle3p, arc3p, arcc, arcser, ellipse, slot
}

std::optional<Pt> DrawTool::base() const {
    if (is(DrawKind::Point) || is(DrawKind::Donut) || pts.empty()) return std::nullopt;
    if (is(DrawKind::Polygon) || is(DrawKind::Circle) || is(DrawKind::Ellipse) || is(DrawKind::ArcCentre) ||
        is(DrawKind::Star) || is(DrawKind::SlotArc))
        return pts[0];
    if ((is(DrawKind::Slot) || is(DrawKind::ArcSer) || (is(DrawKind::Rect) && opts.rect_mode == RectMode::ThreeP)) &&
        pts.size() == 2)
        return std::nullopt;
    return pts.back();
}

std::vector<Pt> DrawTool::own_snaps() const {
    if ((is(DrawKind::Line) || is(DrawKind::Polyline)) && pts.size() >= 2) return {pts[0]};
    return {};
}

Pt DrawTool::_tangent() const {
    if (is(DrawKind::Polyline) && pts.size() >= 2) {
        const std::size_t n = pts.size();
        const double b = bulges.size() >= n - 1 ? bulges[n - 2] : 0.0;
        return end_tangent(pts[n - 2], pts[n - 1], b);
    }
    return {1.0, 0.0};
}

std::map<std::string, DrawTool::StateValue> DrawTool::state() const {
    return {
        {"arc", arc_mode},
        {"sides", opts.sides},
        {"inscribed", opts.inscribed},
        {"poly_edge", opts.poly_edge},
        {"rect_mode", std::string(to_key(opts.rect_mode))},
        {"rect_r", opts.rect_r},
        {"rect_ch", opts.rect_ch},
        {"rect_angle", opts.rect_angle},
        {"rect_square", opts.rect_square},
        {"slot_w", opts.slot_w},
        {"slot_center", opts.slot_center},
        {"donut_out", opts.donut_out},
        {"donut_in", opts.donut_in},
        {"star_n", opts.star_n},
        {"star_ratio", opts.star_ratio},
    };
}

std::string DrawTool::prompt() const {
    const std::size_t s = stage();
    const std::string E(ESC);
    if (is(DrawKind::Point)) {
        std::string p = "PUNKT: wskaż miejsce albo wpisz x,y (można wiele razy)";
        if (last) p += "  ·  @dx,dy — od ostatniego punktu";
        return p + "  ·  U — cofnij" + E;
    }
    if (is(DrawKind::Line)) {
        if (s == 0) return "LINIA: pierwszy punkt (x,y)" + E;
        return std::string("LINIA: następny punkt, @dx,dy, @L<kąt albo długość  ·  U — cofnij") +
               (n_added >= 2 ? "  ·  Z — zamknij" : "") + "  ·  Enter — koniec";
    }
    if (is(DrawKind::Polyline)) {
        if (s == 0) return "POLILINIA: pierwszy punkt" + E;
        return std::string("POLILINIA (") + (arc_mode ? "ŁUK styczny" : "linia") + "): następny punkt  ·  " +
               (arc_mode ? "L — linia" : "A — łuk") + "  ·  U — cofnij" + (s >= 2 ? "  ·  Z — zamknij" : "") +
               "  ·  Enter — zakończ";
    }
    if (is(DrawKind::Rect)) {
        std::string head = opts.rect_square ? "KWADRAT" : "PROSTOKĄT";
        head += " (" + std::string(label_of(opts.rect_mode));
        if (opts.rect_r > 1e-9) head += ", R" + _fmt(opts.rect_r);
        else if (opts.rect_ch > 1e-9) head += ", faza " + _fmt(opts.rect_ch);
        if (std::abs(opts.rect_angle) > 1e-9 && opts.rect_mode != RectMode::ThreeP)
            head += ", obrót " + _fmt(opts.rect_angle) + "°";
        head += ")";
        if (opts.rect_mode == RectMode::ThreeP) {
            if (s == 0)
                return head + ": początek pierwszego boku  ·  R5 — naroża R · F2 — faza · KW — kwadrat · N / S — inny tryb" + E;
            if (s == 1) return head + ": koniec pierwszego boku — punkt, długość albo @L<kąt" + E;
            return head + ": wysokość — punkt albo liczba (strona = kursor)" + E;
        }
        const bool center = opts.rect_mode == RectMode::Center;
        if (s == 0)
            return head + ": " + (center ? "środek" : "pierwszy narożnik") +
                   "  ·  R5 — naroża R · F2 — faza · K30 — obrót · KW — kwadrat · " +
                   (center ? "N — narożniki" : "S — od środka") + " · 3P — trzy punkty" + E;
        if (opts.rect_square) return head + ": narożnik albo bok (liczba)" + E;
        return head + ": narożnik albo @szer,wys (np. @170,110) · liczby: szer., potem wys." + E;
    }
    if (is(DrawKind::Polygon)) {
        const std::string n = num::int_text(opts.sides);
        if (opts.poly_edge) {
            if (s == 0) return "WIELOBOK (" + n + " boków, z krawędzi): początek boku  ·  B8 — liczba boków  ·  K — od środka" + E;
            return "WIELOBOK (" + n + " boków, z krawędzi): koniec boku — punkt albo długość" + E;
        }
        const std::string fit = opts.inscribed ? "wpisany" : "opisany";
        if (s == 0)
            return "WIELOBOK (" + n + " boków, " + fit +
                   "): środek  ·  liczba boków: B8  ·  W — wpisany, O — opisany, K — z krawędzi" + E;
        return "WIELOBOK (" + n + " boków, " + fit + "): promień — punkt albo liczba" + E;
    }
    if (is(DrawKind::Circle))
        return (s == 0 ? "OKRĄG: środek" : "OKRĄG: promień — punkt albo liczba  ·  D20 / Ø20 = średnica") + E;
    if (is(DrawKind::Circle2p))
        return (s == 0 ? "OKRĄG 2P: pierwszy koniec średnicy" : "OKRĄG 2P: drugi koniec średnicy albo średnica (liczba)") + E;
    if (is(DrawKind::Circle2pd)) {
        if (s == 0) return "OKRĄG 2P + Ø: pierwszy punkt na okręgu (np. koniec krawędzi)" + E;
        if (s == 1) return "OKRĄG 2P + Ø: drugi punkt na okręgu — punkt albo odległość (liczba)" + E;
        return "OKRĄG 2P + Ø: średnica (liczba) albo punkt na okręgu — okrąg zawsze przechodzi przez oba punkty, ruch myszy zmienia jego wielkość" + E;
    }
    if (is(DrawKind::Circle3p)) return "OKRĄG 3P: punkt " + num::int_text(static_cast<long long>(s + 1)) + " z 3" + E;
    if (is(DrawKind::Arc3p)) {
        static const char* P[] = {"ŁUK 3P: punkt początkowy", "ŁUK 3P: punkt na łuku", "ŁUK 3P: punkt końcowy"};
        return P[std::min<std::size_t>(s, 2)] + E;
    }
    if (is(DrawKind::ArcCentre)) {
        static const char* P[] = {"ŁUK: środek", "ŁUK: punkt początkowy (wyznacza promień) albo promień",
                                  "ŁUK: punkt końcowy (przeciwnie do wskazówek zegara) albo kąt łuku [°] (ujemny = zgodnie)"};
        return P[std::min<std::size_t>(s, 2)] + E;
    }
    if (is(DrawKind::ArcSer)) {
        static const char* P[] = {"ŁUK P-K-R: punkt początkowy", "ŁUK P-K-R: punkt końcowy",
                                  "ŁUK P-K-R: promień (liczba; ujemny = łuk większy) albo punkt na łuku — strona = kursor"};
        return P[std::min<std::size_t>(s, 2)] + E;
    }
    if (is(DrawKind::Ellipse)) {
        static const char* P[] = {"ELIPSA: środek", "ELIPSA: koniec pierwszej osi albo jej długość",
                                  "ELIPSA: druga oś — punkt albo długość"};
        return P[std::min<std::size_t>(s, 2)] + E;
    }
    if (is(DrawKind::Slot)) {
        if (s == 0)
            return std::string("FASOLKA: ") + (opts.slot_center ? "środek fasolki" : "środek pierwszego łuku") + "  ·  " +
                   (opts.slot_center ? "S — od środków łuków" : "S — od środka fasolki") + E;
        if (s == 1) return "FASOLKA: środek drugiego łuku — punkt albo rozstaw (liczba)  ·  30x10 = długość całkowita × szerokość" + E;
        return "FASOLKA: szerokość — punkt albo liczba (ostatnio " + _fmt(opts.slot_w) + ")" + E;
    }
    if (is(DrawKind::SlotArc)) {
        if (s == 0) return "FASOLKA ŁUKOWA: środek łuku (np. środek tarczy)" + E;
        if (s == 1) return "FASOLKA ŁUKOWA: początek osi fasolki — punkt albo promień osi (liczba)" + E;
        if (s == 2) return "FASOLKA ŁUKOWA: koniec — punkt (przeciwnie do zegara) albo kąt [°] (ujemny = zgodnie)" + E;
        return "FASOLKA ŁUKOWA: szerokość — punkt albo liczba (ostatnio " + _fmt(opts.slot_w) + ")" + E;
    }
    if (is(DrawKind::Donut)) {
        std::string sizes = "Ø" + _fmt(opts.donut_out);
        sizes += opts.donut_in > 1e-9 ? " / Ø" + _fmt(opts.donut_in) : std::string(" (bez otworu)");
        return "PIERŚCIEŃ " + sizes + ": wskaż środek (wiele razy)  ·  Z40 — Ø zewn. · W13 — Ø wewn. · 40/13 — obie  ·  U — cofnij" + E;
    }
    // star
    const std::string head =
        "GWIAZDA (" + num::int_text(opts.star_n) + " ramion, wewn. " + _fmt(opts.star_ratio * 100) + " %)";
    if (s == 0) return head + ": środek  ·  B6 — ramiona · S40 — wewn. % zewn." + E;
    return head + ": promień zewnętrzny — punkt albo liczba" + E;
}

std::string DrawTool::label(Pt cur) const {
    const std::size_t s = stage();
    auto la = [&](Pt b) { return "L=" + _fmt(dist(b, cur)) + "  ∠" + _fmt(_ang(b, cur)) + "°"; };
    if (is(DrawKind::Rect)) {
        if (opts.rect_mode == RectMode::ThreeP && s == 1) return la(pts[0]);
        if (opts.rect_mode == RectMode::ThreeP && s == 2) return "wys.=" + _fmt(std::abs(_h3p(cur)));
        if (opts.rect_mode != RectMode::ThreeP && s == 1) {
            const auto [w, h] = _rect_wh(cur);
            return _fmt(std::abs(w)) + " × " + _fmt(std::abs(h));
        }
        return "";
    }
    if (is(DrawKind::Slot) && s == 2) {
        const auto [a, b] = _slot_ab();
        const double w = _slot_w(cur);
        return "szer.=" + _fmt(w) + "  całk.=" + _fmt(dist(a, b) + w);
    }
    if (is(DrawKind::SlotArc) && s == 3) return "szer.=" + _fmt(_slotarc_w(cur));
    if (is(DrawKind::ArcSer) && s == 2) {
        const auto a = arc_3p(pts[0], cur, pts[1]);
        return a ? "R=" + _fmt(a->r) : "";
    }
    if (is(DrawKind::Circle2pd) && s == 2) {
        const auto c = circle_3p(pts[0], pts[1], cur);
        return c ? "Ø=" + _fmt(2 * c->r) : "";
    }
    const auto b = base();
    if (!b) return "";
    const double L = dist(*b, cur), a = _ang(*b, cur);
    if (is(DrawKind::Line) || is(DrawKind::Polyline) || is(DrawKind::ArcSer) || is(DrawKind::Circle2pd) ||
        (is(DrawKind::Polygon) && opts.poly_edge))
        return la(*b);
    if (is(DrawKind::Slot) && s == 1) return "rozstaw=" + _fmt(opts.slot_center ? 2 * L : L) + "  ∠" + _fmt(a) + "°";
    if ((is(DrawKind::Circle) || is(DrawKind::Polygon) || is(DrawKind::ArcCentre) || is(DrawKind::Star) ||
         is(DrawKind::SlotArc)) &&
        s == 1)
        return "R=" + _fmt(L) + "  Ø=" + _fmt(2 * L);
    if (is(DrawKind::Circle2p)) return "Ø=" + _fmt(L);
    if (is(DrawKind::Ellipse) && s == 1) return "oś=" + _fmt(2 * L) + "  ∠" + _fmt(a) + "°";
    if (is(DrawKind::Ellipse) && s == 2) return "oś=" + _fmt(2 * _minor(cur));
    if ((is(DrawKind::ArcCentre) || is(DrawKind::SlotArc)) && s == 2)
        return "kąt=" + _fmt(num::fmod_floor(_ang(pts[0], cur) - _ang(pts[0], pts[1]), 360.0)) + "°";
    return "";
}

std::vector<EntityPtr> DrawTool::preview(Pt cur) const {
    std::vector<EntityPtr> out;
    for (EntityPtr& e : _build(cur, true))
        if (e) out.push_back(std::move(e));
    return out;
}

bool finite_entity(const EntityPtr& e) {
    if (!e) return false;
    const Box b = e->bbox();
    return std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax);
}

std::vector<EntityPtr> DrawTool::_build(Pt p, bool pv) const {
    // Values that overflow (points near the limits of the number range)
    // make no figure: nothing is drawn from a value that is not finite.
    std::vector<EntityPtr> out = _build_raw(p, pv);
    for (const auto& e : out)
        if (!finite_entity(e)) return {};
    return out;
}

std::vector<EntityPtr> DrawTool::_build_raw(Pt p, bool pv) const {
    std::vector<EntityPtr> out;
    if (!geom::finite(p)) return out;
    const std::size_t s = stage();
    const bool last_stage = s + 1 == _needed();
    auto guide_line = [&](Pt a, Pt b, bool check) {
        if (pv && (!check || dist(a, b) > 1e-9)) out.push_back(_ent(make<Line>(a, b)));
    };
    if (is(DrawKind::Point)) return out;
    if (is(DrawKind::Donut)) {
        out.push_back(_ent(make<Circle>(p, opts.donut_out / 2)));
        if (opts.donut_in > 1e-9 && opts.donut_in < opts.donut_out) out.push_back(_ent(make<Circle>(p, opts.donut_in / 2)));
        return out;
    }
    if (s == 0) return out;
    const Pt c = pts[0];
    if (is(DrawKind::Line)) {
        if (dist(pts.back(), p) > 1e-9) out.push_back(_ent(make<Line>(pts.back(), p)));
        return out;
    }
    if (is(DrawKind::Polyline)) {
        std::vector<Vertex> v;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            double b = i < bulges.size() ? bulges[i] : 0.0;
            if (i + 1 == pts.size()) b = arc_mode ? tangent_bulge(pts.back(), p, _tangent()) : 0.0;
            v.push_back({pts[i].x, pts[i].y, b});
        }
        v.push_back({p.x, p.y, 0.0});
        out.push_back(_ent(make<Polyline>(v, false)));
        return out;
    }
    if (is(DrawKind::Rect)) {
        if (!last_stage) {
            guide_line(c, p, true);
            return out;
        }
        if (auto e = _rect_poly(_rect_corners_at(p))) out.push_back(_ent(e));
        return out;
    }
    if (is(DrawKind::Polygon)) {
        if (opts.poly_edge) {
            if (dist(c, p) > 1e-9) out.push_back(_ent(closed_poly(polygon_from_edge(c, p, opts.sides))));
        } else {
            const double r = dist(c, p);
            if (r >= 1e-9)
                out.push_back(_ent(closed_poly(polygon_vertices(c, r, opts.sides, std::atan2(p.y - c.y, p.x - c.x), opts.inscribed))));
        }
        return out;
    }
    if (is(DrawKind::Star)) {
        const double R = dist(c, p);
        if (R >= 1e-9)
            out.push_back(_ent(closed_poly(star_vertices(c, R, R * opts.star_ratio, opts.star_n, std::atan2(p.y - c.y, p.x - c.x)))));
        return out;
    }
    if (is(DrawKind::Circle)) {
        if (dist(c, p) > 1e-9) out.push_back(_ent(make<Circle>(c, dist(c, p))));
        return out;
    }
    if (is(DrawKind::Circle2p)) {
        if (dist(c, p) / 2 > 1e-9) out.push_back(_ent(make<Circle>(mid(c, p), dist(c, p) / 2)));
        return out;
    }
    if (is(DrawKind::Circle2pd) || is(DrawKind::Circle3p) || is(DrawKind::Arc3p) || is(DrawKind::ArcSer)) {
        if (!last_stage) {
            guide_line(c, p, false);
            return out;
        }
        if (is(DrawKind::Arc3p) || is(DrawKind::ArcSer)) {
            std::optional<ArcFit> a;
            if (is(DrawKind::Arc3p))
                a = arc_3p(pts[0], pts[1], p);
            else if (locks.count("r")) a = arc_ser(pts[0], pts[1], locks.at("r"), p);
            else a = arc_3p(pts[0], p, pts[1]);
            if (a) out.push_back(_ent(make<Arc>(a->c, a->r, a->start, a->end)));
            return out;
        }
        std::optional<CircleFit> f;
        if (is(DrawKind::Circle2pd) && locks.count("dia"))
            f = circle_2pd(pts[0], pts[1], locks.at("dia"), p);
        else f = circle_3p(pts[0], pts[1], p);
        if (f) out.push_back(_ent(make<Circle>(f->c, f->r)));
        return out;
    }
    if (is(DrawKind::ArcCentre)) {
        if (s == 1) {
            if (pv && dist(c, p) > 1e-9) out.push_back(_ent(make<Circle>(c, dist(c, p))));
            return out;
        }
        const double a0 = _ang(c, pts[1]), a1 = _ang(c, p);
        const double d = num::fmod_floor(a1 - a0, 360.0);
        if (d < 1e-9 || d > 360 - 1e-9) return out;
        out.push_back(_ent(make<Arc>(c, dist(c, pts[1]), a0, a1)));
        return out;
    }
    if (is(DrawKind::Ellipse)) {
        if (s == 1) {
            if (pv && dist(c, p) > 1e-9) out.push_back(_ent(make<Line>(c * 2.0 - p, p)));
            return out;
        }
        const Pt maj = pts[1] - c;
        const double a = std::hypot(maj.x, maj.y), b = _minor(p);
        if (a < 1e-9 || b < 1e-9) return out;
        auto e = make<Ellipse>(c, maj, b / a);
        e->normalize();
        out.push_back(_ent(e));
        return out;
    }
    if (is(DrawKind::Slot)) {
        if (s == 1) {
            if (!pv) return out;
            const Pt a = opts.slot_center ? c * 2.0 - p : c;
            if (auto v = slot_vertices(a, p, opts.slot_w)) {
                out.push_back(_ent(closed_poly(*v)));
                out.push_back(_ent(make<Line>(a, p)));
            }
            return out;
        }
        const auto [a, b] = _slot_ab();
        if (auto v = slot_vertices(a, b, _slot_w(p))) out.push_back(_ent(closed_poly(*v)));
        return out;
    }
    // slotarc
    if (s == 1) {
        if (pv && dist(c, p) > 1e-9) out.push_back(_ent(make<Circle>(c, dist(c, p))));
        return out;
    }
    const double R = dist(c, pts[1]), a0 = _ang(c, pts[1]);
    if (s == 2) {
        if (!pv) return out;
        const double sw = _slotarc_sweep(p);
        if (auto v = arc_slot_vertices(c, R, a0, sw, std::min(opts.slot_w, 2 * R * 0.98))) out.push_back(_ent(closed_poly(*v)));
        if (sw > 1e-9) out.push_back(_ent(make<Arc>(c, R, a0, a0 + sw)));
        return out;
    }
    if (auto v = arc_slot_vertices(c, R, a0, _sweep, _slotarc_w(p))) out.push_back(_ent(closed_poly(*v)));
    return out;
}

std::pair<double, double> DrawTool::_rect_wh(Pt p) const {
    Pt v = _rot(p - pts[0], -opts.rect_angle);
    if (opts.rect_mode == RectMode::Center) v = v * 2.0;
    if (opts.rect_square) {
        const double m = std::max(std::abs(v.x), std::abs(v.y));
        auto sg = [](double x) { return x < -1e-12 ? -1.0 : 1.0; };
        v = {sg(v.x) * m, sg(v.y) * m};
    }
    return {v.x, v.y};
}

double DrawTool::_h3p(Pt p) const {
    const Pt a = pts[0], b = pts[1];
    const double L = dist(a, b);
    if (L < 1e-12) return 0.0;
    const double h = _cross(a, b, p) / L;
    if (opts.rect_square) return h < 0 ? -L : L;
    return h;
}

std::vector<Pt> DrawTool::_rect_corners_at(Pt p) const {
    if (opts.rect_mode == RectMode::ThreeP)
        return rect_corners(pts[0], _ang(pts[0], pts[1]), dist(pts[0], pts[1]), _h3p(p));
    const auto [w, h] = _rect_wh(p);
    Pt o = pts[0];
    if (opts.rect_mode == RectMode::Center) o = o + _rot({-w / 2, -h / 2}, opts.rect_angle);
    return rect_corners(o, opts.rect_angle, w, h);
}

EntityPtr DrawTool::_rect_poly(const std::vector<Pt>& c) const {
    if (!(dist(c[0], c[1]) >= 1e-9) || !(dist(c[1], c[2]) >= 1e-9)) return nullptr;
    auto [v, eff] = rounded_outline(c, opts.rect_r, opts.rect_r > 1e-9 ? 0.0 : opts.rect_ch);
    _eff = eff;
    return closed_poly(v);
}

std::pair<Pt, Pt> DrawTool::_slot_ab() const {
    if (opts.slot_center) return {pts[0] * 2.0 - pts[1], pts[1]};
    return {pts[0], pts[1]};
}

double DrawTool::_slot_w(Pt p) const {
    const auto [a, b] = _slot_ab();
    const double L = dist(a, b);
    if (L <= 1e-12) return 0.0;
    return 2 * std::abs(_cross(a, b, p)) / L;
}

double DrawTool::_slotarc_w(Pt p) const { return 2 * std::abs(dist(p, pts[0]) - dist(pts[1], pts[0])); }

double DrawTool::_slotarc_sweep(Pt p) const {
    return num::fmod_floor(_ang(pts[0], p) - _ang(pts[0], pts[1]), 360.0);
}

double DrawTool::_minor(Pt p) const {
    const Pt c = pts[0], q = pts[1];
    const double L = dist(c, q);
    if (L < 1e-12) return 0.0;
    return std::abs(_cross(c, q, p)) / L;
}

DrawResult DrawTool::say(std::string msg) const {
    DrawResult r;
    r.msg = std::move(msg);
    return r;
}

}  // namespace vm::draw
