/*
 * Turns the array options into steps and the steps into clones. rect_steps and polar_step only do
 * arithmetic; array_rect and array_polar take the steps, look the sources up in the document and
 * place one set of clones per copy, entering each clone both in the edit and in that copy's remap.
 * The selection itself counts as element 0, so the loops make one copy fewer than requested.
 * holes_on_circle needs no document and builds new circles. Bad requests throw before the first
 * clone is made.
 */
#include "engine/modify/array.h"

#include <cmath>
#include <numbers>
#include <string>

#include "core/geom/num.h"
#include "core/model/transform.h"

namespace vm::modify {

namespace {

std::string f3(double v) { return num::shown(v, 3); }
std::string n_text(long long v) { return num::int_text(v); }

const char* TWO_MSG = "Szyk musi mieć co najmniej 2 elementy (np. 3 kolumny × 1 rząd).";
const char* POLAR_TWO_MSG = "Liczba musi być co najmniej 2 — liczy się razem z zaznaczonym elementem.";

// Ids missing from the document are dropped silently, so the result can be shorter than ids; the
// order of the rest is kept.
std::vector<const Entity*> sources(const Document& doc, const std::vector<int>& ids) {
    std::vector<const Entity*> out;
    out.reserve(ids.size());
    for (int id : ids)
        if (const Entity* e = doc.entities.get(id)) out.push_back(e);
    return out;
}

// Signed centre-to-centre step for one axis, where w is the selection's size along it. With n = 5,
// v = 400, w = 20, fit and gap together give (400 - 20) / 4 = 95, and gap alone gives 420.
double axis_step(int n, double v, double w, bool gap, bool fit) {
    const double sign = v < 0 ? -1.0 : 1.0;
    const double a = std::abs(v);
    // A single column or row has no neighbour; leaving here also keeps n - 1 below from being
    // zero.
    if (n <= 1) return 0.0;
    if (fit) {
        const double len = gap ? a - w : a;
        // A length equal to the object passes and yields step 0, which array_rect then refuses.
        if (len < -1e-9)
            throw EditError("Długość " + f3(a) + " jest mniejsza niż sam obiekt (" + f3(w) +
                            " mm) — wpisz większą albo przełącz na „Osiowo”.");
        return sign * len / (n - 1);
    }
    if (gap) return sign * (a + w);
    return v;
}

}  // namespace

// Starts from the first box found instead of a zero box, which would pull the origin into the
// union.
std::optional<Box> sel_bbox(const Document& doc, const std::vector<int>& ids) {
    std::optional<Box> out;
    for (const Entity* e : sources(doc, ids)) {
        const Box b = e->bbox();
        if (!out)
            out = b;
        else
            out = Box{std::min(out->xmin, b.xmin), std::min(out->ymin, b.ymin), std::max(out->xmax, b.xmax),
                      std::max(out->ymax, b.ymax)};
    }
    return out;
}

std::pair<double, double> rect_steps(Pt size, int nx, int ny, double vx, double vy, bool gap, bool fit) {
    const double dx = axis_step(nx, vx, size.x, gap, fit);
    const double dy = axis_step(ny, vy, size.y, gap, fit);
    return {dx, dy};
}

ArrayResult array_rect(const Document& doc, const std::vector<int>& ids, int nx, int ny, double dx, double dy,
                       double angle) {
    // Counted in 64 bits: two typed counts must not overflow into a small one.
    const long long count = static_cast<long long>(nx) * ny;
    if (nx < 1 || ny < 1 || count < 2) throw EditError(TWO_MSG);
    if (count > ARRAY_MAX)
        throw EditError("Za dużo elementów (" + n_text(count) + ") — najwięcej " + n_text(ARRAY_MAX) +
                        ". Zmniejsz liczbę kolumn albo rzędów.");
    // A zero step matters only on an axis with several elements; axis_step itself returns 0 for a
    // single one.
    if ((std::abs(dx) < 1e-9 && nx > 1) || (std::abs(dy) < 1e-9 && ny > 1))
        throw EditError("Rozstaw 0 — kopie leżałyby jedna na drugiej. Wpisz rozstaw większy od zera.");
    const std::vector<const Entity*> src = sources(doc, ids);
    const double rad = angle * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    ArrayResult out;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Cell (0, 0) is the selection, so a 3 × 2 grid makes 5 copies.
            if (i == 0 && j == 0) continue;
            const double ox = i * dx, oy = j * dy;
            // Only the offset is turned, not the clone: with dx = 100 and an angle of 90, the
            // second column lands at (0, 100).
            const double tx = ox * c - oy * s, ty = ox * s + oy * c;
            std::map<int, EntityPtr> m;
            for (const Entity* e : src) {
                EntityPtr k = e->clone();
                k->translate(tx, ty);
                // The map and the edit share the same clone, so it must be stored here before the
                // move on the next line empties k.
                m[e->id] = k;
                out.edit.adds.push_back(std::move(k));
            }
            out.remaps.push_back(std::move(m));
        }
    out.edit.msg = "Szyk " + n_text(nx) + " × " + n_text(ny) + ": dodano " + n_text(count - 1) + " kopii";
    return out;
}

// The sign of value is dropped and cw alone sets the direction. For n = 4, a fill of 90 gives step
// 30 and total 90, while 360 gives step 90 and total 270, because dividing by n - 1 would put the
// last element on the first.
std::pair<double, double> polar_step(int n, double value, bool between, bool cw) {
    if (n < 2) throw EditError(POLAR_TWO_MSG);
    const double v = std::abs(value);
    if (v < 1e-9) throw EditError("Kąt 0 — kopie leżałyby jedna na drugiej. Wpisz kąt, np. 360 (pełne koło).");
    double step;
    if (between)
        step = v;
    else if (std::abs(v - 360.0) < 1e-9)
        step = v / n;
    else
        step = v / (n - 1);
    if (cw) step = -step;
    return {step, step * (n - 1)};
}

