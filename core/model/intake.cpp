/*
 * Shortens over-long texts in place and counts the vertices an entity brings, choosing by the
 * entity's kind which field or point list to look at.
 */
#include "core/model/intake.h"

#include <string>

#include "core/geom/utf8.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"

namespace vm::intake {

namespace {

bool cut_field(std::string& s) {
    const std::string_view kept = cut(s);
    // The kept part is a prefix of s, so equal sizes mean nothing was cut.
    if (kept.size() == s.size()) return false;
    s.resize(kept.size());
    return true;
}

}  // namespace

std::string_view cut(std::string_view text) { return utf8::head_bytes(text, MAX_TEXT_BYTES); }

std::uint64_t vertices_of(const Entity& e) {
    switch (e.kind()) {
        case Kind::Polyline: return static_cast<const Polyline&>(e).vertices.size();
        case Kind::Hatch: {
            std::uint64_t n = 0;
            // Sums the loops: two loops of 4 and 3 points give 7.
            for (const Path& loop : static_cast<const Hatch&>(e).loops) n += loop.size();
            return n;
        }
        case Kind::Line: return 2;
        case Kind::Dimension: return 4;
        case Kind::PointEnt:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Entity: return 1;
    }
    return 1;
}

bool cut_texts(Entity& e) {
    bool cut_one = false;
    // The cast to Text for both kinds relies on LaserText deriving from Text.
    if (e.kind() == Kind::Text || e.kind() == Kind::LaserText) cut_one = cut_field(static_cast<Text&>(e).text);
    if (e.kind() == Kind::Dimension) cut_one = cut_field(static_cast<Dimension&>(e).text);
    // Invalidated only after a real cut, so an untouched entity keeps its caches.
    if (cut_one) e.invalidate();
    return cut_one;
}

}  // namespace vm::intake
