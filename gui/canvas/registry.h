// The canvas's extension points. Every command family, input handler and
// paint step of the canvas lives in a file of its own under gui/canvas/ and
// adds itself here; the Canvas class keeps only the shared state and the
// chains that call the registered entries in order.
//
// - Starters: `run(id)` calls the starter registered for the exact id, else
//   for the longest registered prefix ("draw:", "dim:"); an id without one
//   only ends the running command (its tool is not in the program yet).
// - Receivers: `command(text)` offers typed input for a running command to
//   the receivers in rank order (the rows of the dispatch table, INPUT_*);
//   the first that answers true takes it.
// - Resets: every family's own state is reset by its reset entry when a
//   command ends (`cancel`) and after an unhandled error
//   (`recover_after_error`).
// - Pointer and keys: press, release, double-click and key handlers in rank
//   order, the first that answers true takes the event; move handlers all
//   run, in rank order (the per-move pipeline).
// - Document followers: what a family derives from the drawing (contour
//   caches, images) follows each change set after the canvas's own update.
// - Paint steps: in rank order (PAINT_*, the order of a frame).
// - Cursor rules: what the cursor does (snap, snap exclusions, hover) while
//   a command of a given name runs that is not an engine tool (an engine
//   tool answers its own `cursor_rule`, engine/tool.h).
//
// A family is one function `void install_<name>(Registry&)` listed in
// families.def; see docs/ARCHITECTURE.md, "The canvas".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QPointF>
#include <QtCore/qnamespace.h>

#include "engine/tool.h"

class QPainter;

namespace vm {
struct ChangeSet;
}

namespace vm::canvas {

class Canvas;

// Ranks of the typed-input receivers: the rows of the dispatch table.
inline constexpr int INPUT_UNDERLAY = 100;
inline constexpr int INPUT_MEASURE = 200;
inline constexpr int INPUT_JOIN = 300;
inline constexpr int INPUT_INSERT = 400;
inline constexpr int INPUT_COPYBASE = 500;
inline constexpr int INPUT_MODIFY = 600;
inline constexpr int INPUT_DIM = 700;
inline constexpr int INPUT_DRAW = 800;
inline constexpr int INPUT_TOOL = 850;  // an engine tool (engine/tool.h) of any other family
inline constexpr int INPUT_TRANSFORM = 900;

// Ranks of the paint steps: the order of a frame.
inline constexpr int PAINT_BACKGROUND = 100;
inline constexpr int PAINT_UNDERLAYS = 200;
inline constexpr int PAINT_FILL = 300;
inline constexpr int PAINT_SCENE = 400;
inline constexpr int PAINT_ORIGIN = 500;
inline constexpr int PAINT_CHECK = 600;
inline constexpr int PAINT_SELECTION = 700;
inline constexpr int PAINT_HOVER = 800;
inline constexpr int PAINT_STRETCH = 900;
inline constexpr int PAINT_MOVE_COPY = 1000;
inline constexpr int PAINT_ROTATE_MIRROR = 1100;
inline constexpr int PAINT_GRIP = 1200;
inline constexpr int PAINT_DIM = 1300;
inline constexpr int PAINT_MODIFY = 1400;
inline constexpr int PAINT_INSERT = 1500;
inline constexpr int PAINT_DRAW = 1600;
inline constexpr int PAINT_TOOL = 1650;  // an engine tool's preview
inline constexpr int PAINT_DRAG_RECT = 1700;
inline constexpr int PAINT_POLAR = 1800;
inline constexpr int PAINT_UNDERLAY_TOOL = 1900;
inline constexpr int PAINT_INQUIRY = 2000;
inline constexpr int PAINT_TRACKING = 2100;
inline constexpr int PAINT_SNAP = 2200;
inline constexpr int PAINT_DYN = 2300;

// Ranks of the pointer and key handlers (the rows of the input tables).
inline constexpr int POINTER_PAN = 100;       // middle button
inline constexpr int POINTER_FIELDS = 200;    // value fields being typed
inline constexpr int POINTER_SNAP = 300;      // a move's snap, polar and object-snap tracking
inline constexpr int POINTER_GRIP = 400;      // grip edit: its commit, and its start at idle
inline constexpr int POINTER_COMMAND = 500;   // a running command's own handling
inline constexpr int POINTER_TOOL = 850;      // an engine tool
// The hover highlight of a move: at idle the entity under the cursor, else
// none; a command with a hover rule of its own sets it at a later rank.
inline constexpr int POINTER_HOVER = 950;
inline constexpr int POINTER_IDLE = 1000;     // selection at idle, global keys

struct PointerEvent {
    QPointF pos;  // widget pixels
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers mods;
    QPointF global;
};

struct KeyEvent {
    int key = 0;  // Qt::Key
    Qt::KeyboardModifiers mods;
    std::string text;  // UTF-8, empty for keys without text
};

class Registry {
public:
    using Starter = std::function<void(Canvas&, std::string_view id)>;
    using Receiver = std::function<bool(Canvas&, const std::string& text)>;
    using Reset = std::function<void(Canvas&)>;
    using Pointer = std::function<bool(Canvas&, const PointerEvent&)>;
    using Move = std::function<void(Canvas&, const PointerEvent&)>;
    using Key = std::function<bool(Canvas&, const KeyEvent&)>;
    using Paint = std::function<void(Canvas&, QPainter&)>;
    using Follow = std::function<void(Canvas&, const ChangeSet&)>;
    using Cursor = std::function<tool::CursorRule(Canvas&)>;

