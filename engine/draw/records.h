// The plain records shared by the drawing tools and their host: the kinds
// with their titles and undo nouns, the answer of every tool step, one value
// field at the cursor, and the options remembered between drawing commands.
//
// Why one place: the canvas, the options bar and the probe read the same
// tables the tool writes its prompts from.
//
// Example: kind_title("circle2pd") == "OKRĄG 2P + Ø", kind_noun("slotarc") ==
//   "Fasolka łukowa"; DrawResult{} adds nothing, is not done, shows the prompt.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entities.h"
#include "core/types.h"

namespace vm::draw {

struct KindRow {
    std::string_view key;
    std::string_view title;  // the tool's name at the head of prompts
    std::string_view noun;   // the text of the undo step that adds its entities
};

inline constexpr KindRow KINDS[] = {
    {"point", "PUNKT", "Punkt"},
    {"line", "LINIA", "Linia"},
    {"polyline", "POLILINIA", "Polilinia"},
    {"rect", "PROSTOKĄT", "Prostokąt"},
    {"polygon", "WIELOBOK", "Wielobok"},
    {"circle", "OKRĄG", "Okrąg"},
    {"circle2p", "OKRĄG 2P", "Okrąg"},
    {"circle2pd", "OKRĄG 2P + Ø", "Okrąg"},
    {"circle3p", "OKRĄG 3P", "Okrąg"},
    {"arc3p", "ŁUK 3P", "Łuk"},
    {"arcc", "ŁUK ŚRODEK", "Łuk"},
    {"arcser", "ŁUK P-K-R", "Łuk"},
    {"ellipse", "ELIPSA", "Elipsa"},
    {"slot", "FASOLKA", "Fasolka"},
    {"slotarc", "FASOLKA ŁUKOWA", "Fasolka łukowa"},
    {"donut", "PIERŚCIEŃ", "Pierścień"},
    {"star", "GWIAZDA", "Gwiazda"},
};

// The row of a kind key, or none for a key that is no kind.
const KindRow* kind_row(std::string_view key);
inline std::string_view kind_title(std::string_view key) { return kind_row(key) ? kind_row(key)->title : ""; }
inline std::string_view kind_noun(std::string_view key) { return kind_row(key) ? kind_row(key)->noun : ""; }

// Rectangle modes and the words the prompt shows for them.
inline constexpr std::pair<std::string_view, std::string_view> RECT_MODES[] = {
    {"corner", "narożniki"},
    {"center", "od środka"},
    {"3p", "3 punkty"},
};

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

// Options remembered between the drawing commands of one canvas (never saved).
struct DrawOptions {
    int sides = 6;             // 3 to 128
    bool inscribed = true;
    bool poly_edge = false;
    std::string rect_mode = "corner";  // corner, center, 3p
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
