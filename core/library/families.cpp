/*
 * Builds a catalogue of parametric 2D parts: plates, hole patterns, profile sections and
 * fasteners. Each catalogue entry ties a list of parameters to a builder function, which reads its
 * values by the same key strings and returns contours placed around the entry's base point.
 * BUILTIN() makes the table once and BUILTIN_BY_KEY() points into it, so both rest on data that
 * stays unchanged after the first call. validate_family() checks how values fit together; the
 * builders do not call it, so a caller has to ask it before building. Thread-based parts take
 * their sizes from the METRIC() table.
 */
#include "core/library/families.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/num.h"
#include "core/library/shapes.h"

namespace vm::library {

namespace {

double rad(double deg) { return deg * std::numbers::pi / 180.0; }

// The default minimum of 0 suits dimensions where zero means "leave it out", such as a hole
// diameter; sizes that must exist pass a higher one.
Param f(std::string key, std::string label, double def, double minv = 0.0) {
    return Param{std::move(key), std::move(label), def, 'f', {}, minv, {}};
}
// A whole number, at least 1 by default; flat_bar passes 0 to allow a bar without holes. Builders
// read it back through number_of and cast it.
Param i(std::string key, std::string label, long long def, double minv = 1.0) {
    return Param{std::move(key), std::move(label), def, 'i', {}, minv, {}};
}
// The default M10 is also what thread_of and thread_d fall back to.
Param thread() { return Param{"M", "Gwint", std::string("M10"), 'c', M_LIST(), 0.0, {}}; }

// n holes of diameter d on the circle of diameter pcd, the first at a0.
void holes_on_circle(Part& p, long long n, double pcd, double d, double a0) {
    // Each angle is computed afresh from k, so rounding does not add up around the circle. With n
    // = 8 and a0 = 0 the holes sit at 0°, 45°, 90° and so on, counter-clockwise. With n = 0 the
    // loop does not run, so nothing is divided by zero.
    for (long long k = 0; k < n; ++k) {
        const double t = rad(a0 + 360.0 * double(k) / double(n));
        p.push_back(hole(pcd / 2 * std::cos(t), pcd / 2 * std::sin(t), d));
    }
}

// An unknown size gives the M10 row. The reference points into a static table and stays valid.
const Thread& thread_of(const Values& v) {
    auto it = METRIC().find(text_of(v, "M"));
    return it != METRIC().end() ? it->second : METRIC().at("M10");
}

// Looks in the table before parsing, so a size missing there gives 10 and not its own number. This
// keeps the diameter in step with the row that thread_of returns.
double thread_d(const Values& v) {
    const std::string m = text_of(v, "M");
    return METRIC().contains(m) ? nominal(m) : 10.0;
}

// The origin is the lower left corner and e is measured from both edges to the hole centre: B =
// 200, H = 150, e = 20 puts holes at x = 20 and 180, y = 20 and 130.
Part plate_holes(const Values& v) {
    const double B = number_of(v, "B"), H = number_of(v, "H"), D = number_of(v, "D"), e = number_of(v, "e");
    Part p{rrect(0, 0, B, H, number_of(v, "R"))};
    if (D > 0)
        for (Pt c : {Pt{e, e}, Pt{e, H - e}, Pt{B - e, e}, Pt{B - e, H - e}}) p.push_back(hole(c.x, c.y, D));
    return p;
}

// Centred on the origin; c is the distance of the hole centres from both axes, so A = 150 and e =
// 20 give 55.
Part base_plate(const Values& v) {
    const double A = number_of(v, "A"), D = number_of(v, "D"), Dc = number_of(v, "Dc");
    const double c = A / 2 - number_of(v, "e");
    Part p{rrect(-A / 2, -A / 2, A / 2, A / 2, number_of(v, "R"))};
    for (Pt q : {Pt{-c, -c}, Pt{-c, c}, Pt{c, -c}, Pt{c, c}}) p.push_back(hole(q.x, q.y, D));
    if (Dc > 0) p.push_back(hole(0, 0, Dc));
    return p;
}

// hole() serves for any circle, here the outer edge as well, which comes first in the part.
Part flange(const Values& v) {
    Part p{hole(0, 0, number_of(v, "Dz"))};
    if (number_of(v, "Dw") > 0) p.push_back(hole(0, 0, number_of(v, "Dw")));
    holes_on_circle(p, (long long)number_of(v, "n"), number_of(v, "PCD"), number_of(v, "d"), number_of(v, "a0"));
    return p;
}

// The right angle lies at the origin. The corner cut is held to 90 % of the shorter leg, so both
// legs keep some length: with a = b = 100, c = 200 becomes 90. Without a cut the outline is a
// plain triangle. The hole sits at (a/3, b/3), the centroid of the uncut triangle.
Part gusset(const Values& v) {
    const double a = number_of(v, "a"), b = number_of(v, "b"), D = number_of(v, "D");
    const double c = std::min({number_of(v, "c"), 0.9 * a, 0.9 * b});
    Part p{c > 0 ? poly({{c, 0}, {a, 0}, {0, b}, {0, c}}) : poly({{0, 0}, {a, 0}, {0, b}})};
    if (D > 0) p.push_back(hole(a / 3, b / 3, D));
    return p;
}

Part flat_bar(const Values& v) {
    const double L = number_of(v, "L"), B = number_of(v, "B"), D = number_of(v, "D"), e = number_of(v, "e");
    const long long n = (long long)number_of(v, "n");
    Part p{rrect(0, 0, L, B, number_of(v, "R"))};
    // A single hole goes to the middle and ignores e; the general formula would divide by n - 1 =
    // 0. For L = 300, e = 30 and n = 3 that formula gives x = 30, 150 and 270.
    if (n == 1) p.push_back(hole(L / 2, B / 2, D));
    for (long long k = 0; n > 1 && k < n; ++k) p.push_back(hole(e + (L - 2 * e) * double(k) / double(n - 1), B / 2, D));
    return p;
}

Part rect_rounded(const Values& v) { return {rrect(0, 0, number_of(v, "B"), number_of(v, "H"), number_of(v, "R"))}; }

Part slot_family(const Values& v) { return {slot(0, 0, number_of(v, "L"), number_of(v, "W"), number_of(v, "kat"))}; }

// Centred on the origin, unlike rect_rounded, which starts at its lower left corner.
Part rect_hole(const Values& v) {
    const double B = number_of(v, "B"), H = number_of(v, "H");
    return {rrect(-B / 2, -H / 2, B / 2, H / 2, number_of(v, "R"))};
}

// Holes are added row by row from the first one at the origin, so the grid grows right and up;
// four columns at a pitch of 50 end at x = 150.
Part hole_grid(const Values& v) {
    const long long nx = (long long)number_of(v, "nx"), ny = (long long)number_of(v, "ny");
    Part p;
    for (long long j = 0; j < ny; ++j)
        for (long long k = 0; k < nx; ++k)
            p.push_back(hole(double(k) * number_of(v, "px"), double(j) * number_of(v, "py"), number_of(v, "D")));
    return p;
}

Part hole_circle(const Values& v) {
    Part p;
    holes_on_circle(p, (long long)number_of(v, "n"), number_of(v, "PCD"), number_of(v, "D"), number_of(v, "a0"));
    return p;
}

// s is measured across the flats, while s / √3 is the distance from centre to corner: s = 17 gives
// about 9.815.
Part hex_hole(const Values& v) { return {ngon(0, 0, number_of(v, "s") / std::sqrt(3.0), 6, 0)}; }

Part tube(const Values& v) {
    const double D = number_of(v, "D"), t = number_of(v, "t");
    Part p{hole(0, 0, D)};
    // The bore is drawn only when the wall leaves one: D = 48.3 and t = 3.2 give 41.9. With t = 0
    // or a wall too thick, only the outer circle remains.
    if (0 < 2 * t && 2 * t < D) p.push_back(hole(0, 0, D - 2 * t));
    return p;
}

Part rhs(const Values& v) {
    const double B = number_of(v, "B"), H = number_of(v, "H"), t = number_of(v, "t");
    double R = number_of(v, "R");
    // Zero asks for the usual radius of twice the wall.
    if (R <= 0) R = 2 * t;
    Part p{rrect(-B / 2, -H / 2, B / 2, H / 2, R)};
    // The inner radius is smaller by t, so the wall keeps its thickness round the corners: t = 3
    // gives 6 outside and 3 inside. An outer radius below t leaves sharp inner corners.
    if (t > 0 && 2 * t < std::min(B, H))
        p.push_back(rrect(-B / 2 + t, -H / 2 + t, B / 2 - t, H / 2 - t, std::max(0.0, R - t)));
    return p;
}

// Runs counter-clockwise from the outer corner at the origin; a is the vertical leg, b the
// horizontal one.
Part angle_L(const Values& v) {
    const double a = number_of(v, "a"), b = number_of(v, "b"), t = number_of(v, "t");
    return {poly({{0, 0}, {b, 0}, {b, t}, {t, t}, {t, a}, {0, a}})};
}

// The web stands on the left and the flanges open to the right. The outline crosses itself unless
// 2 tf < h and tw < b, which validate_family checks.
Part channel_C(const Values& v) {
    const double h = number_of(v, "h"), b = number_of(v, "b"), tw = number_of(v, "tw"), tf = number_of(v, "tf");
    return {poly({{0, 0}, {b, 0}, {b, tf}, {tw, tf}, {tw, h - tf}, {b, h - tf}, {b, h}, {0, h}})};
}

Part i_beam(const Values& v) {
    // x and w are half widths, since the section is symmetric about x = 0 and stands on y = 0: b =
    // 100 and tw = 5.6 give 50 and 2.8.
    const double h = number_of(v, "h"), x = number_of(v, "b") / 2, w = number_of(v, "tw") / 2, tf = number_of(v, "tf");
    return {poly({{-x, 0},
                  {x, 0},
                  {x, tf},
                  {w, tf},
                  {w, h - tf},
                  {x, h - tf},
                  {x, h},
                  {-x, h},
                  {-x, h - tf},
                  {-w, h - tf},
                  {-w, tf},
                  {-x, tf}})};
}

// The flange is at the top and shares the thickness t with the stem; the origin is the middle of
// the stem's foot.
Part tee(const Values& v) {
    const double b = number_of(v, "b"), h = number_of(v, "h"), t = number_of(v, "t"), w = t / 2;
    return {poly({{-w, 0}, {w, 0}, {w, h - t}, {b / 2, h - t}, {b / 2, h}, {-b / 2, h}, {-b / 2, h - t}, {-w, h - t}})};
}

Part nut_top(const Values& v) { return {ngon(0, 0, thread_of(v).s / std::sqrt(3.0), 6, 0), hole(0, 0, thread_d(v))}; }

// The head is seen across its corners, so it is e = s / cos 30° wide; the
// thread runs the whole length up to 125 mm and 2d + 12 beyond.
Part bolt_side(const Values& v) {
    // The origin is the middle of the head's underside: the head rises to k, the shank goes down
    // to -L.
    const Thread& th = thread_of(v);
    const double d = thread_d(v), L = number_of(v, "L"), k = th.k;
    const double e = th.s / std::cos(rad(30));
    Part p{rrect(-e / 2, 0, e / 2, k, 0)};
    // The two inner edges of the hexagon. Its corners lie e/2 from the axis, and seen from the
    // side the middle ones appear at e/2 · cos 60° = e/4.
    p.push_back(std::make_shared<Line>(Pt{-e / 4, 0}, Pt{-e / 4, k}));
    p.push_back(std::make_shared<Line>(Pt{e / 4, 0}, Pt{e / 4, k}));
    // Left open at the top, where the underside of the head already closes the shank.
    p.push_back(poly({{-d / 2, 0}, {-d / 2, -L}, {d / 2, -L}, {d / 2, 0}}, false));
    // M10 with L = 150 gets 2 · 10 + 12 = 32, so its thread runs from -150 to -118. With L = 40 it
    // reaches the head, and the cross line that ends the thread falls on y = 0.
    const double b = L <= 125 ? L : 2 * d + 12;
    const double dm = 0.85 * d;
    p.push_back(std::make_shared<Line>(Pt{-dm / 2, -L}, Pt{-dm / 2, -L + b}));
    p.push_back(std::make_shared<Line>(Pt{dm / 2, -L}, Pt{dm / 2, -L + b}));
    p.push_back(std::make_shared<Line>(Pt{-d / 2, -L + b}, Pt{d / 2, -L + b}));
    return p;
}

Part washer_iso(const Values& v) {
    const Thread& th = thread_of(v);
    return {hole(0, 0, th.d2), hole(0, 0, th.d1)};
}

Part washer(const Values& v) { return {hole(0, 0, number_of(v, "D")), hole(0, 0, number_of(v, "d"))}; }

// cat is a position in CATEGORIES(); at() throws for a wrong one instead of reading past the end.
LibItem item(std::string key, int cat, std::string name, std::string base, std::vector<Param> params,
             std::function<Part(const Values&)> b, std::string tip = {}) {
    LibItem it;
    it.key = std::move(key);
    it.category = CATEGORIES().at(std::size_t(cat));
    it.name = std::move(name);
    it.params = std::move(params);
    it.build = std::move(b);
    it.base = std::move(base);
    it.tip = std::move(tip);
    return it;
}

// The parameter keys must match, letter for letter, the strings that the builder and
// validate_family read. The last number of a parameter is its minimum; -360 lets angles be
// negative.
std::vector<LibItem> make_builtin() {
    const char* ROLLED = "Przekrój uproszczony — bez promieni walcowania.";
    return {
        item("plate_holes", 0, "Płyta z otworami w narożach", "lewy dolny róg",
             {f("B", "Szerokość B", 200, 1), f("H", "Wysokość H", 150, 1), f("R", "Promień naroży R", 0),
              f("D", "Otwory Ø (0 = brak)", 11), f("e", "Odsadzenie otworów e", 20)},
             plate_holes),
        item("base_plate", 0, "Stopa słupa / blacha kotwiąca", "środek",
             {f("A", "Bok A", 150, 1), f("R", "Promień naroży R", 0), f("D", "Otwory Ø", 13),
              f("e", "Odsadzenie otworów e", 20), f("Dc", "Otwór środkowy Ø (0 = brak)", 0)},
             base_plate),
        item("flange", 0, "Kołnierz / tarcza z otworami", "środek",
             {f("Dz", "Średnica zewn. Dz", 200, 1), f("Dw", "Średnica wewn. Dw (0 = pełna)", 100),
              f("PCD", "Rozstaw otworów (PCD)", 160), i("n", "Liczba otworów", 8), f("d", "Otwory Ø", 13, 0.1),
              f("a0", "Kąt pierwszego otworu [°]", 0, -360)},
             flange),
        item("gusset", 0, "Żebro trójkątne (wzmocnienie)", "kąt prosty",
             {f("a", "Przyprostokątna a (poziomo)", 100, 1), f("b", "Przyprostokątna b (pionowo)", 100, 1),
              f("c", "Ścięcie naroża c (0 = brak)", 15), f("D", "Otwór Ø (0 = brak)", 0)},
             gusset),
        item("flat_bar", 0, "Płaskownik z otworami", "lewy dolny róg",
             {f("L", "Długość L", 300, 1), f("B", "Szerokość B", 40, 1), f("R", "Promień naroży R", 0),
              i("n", "Liczba otworów", 3, 0), f("D", "Otwory Ø", 11, 0.1), f("e", "Od końca e", 30)},
             flat_bar),
        item("rect_rounded", 0, "Prostokąt z zaokrągleniem", "lewy dolny róg",
             {f("B", "Szerokość B", 200, 1), f("H", "Wysokość H", 100, 1), f("R", "Promień naroży R", 10)},
             rect_rounded),
        item("slot", 1, "Fasolka (otwór podłużny)", "środek",
             {f("L", "Długość całkowita L", 40, 0.1), f("W", "Szerokość W", 10, 0.1), f("kat", "Kąt osi [°]", 0, -360)},
             slot_family),
        item("rect_hole", 1, "Otwór prostokątny z R", "środek",
             {f("B", "Szerokość B", 40, 0.1), f("H", "Wysokość H", 20, 0.1), f("R", "Promień naroży R", 3)}, rect_hole),
        item("hole_grid", 1, "Szyk otworów (siatka)", "środek pierwszego otworu",
             {i("nx", "Kolumny", 4), i("ny", "Rzędy", 2), f("px", "Rozstaw X", 50), f("py", "Rozstaw Y", 50),
              f("D", "Otwory Ø", 10, 0.1)},
             hole_grid),
        item("hole_circle", 1, "Otwory na okręgu", "środek okręgu",
             {i("n", "Liczba otworów", 6), f("PCD", "Średnica rozstawu", 100, 0.1), f("D", "Otwory Ø", 10, 0.1),
              f("a0", "Kąt pierwszego otworu [°]", 0, -360)},
             hole_circle),
        item("hex_hole", 1, "Otwór sześciokątny", "środek", {f("s", "Rozmiar pod klucz s", 17, 0.1)}, hex_hole),
        item("tube", 2, "Rura okrągła", "środek", {f("D", "Średnica zewn. D", 48.3, 0.1), f("t", "Ścianka t", 3.2)},
             tube),
        item("rhs", 2, "Profil zamknięty", "środek",
             {f("B", "Szerokość B", 60, 0.1), f("H", "Wysokość H", 40, 0.1), f("t", "Ścianka t", 3),
              f("R", "R zewn. (0 = 2×t)", 0)},
             rhs),
        item("angle_L", 2, "Kątownik L", "naroże zewn.",
             {f("a", "Ramię pionowe a", 50, 0.1), f("b", "Ramię poziome b", 50, 0.1), f("t", "Grubość t", 5, 0.1)},
             angle_L, ROLLED),
        item("channel_C", 2, "Ceownik", "lewy dolny róg",
             {f("h", "Wysokość h", 100, 0.1), f("b", "Szerokość półki b", 50, 0.1), f("tw", "Środnik tw", 6, 0.1),
              f("tf", "Półka tf", 8.5, 0.1)},
             channel_C, "Przekrój uproszczony — półki równoległe, bez promieni."),
        item("i_beam", 2, "Dwuteownik", "środek dołu",
             {f("h", "Wysokość h", 200, 0.1), f("b", "Szerokość b", 100, 0.1), f("tw", "Środnik tw", 5.6, 0.1),
              f("tf", "Półka tf", 8.5, 0.1)},
             i_beam, ROLLED),
        item("tee", 2, "Teownik", "środek dołu",
             {f("b", "Szerokość b", 50, 0.1), f("h", "Wysokość h", 50, 0.1), f("t", "Grubość t", 6, 0.1)}, tee),
        item("nut_top", 3, "Nakrętka 6-kt. (widok z góry)", "środek", {thread()}, nut_top, "Klucz s wg ISO 4032."),
        item("bolt_side", 3, "Śruba 6-kt. (widok z boku)", "pod łbem", {thread(), f("L", "Długość L", 40, 1)},
             bolt_side, "Wymiary łba wg ISO 4017, gwint uproszczony."),
        item("washer_iso", 3, "Podkładka ISO 7089", "środek", {thread()}, washer_iso),
        item("washer", 3, "Podkładka (dowolna)", "środek",
             {f("D", "Średnica zewn. D", 30, 0.1), f("d", "Otwór d", 13, 0.1)}, washer),
    };
}

}  // namespace

// std::less<> lets a string_view be looked up without making a string. The M10 row must stay,
// because thread_of falls back to it with at(), which throws when the key is missing.
const std::map<std::string, Thread, std::less<>>& METRIC() {
    static const std::map<std::string, Thread, std::less<>> t{
        {"M5", {8, 3.5, 4.7, 5.3, 10, 1.0}},      {"M6", {10, 4.0, 5.2, 6.4, 12, 1.6}},
        {"M8", {13, 5.3, 6.8, 8.4, 16, 1.6}},     {"M10", {16, 6.4, 8.4, 10.5, 20, 2.0}},
        {"M12", {18, 7.5, 10.8, 13.0, 24, 2.5}},  {"M16", {24, 10.0, 14.8, 17.0, 30, 3.0}},
        {"M20", {30, 12.5, 18.0, 21.0, 37, 3.0}}, {"M24", {36, 15.0, 21.5, 25.0, 44, 4.0}},
    };
    return t;
}

// A list of its own because the map sorts by text, which would put M10 before M5. A size added
// here needs a row in METRIC() too, or it would be built as M10.
const std::vector<std::string>& M_LIST() {
    static const std::vector<std::string> l{"M5", "M6", "M8", "M10", "M12", "M16", "M20", "M24"};
    return l;
}

// Drops the first character, whatever it is, and parses the rest: "M10" gives 10. The empty case
// must return first, since substr(1) throws on an empty view; text that is no number gives 0.
double nominal(std::string_view thread) {
    if (thread.empty()) return 0.0;
    return num::parse_double(thread.substr(1)).value_or(0.0);
}

// The order matters: item() picks a category by position, so a new one belongs at the end unless
// the numbers in make_builtin change too.
const std::vector<std::string>& CATEGORIES() {
    static const std::vector<std::string> c{"Blachy", "Otwory i wycięcia", "Profile (przekroje)", "Elementy złączne"};
    return c;
}

// The vector is never changed after it is built, so pointers to its items stay valid.
const std::vector<LibItem>& BUILTIN() {
    static const std::vector<LibItem> b = make_builtin();
    return b;
}

const std::map<std::string, const LibItem*, std::less<>>& BUILTIN_BY_KEY() {
    static const std::map<std::string, const LibItem*, std::less<>> m = [] {
        // The values point into BUILTIN() and own nothing. emplace keeps the first item if a key
        // occurs twice.
        std::map<std::string, const LibItem*, std::less<>> out;
        for (const LibItem& it : BUILTIN()) out.emplace(it.key, &it);
        return out;
    }();
    return m;
}

// Returns a message for the user, or nothing when the values fit. It checks relations between
// values, not the minimum of each parameter; a key without a branch passes.
std::optional<std::string> validate_family(std::string_view key, const Values& v) {
    auto n = [&](std::string_view k) { return number_of(v, k); };
    if (key == "plate_holes") {
        // With B = 200, H = 150 and D = 11, e must be below 75, or the holes of a pair would meet
        // or swap sides, and at least 5.5, or they would break the edge. Without holes e does not
        // matter.
        if (n("D") > 0 && (2 * n("e") >= std::min(n("B"), n("H")) || n("e") < n("D") / 2))
            return "Otwory nie mieszczą się w płycie (sprawdź e i Ø).";
    } else if (key == "base_plate") {
        if (2 * n("e") >= n("A") || n("e") < n("D") / 2) return "Otwory nie mieszczą się w blasze (sprawdź e i Ø).";
    } else if (key == "flange") {
        // All terms are diameters, so a hole reaches from PCD - d to PCD + d: 160 ± 13 gives 147
        // to 173, which fits between 100 and 200. A full disc (Dw = 0) skips the inner test.
        if (n("PCD") + n("d") >= n("Dz") || (n("Dw") > 0 && n("PCD") - n("d") <= n("Dw")))
            return "Otwory wychodzą poza kołnierz (PCD ± Ø musi leżeć między Dw a Dz).";
    } else if (key == "flat_bar") {
        // Only two or more holes use e; from 2e = L on they would fall together or change order.
        if (n("n") > 1 && 2 * n("e") >= n("L")) return "Odsadzenie e za duże dla tej długości.";
    } else if (key == "slot") {
        // L is the overall length with the round ends, so L = W is still allowed and leaves no
        // straight part.
        if (n("L") < n("W")) return "Długość fasolki musi być ≥ szerokości.";
    } else if (key == "rhs") {
        if (2 * n("t") >= std::min(n("B"), n("H"))) return "Ścianka za gruba.";
    } else if (key == "tube") {
        if (2 * n("t") >= n("D")) return "Ścianka za gruba.";
    } else if (key == "channel_C" || key == "i_beam") {
        // The flanges must leave some web between them and the web must be narrower than the
        // flange: 2 · 8.5 = 17 is well below h = 100.
        if (2 * n("tf") >= n("h") || n("tw") >= n("b")) return "Grubości za duże względem wymiarów profilu.";
    } else if (key == "washer") {
        if (n("d") >= n("D")) return "Otwór musi być mniejszy od średnicy zewnętrznej.";
    }
    return std::nullopt;
}

}  // namespace vm::library