    void on_run(std::string id, Starter s) { starters_[std::move(id)] = std::move(s); }
    void on_run_prefix(std::string prefix, Starter s) { prefixes_[std::move(prefix)] = std::move(s); }
    void on_input(int rank, Receiver r) { add(inputs_, rank, std::move(r)); }
    void on_reset(Reset r) { resets_.push_back(std::move(r)); }
    void on_press(int rank, Pointer p) { add(presses_, rank, std::move(p)); }
    void on_release(int rank, Pointer p) { add(releases_, rank, std::move(p)); }
    void on_double_click(int rank, Pointer p) { add(doubles_, rank, std::move(p)); }
    void on_move(int rank, Move m) { add(moves_, rank, std::move(m)); }
    void on_key(int rank, Key k) { add(keys_, rank, std::move(k)); }
    void on_paint(int rank, Paint p) { add(paints_, rank, std::move(p)); }
    void on_document(Follow f) { documents_.push_back(std::move(f)); }
    void on_cursor(std::string tool, Cursor f) { cursors_[std::move(tool)] = std::move(f); }

    // The starter of an id (exact, else the longest prefix), or null.
    const Starter* starter(std::string_view id) const;
    // The cursor rule registered for a command name, or null.
    const Cursor* cursor(std::string_view tool) const {
        const auto it = cursors_.find(tool);
        return it == cursors_.end() ? nullptr : &it->second;
    }
    // Whether the id has a starter registered.
    bool runs(std::string_view id) const { return starter(id) != nullptr; }

    template <class F>
    using Chain = std::vector<std::pair<int, F>>;
    const Chain<Receiver>& inputs() const { return inputs_; }
    const std::vector<Reset>& resets() const { return resets_; }
    const Chain<Pointer>& presses() const { return presses_; }
    const Chain<Pointer>& releases() const { return releases_; }
    const Chain<Pointer>& double_clicks() const { return doubles_; }
    const Chain<Move>& moves() const { return moves_; }
    const Chain<Key>& keys() const { return keys_; }
    const Chain<Paint>& paints() const { return paints_; }
    const std::vector<Follow>& documents() const { return documents_; }

private:
    // Kept sorted by rank; equal ranks in the order of registration.
    template <class F>
    static void add(Chain<F>& chain, int rank, F f) {
        auto it = chain.begin();
        while (it != chain.end() && it->first <= rank) ++it;
        chain.insert(it, {rank, std::move(f)});
    }
    std::map<std::string, Starter, std::less<>> starters_;
    std::map<std::string, Starter, std::less<>> prefixes_;
    Chain<Receiver> inputs_;
    std::vector<Reset> resets_;
    Chain<Pointer> presses_, releases_, doubles_;
    Chain<Move> moves_;
    Chain<Key> keys_;
    Chain<Paint> paints_;
    std::vector<Follow> documents_;
    std::map<std::string, Cursor, std::less<>> cursors_;
};

// Every family of families.def installed, once.
const Registry& registry();

}  // namespace vm::canvas
