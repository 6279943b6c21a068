// The hatch entity, hatch patterns and the pattern lines of a hatched region.
//
// A region is a set of closed loops filled by the even-odd rule: a loop inside
// a loop is a hole, a loop inside that an island. A pattern is either SOLID
// (a plain fill) or a named pattern of the standard metric (ISO) set, drawn at
// a scale and an angle; a pattern read from a foreign file that the set lacks
// carries its own line definition (`base`).
//
// The functions of vm::hatch are pure, without state (the pattern table is
// built once on first use), safe from any thread. The entity `Hatch` below
// holds one region with its pattern and caches its rings, box, area and lines.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geom/geosx.h"
#include "core/geom/types.h"
#include "core/model/entities.h"

namespace vm::hatch {

// Pattern name of a plain fill.
inline constexpr std::string_view SOLID = "SOLID";

// Most pattern lines across the region per line family; four times this is the
// most pattern segments of a whole hatch.
inline constexpr int MAX_LINES = 20000;
inline constexpr std::size_t MAX_SEGMENTS = static_cast<std::size_t>(MAX_LINES) * 4;

struct PatternChoice {
    std::string_view name;
    std::string_view label;  // Polish
};

// The patterns offered to the user, in offering order. Any other name of the
// set may be typed (ANSI33, HONEY, ...).
inline constexpr std::array<PatternChoice, 8> PATTERNS = {{
    {"SOLID", "Pełne wypełnienie"},
    {"ANSI31", "Ukośne 45° (przekrój)"},
    {"ANSI32", "Ukośne podwójne (stal)"},
    {"ANSI37", "Kratka ukośna"},
    {"NET", "Kratka"},
    {"LINE", "Linie poziome"},
    {"DOTS", "Kropki"},
    {"AR-CONC", "Beton"},
}};

// One line family of a pattern: lines at `angle` degrees through base + k ·
// offset for every whole k (offset in drawing coordinates, not along the line),
// each drawn with the dash list repeating from its own origin (mm: a dash > 0,
// a gap < 0, a dot 0; empty = continuous).
struct LineFamily {
    double angle = 0.0;
    Pt base;
    Pt offset;
    std::vector<double> dashes;
    friend bool operator==(const LineFamily&, const LineFamily&) = default;
};

// A pattern definition: its line families, at scale 1 and angle 0 unless
// scaled.
using Pattern = std::vector<LineFamily>;

// Name (upper case) -> definition, ordered by name.
using Library = std::map<std::string, Pattern, std::less<>>;

// The standard metric (ISO) pattern table; always holds "ANSI31".
const Library& library();

// The name in upper case (ASCII letters only: pattern names are ASCII).
std::string upper_name(std::string_view name);

// Whether a pattern name means a plain fill ("solid" in any case).
bool is_solid_name(std::string_view name);

// The label of a pattern from PATTERNS (name compared in upper case), or the
// name itself when it is not offered.
std::string pattern_label(std::string_view name);

// Absent for SOLID; the own base when given and not empty; else the table's
// definition of the name in upper case; else the table's ANSI31.
std::optional<Pattern> base_pattern(std::string_view name, const std::optional<Pattern>& base = std::nullopt);

// The pattern scaling of the DXF pattern format: each family's angle increased
// by `angle` (degrees, taken modulo 360), its base point and offset rotated by
// `angle` and multiplied by `factor`, its dashes multiplied by `factor`; all
// values rounded to 10 decimals.
Pattern scale_pattern(const Pattern& pattern, double factor, double angle);

// Absent for a plain fill; else base_pattern() scaled and rotated (a scale of
// 0 counts as 1).
std::optional<Pattern> scaled_pattern(std::string_view name, double scale, double angle,
                                      const std::optional<Pattern>& base = std::nullopt);

// Smallest distance between neighbouring lines of the pattern at scale 1, mm;
// 0 for a plain fill or when every family has distance 0.
double pattern_spacing(std::string_view name, const std::optional<Pattern>& base = std::nullopt);

// Automatic pattern scale for a region with this box: a round value giving
// about 18 pattern lines across the shorter side; 1.0 for a plain fill or
// without a box.
double auto_scale(std::string_view name, const std::optional<Box>& box,
                  const std::optional<Pattern>& base = std::nullopt);

// Whether (x, y) lies inside the loops by the even-odd rule (each loop's last
// point is joined to its first).
bool point_in_loops(const Paths& loops, double x, double y);

// The loops of a GEOS polygon, multi-polygon or collection: per polygon its
// exterior ring, then its interior rings, without the closing point; rings of
// fewer than 3 points are left out.
Paths loops_from_geometry(const GEOSGeometry* geometry);

// The loops of at least 3 points, each closed by repeating its first point.
Paths rings_of(const Paths& loops);

// Area of the region of these rings by the even-odd rule (GEOS symmetric
// difference of the rings, each repaired when it crosses itself); when GEOS
// fails, the sum of the rings' shoelace areas. 0 without rings.
double region_area(const Paths& rings);

// 0 inside the region, else the distance to the nearest ring outline;
// infinite without rings.
double region_distance(const Paths& rings, Pt p);

// ---------------------------------------------------------------------------
// Pattern lines

// A pattern segment; a dot has a == b.
struct Segment {
    Pt a;
    Pt b;
    friend bool operator==(const Segment&, const Segment&) = default;
};

enum class LinesOutcome {
    done,       // segments generated (possibly none); the too-dense flag is cleared
    too_dense,  // the pattern is too fine for the region: no segments; the flag is set
    failed,     // the generator failed (non-finite data): no segments; the flag stays
    no_region,  // a plain fill or no ring: no segments; the flag stays
};

struct HatchLines {
    std::vector<Segment> segments;
    LinesOutcome outcome = LinesOutcome::no_region;
};

// Fixed shift of every family's origin, so that no line passes exactly
// through a vertex of a hand-drawn region.
inline constexpr Pt ORIGIN_SHIFT = {1.234e-05, 2.345e-05};

// The pattern segments of a region: each family's lines clipped to the
// even-odd region of the rings (closed loops of at least 3 points), rendered
// into dashes and dots whose phase runs from each line's origin.
//
// Too dense when a family's line distance is below 1e-9 mm or the box diagonal
// holds more than MAX_LINES of them, or as soon as more than `max_segments`
// segments would be produced (counted while generating, so a pattern of
// microscopic dashes costs no more than the cap).
HatchLines generate_lines(const Paths& rings, const Pattern& scaled, std::size_t max_segments = MAX_SEGMENTS);

// The whole recipe for a hatch: rings of the loops, scaled pattern, lines.
HatchLines hatch_lines(const Paths& loops, std::string_view pattern, double scale, double angle,
                       const std::optional<Pattern>& base = std::nullopt);

}  // namespace vm::hatch

