// The vocabulary of dimensioning without any toolkit: the tables of
// dimension kinds, arrowheads, text positions and tolerance kinds with their
// Polish labels and DXF codes; DimStyle, the one dimension style of a
// drawing, with its safe loader and its JSON form; the formatting of
// dimension values; and the small vector helpers and the text-angle rule
// shared by the dimension geometry and the DXF reader.
//
// Style sizes are paper millimetres. A dimension multiplies them by its scale
// k (world millimetres per paper millimetre): at 1:10, k = 10 and a 3.5 mm
// text is 35 world millimetres high.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/geom/types.h"
#include "core/model/colors.h"
#include "core/model/keys.h"

namespace vm {

// The kinds of dimensioning; each has its one table below (keys and labels,
// see core/model/keys.h).
enum class DimKind { Linear, Aligned, Diameter, Radius, Angular, Leader };
enum class LeaderMark { Arrow, Dot, None };  // end mark of a leader
enum class ArrowKind { Closed, ClosedBlank, Open, Oblique, Dot, DotSmall, None };
enum class TextPos { Above, Center, Below };  // label against the dimension line
enum class TolKind { None, Sym, Dev, Limits, Ref, Basic };

}  // namespace vm

namespace vm::dimstyle {

using Json = nlohmann::ordered_json;

inline constexpr std::array<KeyRow<DimKind>, 6> DIM_KINDS{{
    {DimKind::Linear, "linear", "Wymiar liniowy"},
    {DimKind::Aligned, "aligned", "Wymiar wyrównany"},
    {DimKind::Diameter, "diameter", "Średnica"},
    {DimKind::Radius, "radius", "Promień"},
    {DimKind::Angular, "angular", "Wymiar kątowy"},
    {DimKind::Leader, "leader", "Odnośnik"},
}};

inline constexpr std::array<KeyRow<LeaderMark>, 3> LEADER_MARKS{{
    {LeaderMark::Arrow, "arrow", "strzałka"},
    {LeaderMark::Dot, "dot", "kropka"},
    {LeaderMark::None, "none", "bez zakończenia"},
}};

inline constexpr std::array<KeyRow<ArrowKind>, 7> ARROW_KINDS{{
    {ArrowKind::Closed, "closed", "Zamknięta wypełniona"},
    {ArrowKind::ClosedBlank, "closed_blank", "Zamknięta pusta"},
    {ArrowKind::Open, "open", "Otwarta"},
    {ArrowKind::Oblique, "oblique", "Ukośna kreska (architektoniczna)"},
    {ArrowKind::Dot, "dot", "Kropka"},
    {ArrowKind::DotSmall, "dot_small", "Mała kropka"},
    {ArrowKind::None, "none", "Brak"},
}};

// DXF arrow block written as a dimension's arrow override; the empty name is
// the DXF default closed filled arrow.
struct DxfArrow {
    ArrowKind kind;
    std::string_view block;
};
inline constexpr std::array<DxfArrow, 7> DXF_ARROWS{{
    {ArrowKind::Closed, ""},
    {ArrowKind::ClosedBlank, "CLOSEDBLANK"},
    {ArrowKind::Open, "OPEN"},
    {ArrowKind::Oblique, "OBLIQUE"},
    {ArrowKind::Dot, "DOT"},
    {ArrowKind::DotSmall, "DOTSMALL"},
    {ArrowKind::None, "NONE"},
}};

inline constexpr std::array<KeyRow<TextPos>, 3> TEXT_POS{{
    {TextPos::Above, "above", "Nad linią"},
    {TextPos::Center, "center", "Na linii (linia przerwana)"},
    {TextPos::Below, "below", "Pod linią"},
}};

// DXF $DIMTAD of a text position.
struct DxfTad {
    TextPos pos;
    int tad = 0;
};
inline constexpr std::array<DxfTad, 3> DXF_TAD{{{TextPos::Above, 1}, {TextPos::Center, 0}, {TextPos::Below, 4}}};

inline constexpr std::array<KeyRow<TolKind>, 6> TOL_KINDS{{
    {TolKind::None, "", "Brak"},
    {TolKind::Sym, "sym", "Symetryczna (±)"},
    {TolKind::Dev, "dev", "Odchyłki (górna i dolna)"},
    {TolKind::Limits, "limits", "Wymiary graniczne"},
    {TolKind::Ref, "ref", "Wymiar pomocniczy (w nawiasie)"},
    {TolKind::Basic, "basic", "Wymiar teoretyczny (w ramce)"},
}};

// The tolerance kinds that carry deviation values.
inline constexpr std::array<TolKind, 3> TOL_WITH_VALUES{TolKind::Sym, TolKind::Dev, TolKind::Limits};

inline constexpr int MAX_DECIMALS = 4;
inline constexpr double TOL_H_MIN = 0.3;  // bounds of the tolerance text height factor
inline constexpr double TOL_H_MAX = 1.0;

// DXF arrow block of an arrowhead kind; the empty name is the default
// closed filled arrow.
std::string_view dxf_arrow(ArrowKind arrow_kind);
// $DIMTAD of a text position.
int dxf_tad(TextPos text_pos);
// True for the tolerance kinds that carry deviation values.
bool tol_with_values(TolKind tol_kind);

// The dimension style of a drawing (sizes in paper mm). A document holds one
// and its dimensions share it, so a change reaches all of them at once;
// copy() and from_dict() make independent styles.
struct DimStyle {
    double text_h = 3.5;    // text height (cap height)
    double arrow = 3.0;     // arrowhead length
    double ext_gap = 1.0;   // gap between the measured point and an extension line
    double ext_over = 2.0;  // extension line beyond the dimension line
    double text_gap = 1.0;  // gap between text and dimension line (and around text breaks)
    int decimals = 2;       // 0..MAX_DECIMALS
    bool comma = true;      // decimal comma (false: point)
    ArrowKind arrow_kind = ArrowKind::Closed;
    TextPos text_pos = TextPos::Above;
    bool keep_zeros = false;            // always show `decimals` places
    bool unit = false;                  // append " mm" to linear and radial values
    colors::Color color_dim;     // dimension line and arrowheads; unset = the dimension's own colour
    colors::Color color_ext;     // extension lines; unset = the dimension's own colour
    colors::Color color_text;    // text; unset = the dimension's own colour
    colors::Color color_center;  // axis lines and centre marks (layer "OSIE"); unset = the layer's colour
    double tol_h = 0.7;          // stacked tolerance text height as a fraction of text_h

