// A short text of a read drawing for the reader tests: one line per entity
// with its class, layer and geometry to six decimals.
#pragma once

#include <string>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/entities.h"

namespace vm::test {

// A tiny negative such as -0.0000001 can round to "-0"; it becomes "0" so that exact text
// comparisons don't depend on the sign of a zero.
inline std::string n6(double v) {
    std::string s = num::fixed_trim(v, 6);
    return s == "-0" ? "0" : s;
}

// The casts below are unchecked, so each case must name the class that its kind stands for.
inline std::string shape_of(const Entity& e) {
    std::string s = std::string(e.class_name()) + " " + e.layer + ":";
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            return s + " " + n6(l.p1.x) + "," + n6(l.p1.y) + " " + n6(l.p2.x) + "," + n6(l.p2.y);
        }
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            return s + " c=" + n6(c.center.x) + "," + n6(c.center.y) + " r=" + n6(c.radius);
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            // A clockwise half circle from 0,0 to 10,0 about 5,0 prints as 0..180, so the
            // direction of travel is lost.
            return s + " c=" + n6(a.center.x) + "," + n6(a.center.y) + " r=" + n6(a.radius) + " " + n6(a.start) +
                   ".." + n6(a.end);
        }
        case Kind::Polyline: {
            const auto& p = static_cast<const Polyline&>(e);
            for (const Vertex& v : p.vertices) {
                s += " " + n6(v.x) + "," + n6(v.y);
                // The test is on the unrounded bulge: 1e-9 still prints, as "/0".
                if (v.bulge != 0) s += "/" + n6(v.bulge);
            }
            // The closing segment shows only as this word; the first vertex is not repeated.
            return s + (p.closed ? " closed" : "");
        }
        case Kind::Text: {
            const auto& t = static_cast<const Text&>(e);
            return s + " '" + t.text + "' at " + n6(t.pos.x) + "," + n6(t.pos.y) + " h=" + n6(t.height) +
                   " rot=" + n6(t.rotation);
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            return s + " c=" + n6(el.center.x) + "," + n6(el.center.y) + " major=" + n6(el.major.x) + "," +
                   n6(el.major.y) + " ratio=" + n6(el.ratio);
        }
        // These give just class, layer and colon, so a comparison can't notice a change in their
        // geometry.
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: return s;
    }
    return s;
}

inline std::string shapes_of(const Document& doc) {
    std::string out;
    for (const auto& e : doc.entities) {
        // Separator before all but the first: no trailing newline, and an empty drawing gives "".
        if (!out.empty()) out += "\n";
        out += shape_of(*e);
    }
    return out;
}

}  // namespace vm::test
