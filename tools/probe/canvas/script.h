// The canvas driver's script: one step a line, read into records the driver
// plays against a canvas. The format is documented in docs/ARCHITECTURE.md
// ("The canvas driver"); a line that does not parse is a usage error naming
// its number.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/geom/types.h"

namespace vm::probe::canvas_script {

enum class Button { Left, Right, Middle };

struct Mods {
    bool shift = false, ctrl = false, alt = false;
};

// A point in world millimetres, or in widget pixels ("px:").
struct Where {
    Pt p;
    bool pixels = false;
};

struct Step {
    enum class Kind {
        Cmd,
        Run,
        Click,
        DoubleClick,
        Press,
        Release,
        Move,
        Drag,
        Wheel,
        Key,
        Wait,
        Size,
        Select,
        Doc,
        Png,
        Where,
        Layer,   // layer NAME: the layer for new objects
        Clip,    // clip copy|cut|paste|orig|base: the window's clipboard actions
        Insert,  // insert FILE [NAME]: repeated placement of a clipboard file's entities
        Family,  // a step a family registered (family_steps.h): `text` its name, `words` the rest
    };
    Kind kind = Kind::Cmd;
    std::string line;  // as written
    std::string text;  // command text, command id, key name, PNG path, layer, clip action, insert file
    std::string name;  // insert: the name shown
    std::vector<Where> points;
    Button button = Button::Left;
    Mods mods;
    double number = 0.0;  // wheel notches, wait ms
    int w = 0, h = 0;
    std::vector<int> ids;
    std::vector<std::string> words;  // Family: the words after the step's name
};

// The actions of `clip`.
inline constexpr const char* CLIP_ACTIONS[] = {"copy", "cut", "paste", "orig", "base"};

// The names `key` takes besides single characters.
inline constexpr const char* KEY_NAMES[] = {"Esc",  "Enter", "Space", "Home", "Delete", "Up",  "Down", "Left",
                                            "Right", "Tab",  "Backtab", "Backspace", "F1", "F2", "F3", "F4",
                                            "F5",   "F6",    "F7",    "F8",   "F9",     "F10", "F11",  "F12"};

// The steps of a script; throws UsageError for a line it cannot read.
std::vector<Step> parse(const std::string& text);
// One step (a line without its leading blanks); throws UsageError.
Step parse_step(const std::string& line);

}  // namespace vm::probe::canvas_script
