// The host of the modify tools (trim, extend, offset, fillet, chamfer,
// break, divide, measure, centre mark, centre line, tangent circle, tangent
// line, hatch; the array builds on it too): one base class that every tool
// of them derives from, toolkit-free like every engine tool (engine/tool.h).
//
// What the host does for each tool:
// - `start`: the preselection (the selected ids that exist and are edges:
//   no dimensions, texts, points or hatches) goes to `begin`; the selection
//   is emptied unless `begin` answers its own (divide re-selects its object).
//   The stage starts at "pick".
// - `mod_click` (`_mod_click`): a tool's `any_click` takes the clicks of the
//   stages that take any click (offset's side, break's second point, the
//   value stage, hatch, tangent); every other click picks the edge within
//   the pick tolerance at the raw point and hands it to `picked`, or answers
//   NO_HIT_MSG with nothing changed. An EditError of either comes back as
//   "{message}" + the tool's `error_suffix` after its `after_error` (the
//   stage rule: fillet, chamfer, centre line and tangent circle drop their
//   first pick).
// - `text` (`_mod_input`): the typed entry trimmed (t0) and upper-cased
//   without blanks (up) for the tool's `input`.
// - `push` (`_mod_push`): one EditCmd with its undo text and optional remap
//   list, an optional preparation run on the document just before the push
//   (outside the undo step: the axis layer, the hatch layer); the edit's
//   message as "{message}  ·  dalej albo Esc" on the next turn of the event
//   loop. A tool that asks again after a commit adds `ask_later`, which
//   comes after that message.
// - `finished` (`_mod_finish`): ends the command, the selection emptied.
// - `prompt_line` (`_mod_prompt`): the tool's prompt + "  [Esc — koniec]".
// - `cursor_rule`: object snap by `snaps()`, the hover of edges by
//   `hovers()`, per stage.
// - `options` (`mod_state`): base_state of the options, then the tool's
//   own keys (`whole`, `mod_val`, the hatch keys ...).
//
// Example (fillet): start -> "ZAOKRĄGLIJ R=5: kliknij pierwszą linię /
// krawędź  ·  liczba — promień  ·  P — cała polilinia  [Esc — koniec]";
// a click on a line -> stage "second"; a click on the other line -> one
// EditCmd "Zaokrąglij", later "Zaokrąglono.  ·  dalej albo Esc".
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edit.h"
#include "core/model/keys.h"
#include "engine/commands/edit_cmd.h"
#include "engine/modtools/mod_opts.h"
#include "engine/tool.h"

namespace vm::modtools {

inline constexpr std::string_view ESC_END = "  [Esc — koniec]";
inline constexpr std::string_view NEXT = "  ·  dalej albo Esc";
inline constexpr std::string_view CLICK_AGAIN = "  ·  Kliknij jeszcze raz albo Esc — koniec";
inline constexpr std::string_view NO_HIT_MSG = "Nie trafiono w obiekt — kliknij dokładnie na linię.";
inline constexpr std::string_view ENDED_MSG = "Zakończono.";

// The stages of the modify tools (`mod`'s "stage").
enum class Stage { Pick, Side, Second, Value, FromPt, FromCirc };
inline constexpr std::array<KeyRow<Stage>, 6> STAGES{{
    {Stage::Pick, "pick"},
    {Stage::Side, "side"},
    {Stage::Second, "second"},
    {Stage::Value, "value"},
    {Stage::FromPt, "from_pt"},
    {Stage::FromCirc, "from_circ"},
}};
constexpr const auto& key_table(Stage) { return STAGES; }

// A pick: the object and the raw point of the click on it.
struct Pick {
    int id = -1;
    Pt p;
};

class ModTool : public tool::Tool {
public:
    ModTool(std::string id, ModOpts& opts) : opts_(opts), id_(std::move(id)) {}

    std::string name() const override { return id_; }
    tool::Answer start(const tool::Context& cx) override;
    tool::Answer click(const tool::Context& cx, Pt p, tool::Mods) override { return mod_click(cx, cx.raw, p); }
    tool::Answer text(const tool::Context& cx, std::string_view t) override;
    tool::CursorRule cursor_rule(const tool::Context& cx) const override;
    tool::OptionState options() const override;

    // A left click: raw the world point under the cursor, snapped the tool
    // cursor point.
    tool::Answer mod_click(const tool::Context& cx, Pt raw, Pt snapped);
    std::string prompt_line() const { return prompt() + std::string(ESC_END); }
    Stage stage() const { return stage_; }
    // The stage's key as the probe records it (a tool with stages of its
    // own, the array, names them).
    virtual std::string stage_name() const { return std::string(to_key(stage_)); }

protected:
    // The prompt without the suffix.
    virtual std::string prompt() const = 0;
    // The start after the preselection was taken (edges only, existing).
    virtual tool::Answer begin(const tool::Context& cx, const std::vector<int>& pre);
    // A click taken before any pick, or none.
    virtual std::optional<tool::Answer> any_click(const tool::Context&, Pt /*raw*/, Pt /*snapped*/) {
        return std::nullopt;
    }
    // A click on an edge object.
    virtual tool::Answer picked(const tool::Context& cx, int hit, Pt raw) = 0;
    virtual tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) = 0;
    virtual bool snaps() const { return false; }
    virtual bool hovers() const { return true; }
    virtual void add_options(tool::OptionState&) const {}
    virtual void after_error() {}
    virtual std::string_view error_suffix() const { return CLICK_AGAIN; }

    tool::Answer ask() const;
    tool::Answer ask_later() const;
    // Adds the prompt line after whatever `a` shows later.
    tool::Answer then_ask(tool::Answer a) const;
    static tool::Answer say(std::string text);
    tool::Answer error(std::string_view msg);
    tool::Answer push(Edit ed, std::string text, std::optional<EditCmd::Remaps> remap = std::nullopt,
                      std::function<void(Document&)> prepare = {}) const;
    static tool::Answer finished();
    // Tools of two picks (fillet, chamfer, centre line, tangent circle):
    // `first_pick` keeps the first and asks for the second (stage
    // "second"); `second_pick` hands the first over with the stage back at
    // "pick"; `drop_first` is their stage rule after an error;
    // `show_first` draws the first object in the selection colour, 2.5 px.
    tool::Answer first_pick(int hit, Pt raw);
    Pick second_pick();
    void drop_first();
    void show_first(tool::Preview& pv, const tool::Context& cx) const;
    // The empty Enter that ends a command ("Zakończono.").
    static tool::Answer ended();
    // A typed alias of the command table starts that command.
    static std::optional<tool::Answer> alias(const std::string& t0);

    ModOpts& opts_;
    Stage stage_ = Stage::Pick;
    std::optional<Pick> first_;

private:
    std::string id_;
};

// The preparation of the axis tools' pushes: the layer "OSIE" made with
// colour 7 when missing.
void ensure_axis_layer(Document& d);

// The entity of an id, null when it is gone.
const Entity* entity(const tool::Context& cx, std::optional<int> id);

}  // namespace vm::modtools