    // The field names in their fixed order: the order of the JSON form.
    static constexpr std::array<std::string_view, 16> FIELDS{
        "text_h",   "arrow",      "ext_gap", "ext_over",  "text_gap",  "decimals",   "comma",        "arrow_kind",
        "text_pos", "keep_zeros", "unit",    "color_dim", "color_ext", "color_text", "color_center", "tol_h"};
    static constexpr std::array<std::string_view, 4> COLOR_FIELDS{"color_dim", "color_ext", "color_text",
                                                                  "color_center"};

    // The sixteen FIELDS in order: sizes and tol_h as reals, decimals as an
    // integer, the flags as booleans, the two keys as texts, colours as
    // integers or null.
    Json to_dict() const;

    // A default style updated with `d`; null (or anything but an object)
    // gives the default style.
    static DimStyle from_dict(const Json& d);

    // Loads values from a map, field by field: a bad value is skipped and its
    // field keeps its current value; missing and unknown keys change nothing.
    // Returns false, changing nothing, when `d` is not an object. Used for
    // files, settings and undo snapshots.
    bool update(const Json& d);

    // from_dict(to_dict()): an independent equal style.
    DimStyle copy() const;

    // fmt_value with this style's decimals, comma and keep_zeros.
    std::string fmt(double v) const;

    // The stored text of to_dict(): one line of JSON with the separators
    // ", " and ": ", reals in shortest round-trip form ("3.0"), ASCII only.
    // This is the value of the DXF header property "VELLOMAR_DIMSTYLE" and
    // of the setting "dimstyle_default".
    std::string to_json_text() const;

    // Reads a stored text back: the default style updated with it, or nothing
    // when the text is not a JSON object.
    static std::optional<DimStyle> from_json_text(std::string_view text);

    friend bool operator==(const DimStyle&, const DimStyle&) = default;
};

// Any JSON value in the stored form of to_json_text(): one line, ", " and
// ": " as separators, reals in shortest round-trip form with ".0" on whole
// values, every non-ASCII character as a \uXXXX escape. The DXF writer
// stores the parameters of laser texts and leaders in this form too.
std::string json_text(const Json& j);

// A dimension value as text: rounded on the shortest decimal text of v
// (2.675 gives 2,68) with halves away from zero, `decimals` clamped to 0..4,
// plain positional notation, trailing zeros cut unless `keep_zeros`, never
// "-0", decimal comma when `comma`, no thousands separator; from 10^15 on
// num::shown_long's 15 significant digits (a point without `comma`).
std::string fmt_value(double v, int decimals = 2, bool comma = true, bool keep_zeros = false);

// Smallest d in 0..4 for which v rounded to d places is within 1e-9 of v;
// 4 when none is.
int needed_decimals(double v);

// A deviation with its sign (ISO 129-1): "0" without sign below half a unit
// of the fourth decimal, else "+" or "-" and |v| with all `decimals` places.
std::string fmt_signed(double v, int decimals, bool comma = true);

// The text without the white space around it: ASCII blanks and the Unicode
// spaces a pasted number or label may carry (U+00A0 and the like).
std::string_view trim(std::string_view s);

// A deviation typed by the user: minus sign and en dash read as "-", a comma
// as a point, blanks and leading "±" dropped; empty gives 0. Nothing when the
// rest is not a decimal number, not finite, or 1 000 000 or more in size.
std::optional<double> parse_tol(std::string_view s);
// A number needs no reading and is returned unchanged.
inline std::optional<double> parse_tol(double v) { return v; }

// Text angle readable from below or from the right (ISO): the angle brought
// into (-90, 90], and whether it was turned by half a revolution.
struct Readable {
    double angle = 0.0;
    bool turned = false;
};
Readable readable(double theta_deg);

// Vector helpers of the dimension geometry.
inline Pt add(Pt a, Pt b, double k = 1.0) { return {a.x + k * b.x, a.y + k * b.y}; }
inline Pt sub(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
// v / |v|, or the fallback for a vector of length 1e-12 or less.
Pt unit(Pt v, Pt fallback = {1.0, 0.0});

}  // namespace vm::dimstyle

namespace vm {

constexpr const auto& key_table(DimKind) { return dimstyle::DIM_KINDS; }
constexpr const auto& key_table(LeaderMark) { return dimstyle::LEADER_MARKS; }
constexpr const auto& key_table(ArrowKind) { return dimstyle::ARROW_KINDS; }
constexpr const auto& key_table(TextPos) { return dimstyle::TEXT_POS; }
constexpr const auto& key_table(TolKind) { return dimstyle::TOL_KINDS; }

}  // namespace vm