ArrayResult array_polar(const Document& doc, const std::vector<int>& ids, Pt center, int n, double total,
                        bool rotate, std::optional<double> step, std::optional<double> radius) {
    if (n < 2) throw EditError(POLAR_TWO_MSG);
    if (n > ARRAY_MAX)
        throw EditError("Za dużo elementów (" + n_text(n) + ") — najwięcej " + n_text(ARRAY_MAX) + ".");
    double st;
    if (!step)
        st = polar_step(n, total, false, total < 0).first;
    else {
        // An explicit step keeps its sign and replaces total altogether.
        if (std::abs(*step) < 1e-9) throw EditError("Kąt 0 — kopie leżałyby jedna na drugiej.");
        st = *step;
    }
    const std::vector<const Entity*> src = sources(doc, ids);
    const std::optional<Box> bb = sel_bbox(doc, ids);
    // The middle of the joint box stands for the whole selection when measuring its distance from
    // the centre. Without a box it falls back to the centre, so a requested radius then fails the
    // r0 check.
    const Pt q = bb ? Pt{(bb->xmin + bb->xmax) / 2, (bb->ymin + bb->ymax) / 2} : center;
    Pt shift{0.0, 0.0};
    bool shifted = false;
    ArrayResult out;
    if (radius) {
        const double r0 = std::hypot(q.x - center.x, q.y - center.y);
        if (*radius <= 1e-9) throw EditError("Ø rozstawu musi być większa od zera.");
        // At the centre there is no direction to move in, and r0 is a divisor below.
        if (r0 < 1e-9)
            throw EditError(
                "Zaznaczony obiekt leży w środku szyku — nie wiadomo, w którą stronę go odsunąć. Wskaż inny "
                "środek albo przesuń obiekt.");
        if (std::abs(*radius - r0) > 1e-9) {
            // Scales the vector from the centre to q: with q 40 to the right and radius 50, f is
            // 0.25 and the shift is (10, 0).
            const double f = (*radius - r0) / r0;
            shift = {(q.x - center.x) * f, (q.y - center.y) * f};
            shifted = true;
            for (const Entity* e : src) {
                EntityPtr k = e->clone();
                k->translate(shift.x, shift.y);
                out.edit.set_change(e->id, std::move(k));
            }
        }
    }
    const Pt q2{q.x + shift.x, q.y + shift.y};
    for (int i = 1; i < n; ++i) {
        // The angle is counted from the source for each copy, so rounding does not build up from
        // one copy to the next.
        const transform::Xf xf = transform::rotation(center, st * i);
        const Pt rq = xf.pt(q2);
        std::map<int, EntityPtr> m;
        for (const Entity* e : src) {
            EntityPtr k = e->clone();
            // The document still holds the sources at their old place, so each clone has to repeat
            // the shift.
            if (shifted) k->translate(shift.x, shift.y);
            // Without rotation, all entities of a copy move by the displacement of the one point
            // q2, which keeps their layout and orientation.
            if (rotate)
                transform::apply(*k, xf);
            else
                k->translate(rq.x - q2.x, rq.y - q2.y);
            m[e->id] = k;
            out.edit.adds.push_back(std::move(k));
        }
        out.remaps.push_back(std::move(m));
    }
    out.edit.msg = "Szyk biegunowy: " + n_text(n) + " elementów co " + f3(std::abs(st)) + "°";
    if (shifted) out.edit.msg += ", Ø rozstawu " + f3(2 * *radius);
    return out;
}

std::vector<EntityPtr> holes_on_circle(Pt center, double pcd, int n, double d, double a0, const Attrs& a) {
    if (n < 1) throw EditError("Liczba otworów musi być co najmniej 1.");
    if (n > ARRAY_MAX)
        throw EditError("Za dużo otworów (" + n_text(n) + ") — najwięcej " + n_text(ARRAY_MAX) + ".");
    // Written as a negation so that NaN is refused too.
    if (!(d > 0)) throw EditError("Ø otworu musi być większa od zera.");
    if (pcd < 0) throw EditError("Ø rozstawu nie może być ujemna.");
    // A single hole may have pitch diameter 0; it then sits on the centre.
    if (n > 1 && pcd <= 0)
        throw EditError("Ø rozstawu 0 — wszystkie otwory w jednym miejscu. Wpisz Ø rozstawu, np. 100.");
    const double r = pcd / 2;
    // Compares the chord between neighbouring centres with the hole diameter. Six holes on 100 are
    // 100 · sin 30° = 50 apart, so diameter 50 still passes as touching.
    if (n > 1 && 2 * r * std::sin(std::numbers::pi / n) < d - 1e-9)
        throw EditError("Otwory Ø" + f3(d) + " nachodzą na siebie na Ø" + f3(pcd) + " przy " + n_text(n) +
                        " szt. — zmniejsz liczbę lub Ø otworu albo zwiększ Ø rozstawu.");
    std::vector<EntityPtr> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double ang = (a0 + 360.0 * i / n) * std::numbers::pi / 180.0;
        auto c = std::make_shared<Circle>();
        c->center = {center.x + r * std::cos(ang), center.y + r * std::sin(ang)};
        c->radius = d / 2;
        apply_attrs(*c, a);
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace vm::modify
