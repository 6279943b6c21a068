#include "engine/hatching/hatching.h"

#include <cmath>
#include <set>

#include "core/analysis/contours.h"
#include "core/geom/num.h"
#include "core/model/linetypes.h"

namespace vm::hatching {

namespace {

GEOSContextHandle_t h() { return geosx::ctx(); }

const char* TOO_BIG_MSG = "Rysunek jest za duży do szukania obszaru — zaznacz zamknięte kontury i wtedy KR.";
const char* NO_LINES_MSG = "Na rysunku nie ma linii, które mogłyby otoczyć obszar.";
const char* NOT_CLOSED_MSG =
    "Ten punkt nie leży w zamkniętym obszarze — obrys ma przerwę albo punkt jest poza konturem. Sprawdź kontur "
    "(SPR) i połącz końce (J), albo zaznacz kontury i wtedy KR.";
const char* NO_CONTOUR_MSG =
    "Wśród zaznaczonych obiektów nie ma zamkniętego konturu. Zaznacz zamknięte kontury (np. prostokąt, okrąg) "
    "albo uruchom KR bez zaznaczenia i wskaż punkt w środku obszaru.";
const char* NO_AREA_MSG = "Zaznaczone kontury nie tworzą obszaru do wypełnienia.";

double round5(double v) { return std::round(v * 1e5) / 1e5; }

bool bounds_area(const Entity& e) {
    switch (e.kind()) {
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Dimension:
        case Kind::PointEnt:
        case Kind::Hatch:
            return false;
        default:
            return !linetypes::is_axis(e);
    }
}

}  // namespace

std::vector<const Entity*> boundary_entities(const Document& doc, const std::vector<int>* ids) {
    std::set<int> wanted;
    if (ids) wanted.insert(ids->begin(), ids->end());
    std::vector<const Entity*> out;
    for (const auto& e : doc.entities) {
        if (!doc.is_visible(*e) || !bounds_area(*e)) continue;
        if (ids && !wanted.count(e->id)) continue;
        out.push_back(e.get());
    }
    return out;
}

geosx::Geom region_at_point(const Document& doc, double x, double y) {
    std::vector<geosx::Geom> lines;
    std::size_t count = 0;
    for (const Entity* e : boundary_entities(doc)) {
        for (const Path& path : *e->paths()) {
            if (path.size() < 2) continue;
            Path p;
            p.reserve(path.size());
            bool finite = true;
            for (const Pt& q : path) {
                if (!std::isfinite(q.x) || !std::isfinite(q.y)) finite = false;
                p.push_back({round5(q.x), round5(q.y)});
            }
            // A path with a broken coordinate bounds nothing (GEOS would fail on it).
            if (!finite) continue;
            if (std::abs(path.front().x - path.back().x) <= 1e-6 && std::abs(path.front().y - path.back().y) <= 1e-6)
                p.back() = p.front();
            count += p.size();
            lines.push_back(geosx::linestring(p));
        }
        if (count > MAX_SEGMENTS) throw EditError(TOO_BIG_MSG);
    }
    if (lines.empty()) throw EditError(NO_LINES_MSG);
    const geosx::Geom all = geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(lines));
    const geosx::Geom noded = geosx::checked(GEOSUnaryUnion_r(h(), all.get()));
    const GEOSGeometry* in[] = {noded.get()};
    const geosx::Geom polys = geosx::checked(GEOSPolygonize_r(h(), in, 1));
    const geosx::Geom pt = geosx::point({x, y});
    geosx::Geom best;
    double best_area = 0.0;
    for (geosx::Geom& f : geosx::polygon_parts(polys.get())) {
        const double a = geosx::area(f.get());
        if (a <= 1e-9) continue;
        if (GEOSContains_r(h(), f.get(), pt.get()) != 1) continue;
        if (!best || a < best_area) {
            best = std::move(f);
            best_area = a;
        }
    }
    if (!best) throw EditError(NOT_CLOSED_MSG);
    return best;
}

geosx::Geom region_from_ids(const Document& doc, const std::vector<int>& ids) {
    const std::set<int> wanted(ids.begin(), ids.end());
    const analysis::ContourSet set = analysis::build_contours(doc, wanted);
    std::vector<geosx::Geom> parts;
    for (const auto& c : set.contours) {
        if (!c->poly || GEOSisEmpty_r(h(), c->poly.get()) == 1) continue;
        // Every member polygon with its holes: a frame keeps its opening and
        // a laser text (several polygons) keeps all its letters.
        for (geosx::Geom& p : geosx::polygon_parts(c->poly.get())) {
            if (geosx::area(p.get()) <= 1e-9) continue;
            parts.push_back(geosx::repaired(std::move(p)));
        }
    }
    if (parts.empty()) throw EditError(NO_CONTOUR_MSG);
    geosx::Geom region = std::move(parts.front());
    for (std::size_t i = 1; i < parts.size(); ++i)
        region = geosx::checked(GEOSSymDifference_r(h(), region.get(), parts[i].get()));
    if (GEOSisEmpty_r(h(), region.get()) == 1 || geosx::area(region.get()) < 1e-9) throw EditError(NO_AREA_MSG);
    return region;
}

EntityPtr make_hatch(const GEOSGeometry* region, std::string_view pattern, std::optional<double> scale, double angle,
                     const std::optional<modify::Attrs>& attrs) {
    Paths loops = hatch::loops_from_geometry(region);
    if (loops.empty()) throw EditError("Nie udało się wyznaczyć obrysu obszaru.");
    const std::string name = hatch::upper_name(pattern.empty() ? std::string_view("ANSI31") : pattern);
    auto out = std::make_shared<Hatch>(std::move(loops), name, 1.0, angle);
    if (attrs) modify::apply_attrs(*out, *attrs);
    if (scale && *scale != 0.0)
        out->scale = *scale;
    else
        out->scale = out->is_solid() ? 1.0 : hatch::auto_scale(name, out->bbox());
    out->invalidate();
    return out;
}

std::string result_msg(const Hatch& hh) {
    const long long holes = std::max<long long>(0, static_cast<long long>(hh.loops.size()) - 1);
    std::string m = hh.is_solid() ? "Wypełniono"
                                   : "Zakreskowano (" + hh.pattern + ", skala " + prop_number(hh.scale) + ")";
    m += ": pole " + prop_number(hh.area()) + " mm²";
    if (holes > 0) m += ", otwory / wyspy: " + num::int_text(holes);
    return m;
}

namespace {
Edit edit_of(EntityPtr hatch_ent) {
    Edit e;
    e.msg = result_msg(static_cast<const Hatch&>(*hatch_ent));
    e.adds.push_back(std::move(hatch_ent));
    return e;
}
}  // namespace

Edit hatch_at_point(const Document& doc, Pt p, std::string_view pattern, std::optional<double> scale, double angle,
                    const std::optional<modify::Attrs>& attrs) {
    const geosx::Geom r = region_at_point(doc, p.x, p.y);
    return edit_of(make_hatch(r.get(), pattern, scale, angle, attrs));
}

Edit hatch_from_ids(const Document& doc, const std::vector<int>& ids, std::string_view pattern,
                    std::optional<double> scale, double angle, const std::optional<modify::Attrs>& attrs) {
    const geosx::Geom r = region_from_ids(doc, ids);
    return edit_of(make_hatch(r.get(), pattern, scale, angle, attrs));
}

}  // namespace vm::hatching
