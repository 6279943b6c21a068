// The plain records shared by the drawing tools and their host: the kinds
// with their titles and undo nouns, the answer of every tool step, one value
// field at the cursor and the text typed into it, and the options
// remembered between drawing commands.
//
// Why one place: the canvas, the options bar and the probe read the same
// tables the tool writes its prompts from.
//
// Example: kind_title(DrawKind::Circle2pd) == "OKRĄG 2P + Ø",
//   kind_noun(DrawKind::SlotArc) == "Fasolka łukowa", draw_start("square") ==
//   {Rect, square}; DrawResult{} adds nothing, is not done, shows the prompt.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/types.h"
#include "core/model/entities.h"
#include "core/model/keys.h"

namespace vm::draw {

// The drawing kinds. `key` is the text after "draw:" in a command id and
// the kind's name in the probe; `label` is the tool's name at the head of
// prompts; `noun` the text of the undo step that adds its entities.
enum class DrawKind {
    Point,
    Line,
    Polyline,
    Rect,
    Polygon,
    Circle,
    Circle2p,
    Circle2pd,
    Circle3p,
    Arc3p,
    ArcCentre,
    ArcSer,
    Ellipse,
    Slot,
    SlotArc,
    Donut,
    Star,
};

struct KindRow {
    DrawKind value;
    std::string_view key;
    std::string_view label;  // the tool's name at the head of prompts
    std::string_view noun;   // the text of the undo step that adds its entities
};

inline constexpr std::array<KindRow, 17> KINDS{{
    {DrawKind::Point, "point", "PUNKT", "Punkt"},
    {DrawKind::Line, "line", "LINIA", "Linia"},
    {DrawKind::Polyline, "polyline", "POLILINIA", "Polilinia"},
    {DrawKind::Rect, "rect", "PROSTOKĄT", "Prostokąt"},
    {DrawKind::Polygon, "polygon", "WIELOBOK", "Wielobok"},
    {DrawKind::Circle, "circle", "OKRĄG", "Okrąg"},
    {DrawKind::Circle2p, "circle2p", "OKRĄG 2P", "Okrąg"},
    {DrawKind::Circle2pd, "circle2pd", "OKRĄG 2P + Ø", "Okrąg"},
    {DrawKind::Circle3p, "circle3p", "OKRĄG 3P", "Okrąg"},
    {DrawKind::Arc3p, "arc3p", "ŁUK 3P", "Łuk"},
    {DrawKind::ArcCentre, "arcc", "ŁUK ŚRODEK", "Łuk"},
    {DrawKind::ArcSer, "arcser", "ŁUK P-K-R", "Łuk"},
    {DrawKind::Ellipse, "ellipse", "ELIPSA", "Elipsa"},
    {DrawKind::Slot, "slot", "FASOLKA", "Fasolka"},
    {DrawKind::SlotArc, "slotarc", "FASOLKA ŁUKOWA", "Fasolka łukowa"},
    {DrawKind::Donut, "donut", "PIERŚCIEŃ", "Pierścień"},
    {DrawKind::Star, "star", "GWIAZDA", "Gwiazda"},
}};
constexpr const auto& key_table(DrawKind) { return KINDS; }

inline std::string_view kind_title(DrawKind k) { return label_of(k); }
std::string_view kind_noun(DrawKind k);

// What a drawing command id starts: the text after "draw:" names a kind,
// and "square" the rectangle in square mode ("rect" clears that mode).
struct DrawStart {
    DrawKind kind = DrawKind::Line;
    bool square = false;
};
inline constexpr std::string_view SQUARE_KEY = "square";
std::optional<DrawStart> draw_start(std::string_view key);

// Rectangle modes; `label` is the words the prompt shows for them. The key
// is what the options bar's state and the probe carry.
enum class RectMode { Corner, Center, ThreeP };
inline constexpr std::array<KeyRow<RectMode>, 3> RECT_MODES{{
    {RectMode::Corner, "corner", "narożniki"},
    {RectMode::Center, "center", "od środka"},
    {RectMode::ThreeP, "3p", "3 punkty"},
}};
constexpr const auto& key_table(RectMode) { return RECT_MODES; }

// The answer of every tool step.
struct DrawResult {
    std::vector<EntityPtr> add;  // stamped with the tool's layer; colour and linetype left to the host
    bool done = false;
    std::string msg;         // empty: show the tool's prompt (or the host's summary when done)
    bool undo_last = false;  // undo the tool's own previous addition (see DrawHost)
};

// One value field at the figure being drawn.
struct DynField {
    std::string key;  // len, ang, r, dia, axis, axis2, w, h, sweep
    std::string label;
    double value = 0.0;
    bool locked = false;
    std::optional<Pt> a, b;  // both set: a dimension along a-b
    Pt side{0.0, 1.0};       // world direction of the dimension line's offset
    std::optional<Pt> at;    // no segment: the box stands beside this point
    std::string unit = "mm";
};

// The text typed into a value field at the cursor, as the canvas keeps it
// for the drawing tools and for move, copy and stretch. It stands selected
// while it still shows the field's value and after it was refused: the next
// character typed replaces it. A refused text stays where the user sees it,
// and Enter refuses it again; only a key the field takes as typing (a
// character, Backspace) makes it the user's own to go on with, so Shift
// pressed alone for the next character leaves it selected.
struct FieldText {
    int idx = -1;  // the field typed into; -1 none
    std::string text;
    bool fresh = true;     // it still shows the field's value
    bool refused = false;  // storing it was refused
    bool selected() const { return fresh || refused; }
    // A character or Backspace typed into the field.
    void typed() {
        fresh = false;
        refused = false;
    }
};

// Options remembered between the drawing commands of one canvas (never saved).
struct DrawOptions {
    int sides = 6;             // 3 to 128
    bool inscribed = true;
    bool poly_edge = false;
    RectMode rect_mode = RectMode::Corner;
    double rect_r = 0.0;
    double rect_ch = 0.0;
    double rect_angle = 0.0;
    bool rect_square = false;
    double slot_w = 10.0;
    bool slot_center = false;
    double donut_out = 30.0;
    double donut_in = 13.0;    // 0 = no hole; 0 <= inner < outer
    int star_n = 5;            // 3 to 64
    double star_ratio = 0.5;   // 0.05 to 0.95
};

}  // namespace vm::draw
