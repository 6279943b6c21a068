// Signatures and automatic names of parts.
#include <algorithm>
#include <cmath>

#include "core/analysis/parts.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/dimstyle.h"

namespace vm::analysis {

namespace {

// Steps of SIG_ROUND, halves to even (the default rounding mode), clamped
// so that a broken coordinate cannot overflow.
long long steps(double v) {
    const double s = std::nearbyint(v / SIG_ROUND);
    // NaN is the one value unequal to itself. It has to leave here, since clamp would let it
    // through and converting it to an integer is undefined.
    if (!(s == s)) return 0;
    return static_cast<long long>(std::clamp(s, -1e15, 1e15));
}

using XY = std::pair<long long, long long>;

// Coordinates go in flat, x before y, so items compare number by number. Callers sort the points
// first where their order must not count.
void put(SigItem& item, const std::vector<XY>& pts) {
    for (const auto& [x, y] : pts) {
        item.emplace_back(x);
        item.emplace_back(y);
    }
}

// Every run of white space as one blank, the ends trimmed, at most 20 characters.
std::string short_text(std::string_view text) {
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = utf8::decode(text, i);
        if (utf8::is_space(c)) {
            // A blank is only noted here and written before the next visible character, so white
            // space at either end leaves nothing: "  A   B " becomes "A B".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        // Copies the bytes between at and the position decode moved i to, so a multi-byte
        // character stays whole.
        out.append(text.substr(at, i - at));
    }
    return std::string(utf8::prefix(out, 20));
}

std::string len(double v) { return dimstyle::fmt_value(v, 2); }

// The smallest inset of an inner box in an outer one.
double inset(const Box& inner, const Box& outer) {
    // An outer box 0..40 by 0..20 and an inner one 2..38 by 3..17 give 2, 3, 2, 3, hence 2. The
    // result is negative when the inner box sticks out.
    return std::min(
        {inner.xmin - outer.xmin, inner.ymin - outer.ymin, outer.xmax - inner.xmax, outer.ymax - inner.ymax});
}

}  // namespace

// Builds a key that survives moving the part, because coordinates count from the lower left corner
// of its entities. Rotation is not evened out. Ids that get does not find are left out.
Signature signature(const Part& part, const Lookup& get) {
    std::vector<const Entity*> ents;
    for (int id : part.all_ids())
        if (const Entity* e = get(id)) ents.push_back(e);
    // Parts with no entity left all share the empty signature, so group_parts_of puts them into
    // one group.
    if (ents.empty()) return {};
    double x0 = INFINITY, y0 = INFINITY;
    for (const Entity* e : ents) {
        const Box b = e->bbox();
        x0 = std::min(x0, b.xmin);
        y0 = std::min(y0, b.ymin);
    }
    auto at = [&](Pt p) { return XY{steps(p.x - x0), steps(p.y - y0)}; };
    Signature sig;
    for (const Entity* e : ents) {
        SigItem item;
        switch (e->kind()) {
            case Kind::Circle: {
                const auto& c = static_cast<const Circle&>(*e);
                item = {std::string("C")};
                put(item, {at(c.center)});
                item.emplace_back(steps(c.radius));
                break;
            }
            case Kind::Arc: {
                const auto& a = static_cast<const Arc&>(*e);
                item = {std::string("A")};
                put(item, {at(a.center)});
                item.emplace_back(steps(a.radius));
                std::vector<XY> ends{at(a.point_at_angle(a.start)), at(a.point_at_angle(a.end))};
                std::sort(ends.begin(), ends.end());
                put(item, ends);
                break;
            }
            case Kind::Line: {
                const auto& l = static_cast<const Line&>(*e);
                item = {std::string("L")};
                // Sorted ends make the drawing direction irrelevant: a line from (10, 0) to (0, 0)
                // gives the same item as its reverse.
                std::vector<XY> ends{at(l.p1), at(l.p2)};
                std::sort(ends.begin(), ends.end());
                put(item, ends);
                break;
            }
            case Kind::Ellipse: {
                const auto& el = static_cast<const Ellipse&>(*e);
                item = {std::string("E")};
                put(item, {at(el.center)});
                item.emplace_back(steps(el.a()));
                item.emplace_back(steps(el.b()));
                // An ellipse looks the same after half a turn, so 190 and 10 degrees must both
                // give 10.
                item.emplace_back(num::round_binary(num::fmod_floor(el.angle(), 180.0), 1));
                break;
            }
            case Kind::LaserText: {
                const auto& t = static_cast<const LaserText&>(*e);
                const Box b = t.bbox();
                item = {std::string("T"),
                        t.text,
                        t.font,
                        static_cast<long long>(t.bold),
                        static_cast<long long>(t.italic),
                        std::string(to_key(t.mode)),
                        num::round_binary(t.height, 3),
                        num::round_binary(num::fmod_floor(t.rotation, 360.0), 2)};
                put(item, {at({b.xmin, b.ymin})});
                break;
            }
            case Kind::Polyline: {
                const auto& p = static_cast<const Polyline&>(*e);
                item = {std::string("P")};
                std::vector<XY> pts;
                std::vector<double> bulges;
                for (const Vertex& v : p.vertices) {
                    pts.push_back(at({v.x, v.y}));
                    bulges.push_back(num::round_binary(std::fabs(v.bulge), 3));
                }
                // Points and bulges are sorted separately, so neither the start vertex nor the
                // direction counts. Reversing a polyline flips the sign of its bulges, which is
                // why their absolute values were taken.
                std::sort(pts.begin(), pts.end());
                std::sort(bulges.begin(), bulges.end());
                put(item, pts);
                for (double b : bulges) item.emplace_back(b);
                break;
            }
            // The continue belongs to the entity loop and skips the push_back below, so these
            // kinds add no item.
            case Kind::Entity:
            case Kind::PointEnt:
            case Kind::Text:
            case Kind::Hatch:
            case Kind::Dimension: continue;
        }
        sig.push_back(std::move(item));
    }
    // Sorting the items removes the order of ids, so equal parts drawn in a different sequence
    // still get equal keys.
    std::sort(sig.begin(), sig.end());
    return sig;
}

// The first matching test decides, so the order of the tests is part of the naming rule. The name
// is empty when none of the part's entities is found.
std::string part_name(const Part& part, const Lookup& get) {
    const std::optional<Box> box = bbox_of(part.all_ids(), get);
    if (!box) return {};
    const double w = box->xmax - box->xmin, ht = box->ymax - box->ymin;
    const std::string size = len(w) + "×" + len(ht);
    if (part.body.size() == 1)
        if (const Entity* e = get(part.body[0]); e && e->kind() == Kind::LaserText)
            return "Napis " + short_text(static_cast<const LaserText&>(*e).text) + " " + size;
    // Only the first wall hole counts. Its inset from the part's box is the thickness: 36×16
    // centred in 40×20 gives 2.
    const auto wall = std::find_if(part.holes.begin(), part.holes.end(),
                                   [](const Hole& hole) { return hole.kind == HoleKind::Wall; });
    if (wall != part.holes.end())
        if (const std::optional<Box> hb = bbox_of(wall->ents, get))
            return "Profil " + size + "×" + len(inset(*hb, *box));
    if (!part.voids.empty()) return "Ramka " + size + " (profil " + len(inset(part.voids.front(), *box)) + ")";
    const double lo = std::min(w, ht), hi = std::max(w, ht);
    // The floor of 1e-9 prevents a division by zero for a flat box. 60×10 has ratio 6 and a short
    // side up to 12, so "Płaskownik"; 120×20 has the same ratio but becomes "Profil".
    if (hi / std::max(lo, 1e-9) >= 6) return (lo <= 12 ? "Płaskownik " : "Profil ") + size;
    if (!part.subs.empty() || !part.holes.empty()) return "Blacha " + size;
    // Reached only without ribs, holes or openings: 200×100 is "Płyta", 200×90 is "Blacha".
    return (lo >= 100 ? "Płyta " : "Blacha ") + size;
}

}  // namespace vm::analysis