namespace vm {

// A hatched region: closed loops filled by the even-odd rule, drawn as a
// plain fill (SOLID) or as pattern lines at a scale and an angle.
//
// A hatch is not cutting geometry: its paths are always empty, so it takes no
// part in contours, snapping or cut lengths. Its box, area, closed rings and
// pattern lines are cached until the next change.
// The stored forms of a hatch's loops ([[[x, y], ...], ...]) and of its
// pattern definition (null or [[angle, base, offset, dashes], ...]).
struct LoopsCodec {
    static void put(nlohmann::ordered_json& st, const char* key, const Paths& v);
    static void get(const nlohmann::ordered_json& st, const char* key, Paths& out);
};
struct PatternCodec {
    static void put(nlohmann::ordered_json& st, const char* key, const std::optional<hatch::Pattern>& v);
    static void get(const nlohmann::ordered_json& st, const char* key, std::optional<hatch::Pattern>& out);
};

class Hatch : public WithFields<Hatch, Entity> {
public:
    static constexpr std::string_view TYPE = "Kreskowanie";
    static constexpr std::string_view CLASS_NAME = "Hatch";

    // Closed boundary loops without a repeated first point; a loop of fewer
    // than 3 points forms no ring and is left out of drawing, box and area.
    Paths loops;
    std::string pattern = "ANSI31";  // compared in upper case; "SOLID" is a fill
    double scale = 1.0;              // 0 counts as 1
    double angle = 0.0;              // degrees, counter-clockwise
    // The pattern's own line definition at scale 1 and angle 0 (from a
    // foreign file); when present and not empty it wins over the name.
    std::optional<hatch::Pattern> base;

    static constexpr auto FIELDS = std::tuple{
        fields::field<LoopsCodec>("loops", &Hatch::loops),
        fields::field("pattern", &Hatch::pattern),
        fields::field("scale", &Hatch::scale),
        fields::field("angle", &Hatch::angle),
        fields::field<PatternCodec>("base", &Hatch::base),
    };

    Hatch() = default;
    explicit Hatch(Paths loops_, std::string pattern_ = "ANSI31", double scale_ = 1.0, double angle_ = 0.0,
                   std::optional<hatch::Pattern> base_ = std::nullopt)
        : loops(std::move(loops_)), pattern(std::move(pattern_)), scale(scale_), angle(angle_), base(std::move(base_)) {}
    Kind kind() const override { return Kind::Hatch; }
    std::string_view type() const override { return TYPE; }

    bool is_solid() const { return hatch::is_solid_name(pattern); }
    // The loops of at least 3 points, each closed by repeating its first
    // point. Valid until the next change of the hatch.
    const Paths& rings() const;
    // Area of the region by the even-odd rule; 0 without rings.
    double area() const;
    // The pattern segments clipped to the region (a dot has a == b); none for
    // a plain fill, without rings, or when the pattern is too dense. Valid
    // until the next change of the hatch.
    const std::vector<hatch::Segment>& hatch_lines() const;
    // Whether the last generation of the pattern lines found the pattern too
    // dense for the region (generates them first when they are not cached).
    // False until the first generation; a plain fill, a hatch without rings
    // and a failed generation leave it as it was.
    bool is_too_dense() const;
    // Every loop point becomes fn(point); invalidates.
    void transform_points(const std::function<Pt(Pt)>& fn);
    // "wypełnienie" for a plain fill, else "kreskowanie " and the pattern name.
    std::string label() const;

    // 0 inside the region (a click inside selects the hatch), else the
    // distance to the nearest ring; infinite without rings.
    double distance(double x, double y) const override;
    std::vector<Grip> grips() const override;
    std::vector<PropRow> describe() const override;

protected:
    Hatch(const Hatch&) = default;
    std::optional<Box> _own_bbox() const override;
    void _translate(double dx, double dy) override;
    void _move_grip(std::string_view key, Pt p) override;
    void _drop_caches() override;
    EntityPtr _copy() const override { return EntityPtr(new Hatch(*this)); }

private:
    mutable std::shared_ptr<const Paths> rings_;
    mutable std::optional<Box> box_;
    mutable std::optional<double> area_;
    mutable std::shared_ptr<const std::vector<hatch::Segment>> lines_;
    // Not a cache: it survives invalidation and is only set or cleared by a
    // generation that reached a verdict.
    mutable bool too_dense_ = false;
};

}  // namespace vm
