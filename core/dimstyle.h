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

#include "core/colors.h"
#include "core/types.h"

namespace vm::dimstyle {

using Json = nlohmann::ordered_json;

// A stored key with its user label. Keys live in entities, files and
// settings; labels are shown.
struct Choice {
    std::string_view key;
    std::string_view label;
};

inline constexpr std::array<Choice, 6> DIM_KINDS{{
    {"linear", "Wymiar liniowy"},
    {"aligned", "Wymiar wyrównany"},
    {"diameter", "Średnica"},
    {"radius", "Promień"},
    {"angular", "Wymiar kątowy"},
    {"leader", "Odnośnik"},
}};

// End mark of a leader.
inline constexpr std::array<Choice, 3> LEADER_MARKS{{
    {"arrow", "strzałka"},
    {"dot", "kropka"},
    {"none", "bez zakończenia"},
}};

inline constexpr std::array<Choice, 7> ARROW_KINDS{{
    {"closed", "Zamknięta wypełniona"},
    {"closed_blank", "Zamknięta pusta"},
    {"open", "Otwarta"},
    {"oblique", "Ukośna kreska (architektoniczna)"},
    {"dot", "Kropka"},
    {"dot_small", "Mała kropka"},
    {"none", "Brak"},
}};

// DXF arrow block written as a dimension's arrow override; the empty name is
// the DXF default closed filled arrow.
struct DxfArrow {
    std::string_view key;
    std::string_view block;
};
inline constexpr std::array<DxfArrow, 7> DXF_ARROWS{{
    {"closed", ""},
    {"closed_blank", "CLOSEDBLANK"},
    {"open", "OPEN"},
    {"oblique", "OBLIQUE"},
    {"dot", "DOT"},
    {"dot_small", "DOTSMALL"},
    {"none", "NONE"},
}};

inline constexpr std::array<Choice, 3> TEXT_POS{{
    {"above", "Nad linią"},
    {"center", "Na linii (linia przerwana)"},
    {"below", "Pod linią"},
}};

// DXF $DIMTAD of a text position.
struct DxfTad {
    std::string_view key;
    int tad = 0;
};
inline constexpr std::array<DxfTad, 3> DXF_TAD{{{"above", 1}, {"center", 0}, {"below", 4}}};

inline constexpr std::array<Choice, 6> TOL_KINDS{{
    {"", "Brak"},
    {"sym", "Symetryczna (±)"},
    {"dev", "Odchyłki (górna i dolna)"},
    {"limits", "Wymiary graniczne"},
    {"ref", "Wymiar pomocniczy (w nawiasie)"},
    {"basic", "Wymiar teoretyczny (w ramce)"},
}};

// The tolerance kinds that carry deviation values.
inline constexpr std::array<std::string_view, 3> TOL_WITH_VALUES{"sym", "dev", "limits"};

inline constexpr int MAX_DECIMALS = 4;
inline constexpr double TOL_H_MIN = 0.3;  // bounds of the tolerance text height factor
inline constexpr double TOL_H_MAX = 1.0;

// The label of `key` in one of the tables above, or nothing when the key is
// not there.
template <std::size_t N>
constexpr std::optional<std::string_view> label_of(const std::array<Choice, N>& table, std::string_view key) {
    for (const Choice& c : table)
        if (c.key == key) return c.label;
    return std::nullopt;
}

template <std::size_t N>
constexpr bool has_key(const std::array<Choice, N>& table, std::string_view key) {
    return label_of(table, key).has_value();
}

// DXF arrow block of an arrowhead kind; the empty name (the default closed
// filled arrow) for "closed" and for any unknown kind.
std::string_view dxf_arrow(std::string_view arrow_kind);
// $DIMTAD of a text position; 1 (above) for any unknown position.
int dxf_tad(std::string_view text_pos);
// True for the tolerance kinds that carry deviation values.
bool tol_with_values(std::string_view tol_kind);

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
    std::string arrow_kind = "closed";  // an ARROW_KINDS key
    std::string text_pos = "above";     // a TEXT_POS key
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
// "-0", decimal comma when `comma`, no thousands separator.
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
