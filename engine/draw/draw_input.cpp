// DrawTool: how clicks, typed text, plain numbers and options move the
// drawing tool on (undo of its own steps, closing, finishing).
#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/finite_entity.h"
#include "engine/draw/construct.h"
#include "engine/draw/draw_text.h"
#include "engine/draw/draw_tool.h"
#include "engine/value_text.h"

namespace vm::draw {

namespace {
constexpr double PI = std::numbers::pi;
using geom::dist;
double rad(double d) { return d * PI / 180.0; }
// The angle is in degrees, from the x axis towards the y axis: radius 10 at 90 degrees lies about
// 10 above c in y.
Pt polar(Pt c, double r, double deg) { return {c.x + r * std::cos(rad(deg)), c.y + r * std::sin(rad(deg))}; }

bool one_of(const std::string& s, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (s == w) return true;
    return false;
}

// A sign or a decimal point fails the test, so "6" passes while "-6" and "6.5" do not. Empty text
// fails too.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The first character is D, Ø or F (either case); answers the rest.
std::optional<std::string> diameter_rest(std::string_view t) {
    // Ø takes more than one byte in UTF-8, so whole heads are compared and cut off by their own
    // length: "Ø20" leaves "20".
    for (std::string_view head : {"D", "d", "F", "f", "Ø", "ø"})
        if (t.substr(0, head.size()) == head) return std::string(t.substr(head.size()));
    return std::nullopt;
}
}  // namespace

// Last step for a figure completed from several points. Both checks run over all entities before
// one is moved, so a single bad entity refuses the whole figure and the collected points stay for
// another try. On success the points, bulges and locks are emptied, which makes the tool ready for
// the next figure.
DrawResult DrawTool::figure_added(std::vector<EntityPtr> ents, std::string msg) {
    for (const auto& e : ents)
        if (!finite_entity(e)) return say("Zerowy wymiar — wskaż inny punkt.");
    // A figure reaching beyond the drawing's range (typed points, sizes):
    // a drawing saved with it could not be read back.
    for (const auto& e : ents)
        if (e && !within_drawing(*e)) return say(std::string(BEYOND_RANGE));
    DrawResult r;
    for (auto& e : ents)
        if (e) r.add.push_back(_ent(std::move(e)));
    pts.clear();
    bulges.clear();
    locks.clear();
    r.msg = std::move(msg);
    return r;
}

// Takes one point, from the mouse or from typed text and numbers, which end up here as well.
// Points and rings are added at once, a line adds one segment per click, a polyline collects until
// it is closed or finished, and the other kinds collect points until the last one builds the
// figure.
DrawResult DrawTool::click(Pt p) {
    std::map<std::string, double> held;
    // Locked sizes hold for one point only. Swapping them out here means that every return below
    // leaves the locks empty, refusals included.
    held.swap(locks);
    if (!geom::finite(p)) return say("Zerowy wymiar — wskaż inny punkt.");
    if (is(DrawKind::Point) || is(DrawKind::Donut)) {
        DrawResult r;
        if (is(DrawKind::Donut)) {
            r.add = _build(p, false);
            // Refused before last and n_added change, so a failed ring can't be taken back or
            // serve as a base for "@".
            if (r.add.empty()) return say("Zerowy wymiar — wskaż inny punkt.");
        }
        // These kinds never fill pts, so the point is kept here as the base that text() uses for a
        // relative "@" entry.
        last = p;
        ++n_added;
        if (is(DrawKind::Point)) {
            r.add.push_back(_ent(make<PointEnt>(p)));
            r.msg = with_prompt("Punkt " + _fmt(p.x) + "; " + _fmt(p.y) + ".");
        } else {
            r.msg = with_prompt("Pierścień w " + _fmt(p.x) + "; " + _fmt(p.y) + ".");
        }
        return r;
    }
    const bool three = is(DrawKind::Circle3p) || is(DrawKind::Arc3p);
    // Three-point kinds are compared with all earlier points below. The others are compared with
    // the previous point only, so that a polyline can come back to its start.
    if (!pts.empty() && !three && dist(p, pts.back()) <= 1e-9) return say("Ten sam punkt co poprzedni — wskaż inny.");
    if (three)
        for (Pt q : pts)
            if (dist(p, q) <= 1e-9) return say("Punkty muszą być różne.");
    if (is(DrawKind::Line)) {
        DrawResult r;
        // The first click only stores the start. Three clicks give two separate line entities,
        // with n_added 2 and three stored points; back() relies on the two moving together.
        if (!pts.empty()) {
            r.add.push_back(_ent(make<Line>(pts.back(), p)));
            ++n_added;
        }
        pts.push_back(p);
        return r;
    }
    if (is(DrawKind::Polyline)) {
        // A click on the first point closes the outline. Two points are enough only in arc mode:
        // from (0,0) and (10,0), a click on (0,0) is refused for a straight segment, which would
        // just run back over the first one.
        const bool closing = !pts.empty() && dist(p, pts[0]) <= 1e-9;
        if (closing && pts.size() < 3 && !(pts.size() == 2 && arc_mode))
            return say("Do zamknięcia potrzebne są co najmniej 3 punkty.");
        // Bulge i belongs to the segment leaving point i. It is worked out before p is stored,
        // while pts.back() is still the start of the new segment. A closing click adds a bulge but
        // no point, so the two counts become equal.
        if (!pts.empty()) bulges.push_back(arc_mode ? tangent_bulge(pts.back(), p, _tangent()) : 0.0);
        if (closing) return _close_polyline(false);
        pts.push_back(p);
        return {};
    }
    // Not the last point yet, so it is stored and nothing is built.
    if (stage() + 1 < _needed()) {
        if (is(DrawKind::SlotArc) && stage() == 2) {
            const double sw = _slotarc_sweep(p);
            // Written as a negated comparison so that a NaN sweep is refused as well.
            if (!(sw >= 1e-9)) return say("Kąt fasolki nie może być zerowy.");
            _sweep = sw;
        }
        pts.push_back(p);
        return {};
    }
    // Only these two kinds get their held value back, and only for the _build call below; the
    // locks are cleared again right after it.
    if (is(DrawKind::ArcSer) && held.count("r")) locks["r"] = held["r"];
    if (is(DrawKind::Circle2pd) && held.count("dia")) locks["dia"] = held["dia"];
    std::vector<EntityPtr> fig;
    // Null entries are dropped, so an empty list means that no figure could be built from these
    // points.
    for (auto& e : _build(p, false))
        if (e) fig.push_back(std::move(e));
    locks.clear();
    if (fig.empty()) {
        if (three || is(DrawKind::ArcSer) || is(DrawKind::Circle2pd))
            return say("Punkty współliniowe — wskaż inny punkt.");
        if (is(DrawKind::Slot) || is(DrawKind::SlotArc))
            return say("Za wąska albo za szeroka fasolka — wskaż inny punkt.");
        return say("Zerowy wymiar — wskaż inny punkt.");
    }
    std::string msg;
    if (is(DrawKind::Slot) || is(DrawKind::SlotArc)) {
        // The measured width becomes the option's value. It is taken before figure_added, which
        // clears the collected points.
        opts.slot_w = is(DrawKind::Slot) ? _slot_w(p) : _slotarc_w(p);
    } else if (is(DrawKind::Rect)) {
        // A corner radius takes precedence over a chamfer. The note appears only when _eff, the
        // size really used, is smaller than the one asked for by more than 1e-6: with 5 asked and
        // 3 used it reports 3.
        const bool radius = opts.rect_r > 1e-9;
        const double asked = radius ? opts.rect_r : opts.rect_ch;
        if (asked > 1e-9 && _eff < asked - 1e-6)
            msg = std::string(radius ? "Promień naroży" : "Faza") + " zmniejszony do " + _fmt(_eff) + " (połowa krótszego boku).";
    }
    const bool slot = is(DrawKind::Slot), slotarc = is(DrawKind::SlotArc);
    DrawResult r = figure_added(std::move(fig), "");
    if (slot) r.msg = with_prompt("Fasolka, szer. " + _fmt(opts.slot_w) + ".");
    else if (slotarc) r.msg = with_prompt("Fasolka łukowa, szer. " + _fmt(opts.slot_w) + ".");
    else if (!msg.empty()) r.msg = with_prompt(msg);
    return r;
}

// Builds the closed polyline for both ways of closing. A closing click has already stored the
// bulge of the last edge, while the typed option has not, so from_option decides whether it is
// added here.
DrawResult DrawTool::_close_polyline(bool from_option) {
    if (pts.size() < 2 || (pts.size() == 2 && from_option && !arc_mode)) {
        // A refused closing click leaves no bulge behind.
        if (!from_option && bulges.size() >= pts.size()) bulges.resize(pts.size() - 1);
        return say("Do zamknięcia potrzebne są co najmniej 3 punkty.");
    }
    if (from_option) bulges.push_back(arc_mode ? tangent_bulge(pts.back(), pts[0], _tangent()) : 0.0);
    std::vector<Vertex> v;
    // A closed triangle has three points and three bulges, the last one for the edge from pts[2]
    // back to pts[0]. A missing bulge counts as a straight edge.
    for (std::size_t i = 0; i < pts.size(); ++i) v.push_back({pts[i].x, pts[i].y, i < bulges.size() ? bulges[i] : 0.0});
    return figure_added({make<Polyline>(v, true)}, "");
}

// Ends the tool. A polyline with at least two points is kept as an open one; any other unfinished
// figure is dropped together with its points.
DrawResult DrawTool::finish() {
    locks.clear();
    DrawResult r;
    if (is(DrawKind::Polyline) && pts.size() >= 2) {
        std::vector<Vertex> v;
        // No segment leaves the last vertex of an open polyline, so it gets bulge 0: with three
        // points only bulges 0 and 1 are used.
        for (std::size_t i = 0; i < pts.size(); ++i)
            v.push_back({pts[i].x, pts[i].y, i + 1 < pts.size() && i < bulges.size() ? bulges[i] : 0.0});
        r.add.push_back(_ent(make<Polyline>(v, false)));
    }
    pts.clear();
    bulges.clear();
    r.done = true;
    return r;
}

// Takes back one step. For points, rings and line segments that is an entity already in the
// document, so the result asks for an undo with undo_last; for an unfinished figure it is only the
// last collected point, and the undo stack is not involved.
DrawResult DrawTool::back() {
    locks.clear();
    if (is(DrawKind::Point) || is(DrawKind::Donut)) {
        // When no callback is set, n_added alone decides. With one, a foreign step on top of the
        // stack makes the tool refuse and keep its count.
        if (n_added <= 0 || (own_step_is_newest && !own_step_is_newest())) return say("Nie ma czego cofnąć.");
        --n_added;
        // Without a last point, a following "@" entry has no base and is refused until a new point
        // is given.
        last.reset();
        DrawResult r;
        r.undo_last = true;
        r.msg = with_prompt(std::string("Cofnięto ") + (is(DrawKind::Point) ? "punkt" : "pierścień") + ".");
        return r;
    }
    if (is(DrawKind::Line)) {
        if (n_added > 0 && pts.size() >= 2) {
            if (own_step_is_newest && !own_step_is_newest()) return say("Nie ma czego cofnąć.");
            // The next segment starts from the previous end again: after A, B, C the segment B-C
            // is taken back and A, B remain, with n_added 1.
            pts.pop_back();
            --n_added;
            DrawResult r;
            r.undo_last = true;
            r.msg = "Cofnięto odcinek.";
            return r;
        }
        // Only a lone start point can be left here. It has added no entity, so it is forgotten
        // without an undo.
        pts.clear();
        return say("Nie ma czego cofnąć.");
    }
    if (pts.empty()) return say("Nie ma czego cofnąć.");
    pts.pop_back();
    // Keeps one bulge per remaining segment: three points with two bulges become two points with
    // one. The empty case is separate because size() - 1 would wrap around at zero.
    if (bulges.size() >= pts.size()) bulges.resize(pts.empty() ? 0 : pts.size() - 1);
    return say("Cofnięto punkt.");
}

// Tells whether the text has the form of an option for this kind, without changing anything.
// Ranges and collected points are not looked at: "B2" counts as an option for a polygon, although
// text_options then refuses two sides.
bool DrawTool::is_option(std::string_view t) const {
    const std::string nb = no_blanks(upper_pl(t));
    if (one_of(nb, {"U", "C", "COFNIJ"})) return true;
    if (is(DrawKind::Polygon))
        return one_of(nb, {"W", "O", "K", "WPISANY", "OPISANY", "KRAWĘDŹ", "KRAWEDZ"}) || all_digits(nb) ||
               (nb.size() > 1 && nb[0] == 'B' && all_digits(nb.substr(1)));
    if (is(DrawKind::Polyline)) return one_of(nb, {"A", "L", "Ł", "Z", "ZAMKNIJ"});
    if (is(DrawKind::Line)) return one_of(nb, {"Z", "ZAMKNIJ"});
    if (is(DrawKind::Rect))
        return one_of(nb, {"S", "N", "3P", "3", "KW", "Q", "KWADRAT", "ŚRODEK", "SRODEK", "NAROŻNIKI"}) ||
               _opt_num(nb, {"R", "F", "K"});
    if (is(DrawKind::Slot)) return one_of(nb, {"S", "ŚRODEK", "SRODEK"});
    if (is(DrawKind::Donut)) return _opt_num(nb, {"Z", "W", "D"}) || nb.find('/') != std::string::npos;
    if (is(DrawKind::Star)) return bool(_opt_num(nb, {"B", "S"}));
    if (is(DrawKind::Circle)) {
        // The letter needs a number after it, so "D20" is an option and a bare "D" is not. Lower
        // case needs no entry because nb is already upper case.
        for (std::string_view head : {"D", "Ø"})
            if (nb.size() > head.size() && nb.compare(0, head.size(), head) == 0 && _num(nb.substr(head.size())))
                return true;
    }
    return false;
}

// Handles the words and settings of the current kind. u is the upper-case text, nb the same
// without blanks, t the text as typed. taken is set first and withdrawn only at the very end, so a
// refused option also counts as handled and is not read again as a point or number.
DrawResult DrawTool::text_options(const std::string& u, const std::string& nb, std::string_view t, Pt cur, bool& taken) {
    taken = true;
    if (is(DrawKind::Line) && one_of(u, {"Z", "ZAMKNIJ", "ZAM"})) {
        if (n_added < 2) return say("Zamknąć można po narysowaniu co najmniej 2 odcinków.");
        // The closing segment goes through click like any other: after A, B, C it adds C-A as a
        // line of its own, and the result then ends the tool.
        DrawResult r = click(pts[0]);
        r.done = true;
        pts.clear();
        n_added = 0;
        return r;
    }
    if (is(DrawKind::Polyline)) {
        if (one_of(u, {"Z", "ZAMKNIJ", "ZAM"})) {
            DrawResult r = _close_polyline(true);
            // The tool ends only if the polyline was really added; after a refusal drawing goes
            // on.
            r.done = !r.add.empty();
            return r;
        }
        if (one_of(u, {"A", "Ł", "L-ŁUK", "ŁUK", "LUK"})) {
            arc_mode = true;
            return say(with_prompt("Tryb: łuk styczny."));
        }
        if (one_of(u, {"L", "LINIA"})) {
            arc_mode = false;
            return say(with_prompt("Tryb: linia."));
        }
    }
    if (is(DrawKind::Polygon)) {
        // With the letter B the number of sides can be changed at any stage, also after the first
        // point.
        if (u.size() > 1 && u[0] == 'B' && all_digits(u.substr(1))) {
            const auto n = num::parse_int(u.substr(1));
            if (!n || *n < 3 || *n > 128) return say("Liczba boków: 3–128.");
            opts.sides = static_cast<int>(*n);
            return say(prompt());
        }
        if (one_of(u, {"W", "WPISANY", "O", "OPISANY"})) {
            opts.inscribed = u[0] == 'W';
            // Either word also leaves edge mode, but only before the first point; a figure already
            // begun keeps its mode.
            if (pts.empty()) opts.poly_edge = false;
            return say(prompt());
        }
        if (one_of(u, {"K", "KRAWĘDŹ", "KRAWEDZ"})) {
            if (!pts.empty()) return say("Tryb zmienisz przed pierwszym punktem.");
            opts.poly_edge = !opts.poly_edge;
            return say(prompt());
        }
        // A bare number means sides only before the first point: "6" gives a hexagon. Later it
        // falls through to _number, where it is a radius or an edge length.
        if (all_digits(u) && pts.empty()) {
            const auto n = num::parse_int(u);
            if (n && *n >= 3 && *n <= 128) {
                opts.sides = static_cast<int>(*n);
                return say(prompt());
            }
        }
    }
    if (is(DrawKind::Rect)) {
        std::optional<RectMode> mode;
        if (one_of(nb, {"S", "ŚRODEK", "SRODEK"}))
            mode = RectMode::Center;
        else if (one_of(nb, {"N", "NAROŻNIKI"}))
            mode = RectMode::Corner;
        else if (one_of(nb, {"3P", "3"}))
            mode = RectMode::ThreeP;
        // The mode decides what the collected points mean, so it can't change once there is one.
        if (mode) {
            if (!pts.empty()) return say("Tryb prostokąta zmienisz przed pierwszym punktem (Esc i od nowa).");
            opts.rect_mode = *mode;
            return say(prompt());
        }
        if (one_of(nb, {"KW", "Q", "KWADRAT"})) {
            opts.rect_square = !opts.rect_square;
            return say(with_prompt(opts.rect_square ? "Kwadrat: wł." : "Kwadrat: wył."));
        }
        if (const auto o = _opt_num(nb, {"R", "F", "K"})) {
            if (o->first == "K") {
                // Brings the angle into the range from 0 up to but not including 360: -30 becomes
                // 330 and 390 becomes 30.
                opts.rect_angle = num::fmod_floor(o->second, 360.0);
                // Rounding can lift a tiny negative angle to exactly 360, which is the same
                // direction as 0.
                if (opts.rect_angle >= 360.0) opts.rect_angle = 0.0;
                return say(prompt());
            }
            if (o->second < 0) return say("Promień / faza nie może być ujemna (0 = ostre naroża).");
            // Radius and chamfer exclude each other, so setting one clears the other. R0 or F0
            // therefore gives sharp corners.
            if (o->first == "R") {
                opts.rect_r = o->second;
                opts.rect_ch = 0.0;
            } else {
                opts.rect_ch = o->second;
                opts.rect_r = 0.0;
            }
            return say(prompt());
        }
    }
    if (is(DrawKind::Slot)) {
        if (one_of(nb, {"S", "ŚRODEK", "SRODEK"})) {
            if (!pts.empty()) return say("Tryb zmienisz przed pierwszym punktem.");
            opts.slot_center = !opts.slot_center;
            return say(prompt());
        }
        // A pair such as 30x10 needs the first point as its anchor; the cursor gives the
        // direction.
        if (pts.size() == 1)
            if (const auto d = _dims(t)) return _slot_dims(d->first, d->second, cur);
    }
    if (is(DrawKind::Donut)) {
        // Both diameters are checked against each other and set together, so a pair may replace
        // values that would refuse either one alone.
        if (const auto slash = nb.find('/'); slash != std::string::npos) {
            const auto o = _num(nb.substr(0, slash));
            const auto i = _num(nb.substr(slash + 1));
            if (!o || !i || !(*o > 0) || !(*i >= 0) || !(*i < *o))
                return say("Podaj Ø zewn./Ø wewn., np. 40/13 (wewnętrzna mniejsza; 0 = bez otworu).");
            opts.donut_out = *o;
            opts.donut_in = *i;
            return say(prompt());
        }
        // A single diameter is checked against the other current one: with 40/13 in force, Z10 is
        // refused because 10 is not above 13, while W5 is accepted.
        if (const auto o = _opt_num(nb, {"Z", "D", "W"})) {
            if (o->first == "W") {
                if (!(o->second >= 0 && o->second < opts.donut_out)) return say("Ø wewnętrzna: od 0 do mniej niż zewnętrzna.");
                opts.donut_in = o->second;
            } else {
                if (!(o->second > 0 && o->second > opts.donut_in)) return say("Ø zewnętrzna musi być większa od wewnętrznej.");
                opts.donut_out = o->second;
            }
            return say(prompt());
        }
    }
    if (is(DrawKind::Star)) {
        if (const auto o = _opt_num(nb, {"B", "S"})) {
            if (o->first == "B") {
                // The fraction is cut off before the range check, so B5.7 gives 5 arms and B64.9
                // still passes as 64.
                const double n = std::trunc(o->second);
                if (n < 3 || n > 64) return say("Ramiona: 3–64.");
                opts.star_n = static_cast<int>(n);
            } else {
                if (o->second < 5 || o->second > 95) return say("Promień wewnętrzny: 5–95 % zewnętrznego.");
                // Typed as a percentage and stored as a fraction: S40 becomes 0.4.
                opts.star_ratio = o->second / 100.0;
            }
            return say(prompt());
        }
    }
    if (is(DrawKind::Circle2pd) && pts.size() == 2) {
        if (auto rest = diameter_rest(t)) {
            // Skips the i of "fi", so "fi20", "D20" and "Ø20" all read as 20. Without a number the
            // text goes on to the general handling.
            std::size_t i = 0;
            while (i < rest->size() && ((*rest)[i] == 'I' || (*rest)[i] == 'i')) ++i;
            if (const auto v = _num(rest->substr(i))) return _number(*v, cur);
        }
    }
    if (is(DrawKind::Circle) && pts.size() == 1) {
        if (auto rest = diameter_rest(t)) {
            std::size_t i = 0;
            while (i < rest->size() && (*rest)[i] == 'I') ++i;
            while (i < rest->size() && (*rest)[i] == 'i') ++i;
            const auto v = _num(rest->substr(i));
            if (!v || !(*v > 0)) return say("Podaj średnicę, np. D20.");
            // A diameter of 20 becomes a click 10 to the right of the centre. The direction makes
            // no difference to a circle, so the cursor is not used.
            return click(pts[0] + Pt{*v / 2, 0.0});
        }
    }
    taken = false;
    return {};
}

// Tries the readings in a fixed order: undo words, options of the kind, a point, and last a single
// number. The order matters because the same text can fit several, for instance a bare number that
// is a polygon's side count before it is a length.
DrawResult DrawTool::text(std::string_view raw, Pt cur) {
    const std::string t = strip(raw);
    const std::string u = upper_pl(t);
    const std::string nb = no_blanks(u);
    if (one_of(u, {"U", "C", "COFNIJ"})) return back();
    bool taken = false;
    DrawResult r = text_options(u, nb, t, cur, taken);
    if (taken) return r;
    // Points and rings collect no pts, so their base is the last one placed. The other kinds use
    // base() and fall back on the latest collected point.
    std::optional<Pt> b = (is(DrawKind::Point) || is(DrawKind::Donut)) ? last : base();
    if (!b && !pts.empty()) b = pts.back();
    if (!t.empty() && t[0] == '@' && !b) return say("Najpierw wskaż pierwszy punkt — @ liczy się względem niego.");
    if (const auto p = parse_point(t, b)) return click(*p);
    // A length, radius or size beyond the drawing's range (an angle of a
    // billion degrees is no angle either).
    if (value_text::number_beyond_range(t)) return say(std::string(BEYOND_RANGE));
    const auto v = _num(t);
    if (!v) return say(with_prompt("Nie rozumiem „" + t + "”."));
    return _number(*v, cur);
}

// Finishes a slot from its overall length and width after the first point. The length includes
// both round ends, so the centres lie L - w apart: 30x10 gives 20, or 10 to each side when the
// first point is the middle. L equal to w would leave no distance between them and is refused.
DrawResult DrawTool::_slot_dims(double L, double w, Pt cur) {
    if (!(w > 0) || !(L > w)) return say("Długość całkowita musi być większa od szerokości (np. 30x10).");
    const Pt a = pts[0];
    const Pt u = _dir(cur, a);
    const double sp = opts.slot_center ? (L - w) / 2 : (L - w);
    pts.push_back(a + u * sp);
    const auto [c1, c2] = _slot_ab();
    const Pt m{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
    // The last point is placed half the width sideways from the middle of the axis, 5 for a width
    // of 10, so click measures the width as it would for the mouse.
    return click(m + Pt{-u.y, u.x} * (w / 2));
}

// Gives a typed number its meaning by kind and stage, with the cursor supplying direction or side.
// Most cases turn it into a point and pass that to click, which applies its usual checks; a few
// build the figure directly because a point could not express the value.
DrawResult DrawTool::_number(double v, Pt cur) {
    const std::size_t s = stage();
    if (is(DrawKind::Donut)) return say("Wskaż środek (klik albo x,y).  Z40 / W13 — średnice.");
    // Everything below reads pts[0] or the base point, so a number without a first point stops
    // here.
    if (s == 0) return say("Najpierw wskaż punkt (albo wpisz x,y).");
    const std::optional<Pt> b = base();
    auto at = [&](double d) { return *b + _dir(cur, *b) * d; };
    if (is(DrawKind::Rect)) {
        // The sign is ignored, as the cursor decides which way the rectangle grows.
        const double a = std::abs(v);
        if (a < 1e-9) return say("Wymiar nie może być zerowy.");
        if (opts.rect_mode == RectMode::ThreeP) {
            if (s == 1) return click(pts[0] + _dir(cur, pts[0]) * a);
            return click(_side_point(cur, pts[0], pts[1], a));
        }
        if (opts.rect_square) {
            lock("w", a);
            return dyn_commit(cur);
        }
        // The first number locks the width and waits; the second locks the height and commits.
        // Typing 40 and then 20 gives a 40 by 20 rectangle. A square is committed after one
        // number.
        if (!locks.count("w")) {
            lock("w", a);
            return say("PROSTOKĄT: szer. " + _fmt(a) +
                       " — wpisz wysokość albo wskaż narożnik  (kierunek = kursor)  [Esc — koniec]");
        }
        lock("h", a);
        return dyn_commit(cur);
    }
    if (is(DrawKind::Line) || is(DrawKind::Polyline) || (is(DrawKind::Polygon) && opts.poly_edge && s == 1)) {
        if (!(v > 0)) return say("Długość musi być dodatnia.");
        return click(at(v));
    }
    if ((is(DrawKind::Circle) || is(DrawKind::Polygon) || is(DrawKind::Star)) && s == 1) {
        if (!(v > 0)) return say("Promień musi być dodatni.");
        return click(at(v));
    }
    // A negative value is accepted here and puts the second point on the side away from the
    // cursor.
    if (is(DrawKind::Circle2p) && s == 1) return click(at(v));
    if (is(DrawKind::ArcSer)) {
        if (s == 1) {
            if (!(v > 0)) return say("Długość cięciwy musi być dodatnia.");
            return click(at(v));
        }
        // The third value is the radius. A circle through both ends of a chord can't have a radius
        // below half of it: for a chord of 10 the message names 5.
        const auto a = arc_ser(pts[0], pts[1], v, cur);
        if (!a) return say("Promień za mały — co najmniej " + _fmt(dist(pts[0], pts[1]) / 2) + ".");
        return figure_added({make<Arc>(a->c, a->r, a->start, a->end)}, "");
    }
    if (is(DrawKind::Circle2pd)) {
        if (s == 1) {
            if (!(v > 0)) return say("Odległość musi być dodatnia.");
            return click(at(v));
        }
        const auto c = v > 0 ? circle_2pd(pts[0], pts[1], v, cur) : std::nullopt;
        if (!c) {
            const std::string d = _fmt(dist(pts[0], pts[1]));
            return say("Średnica za mała — punkty są od siebie o " + d + ", więc średnica musi być co najmniej " + d + ".");
        }
        DrawResult r = figure_added({make<Circle>(c->c, c->r)}, "");
        r.msg = with_prompt("Okrąg Ø" + _fmt(v) + ".");
        return r;
    }
    if (is(DrawKind::Slot)) {
        if (s == 1) {
            if (!(v > 0)) return say("Rozstaw musi być dodatni.");
            // The number is the distance between the two end centres. In centre mode the first
            // point lies midway, so 40 puts the next one 20 away.
            return click(at(opts.slot_center ? v / 2 : v));
        }
        if (!(v > 0)) return say("Szerokość musi być dodatnia.");
        const auto [a, c] = _slot_ab();
        return click(_side_point(cur, a, c, v / 2));
    }
    if (is(DrawKind::SlotArc)) {
        const Pt c = pts[0];
        if (s == 1) {
            if (!(v > 0)) return say("Promień musi być dodatni.");
            return click(c + _dir(cur, c) * v);
        }
        const double R = dist(c, pts[1]);
        double start = _ang(c, pts[1]);
        if (s == 2) {
            if (!(std::abs(v) >= 1e-9) || std::abs(v) >= 360) return say("Kąt fasolki: od -360 do 360°, różny od 0.");
            // The sweep is stored as positive. With the start at 30 degrees, -90 moves the start
            // to -60 and sweeps 90, so the slot ends at 30, where it was first begun.
            if (v < 0) {
                start += v;
                pts[1] = polar(c, R, start);
                v = -v;
            }
            _sweep = v;
            // Stored directly instead of through click, which would measure the sweep again from
            // the point. The locks must therefore be cleared here.
            pts.push_back(polar(c, R, start + v));
            locks.clear();
            return say(prompt());
        }
        if (!(v > 0)) return say("Szerokość musi być dodatnia.");
        // Half the width outwards from the centre line: radius 50 and width 10 give a point at 55.
        return click(polar(c, R + v / 2, start));
    }
    if (is(DrawKind::ArcCentre)) {
        if (s == 1) return click(at(v));
        if (!(std::abs(v) >= 1e-9) || std::abs(v) >= 360) return say("Kąt łuku: od -360 do 360°, różny od 0.");
        const Pt c = pts[0];
        const double start = _ang(c, pts[1]), R = dist(c, pts[1]);
        const Pt e = polar(c, R, start + v);
        // A negative angle swaps the ends instead: from 90 degrees, -30 gives an arc from 60 to
        // 90.
        if (v > 0) return click(e);
        return figure_added({make<Arc>(c, R, _ang(c, e), start)}, "");
    }
    if (is(DrawKind::Ellipse)) {
        if (!(v > 0)) return say("Długość osi musi być dodatnia.");
        const Pt c = pts[0];
        // Typed values are whole axis lengths, so 40 puts the axis end 20 from the centre.
        if (s == 1) return click(c + _dir(cur, c) * (v / 2));
        const Pt maj = pts[1] - c;
        const double a = std::hypot(maj.x, maj.y);
        // The second axis is stored as a ratio to the first: 40 and then 20 gives 10 / 20 = 0.5. A
        // longer second axis gives a ratio above 1, such as 1.5 for 60, before normalize is
        // called.
        auto e = make<Ellipse>(c, maj, (v / 2) / a);
        e->normalize();
        return figure_added({e}, "");
    }
    if (is(DrawKind::Circle3p) || is(DrawKind::Arc3p)) return say(with_prompt("Tu wskaż punkt."));
    return say("Najpierw wskaż punkt (albo wpisz x,y).");
}

}  // namespace vm::draw
