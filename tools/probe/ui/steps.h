// The one step table of the window and dialog drivers. Each step registers
// from a small file of its own with VM_UI_STEP: its name, the drivers that
// take it, the reader that checks its line (a UsageError names what is
// wrong; the script reader adds the line) and the player that acts on the
// running session. A step name means the same in both drivers.
//
//   VM_UI_STEP(StepDef{"clipboard", BOTH, "clipboard",
//                      [](Step& st) { no_words(st); },
//                      [](Session& s, const Step&) { s.extra()["clipboard"] = clipboard_text(); }});
//
// A driver may also take the lines no step of the table knows (the window
// driver: the canvas driver's steps, played on the active tab's canvas)
// through a fallback step registered with an empty name.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <Qt>

#include "tools/probe/ui/script.h"

namespace vm::probe::ui {

class Session;

// The drivers a step or a place belongs to.
enum Drivers : unsigned { WINDOW = 1, DIALOG = 2, BOTH = 3 };

struct StepDef;

struct Step {
    Line line;
    const StepDef* def = nullptr;
    std::vector<std::string> words;  // the words after the step name, quotes resolved
    std::any data;                   // what the step's reader made of the line
};

struct StepDef {
    std::string name;  // empty: the driver's fallback for lines the table does not know
    unsigned drivers = BOTH;
    std::string usage;  // the step as documented ("ui ACTION TARGET [ARG]")
    std::function<void(Step&)> read;
    std::function<void(Session&, const Step&)> play;
    // Milliseconds the event loop runs after the step before its record
    // (`wait`); none: only the step's own deferred work.
    std::function<int(const Step&)> after_ms = {};
    // The step reads `line.rest` itself (it takes JSON): no words are split.
    bool raw = false;
    // The record waits, the event loop running, until this holds (`hold`),
    // looked at every few milliseconds; at most UNTIL_MAX_MS, past which the
    // run ends with exit 2 naming the line.
    std::function<bool(const Step&)> until = {};
};

// The longest a step's `until` may take: a test that holds a run lets it go
// on within seconds, so only a test that went away waits this long.
inline constexpr int UNTIL_MAX_MS = 120000;

bool register_step(StepDef def);
const std::vector<StepDef>& steps();

// The steps of a script for one driver; a line that does not parse throws
// UsageError "script line N: ...".
std::vector<Step> parse(const std::string& script, unsigned driver);

// Helpers for readers.
void no_words(const Step& st);  // the step takes nothing
void word_count(const Step& st, std::size_t lo, std::size_t hi);
int int_word(const std::string& w, const char* what, int lo, int hi);

// MODS: any of +shift, +ctrl, +alt, +meta.
std::optional<Qt::KeyboardModifiers> mods_word(const std::string& w);
// A key name (Esc, Enter, Tab, F1 ... as the canvas driver names them, and
// End, PgUp, PgDown, Insert) or one character; nothing when unknown.
std::optional<int> key_code(const std::string& name);

}  // namespace vm::probe::ui

#define VM_UI_STEP(...) \
    static const bool VM_PROBE_CONCAT(vm_ui_step_, __COUNTER__) = ::vm::probe::ui::register_step(__VA_ARGS__)
