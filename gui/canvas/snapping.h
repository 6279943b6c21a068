// The per-move snap state of the canvas (object snap, polar and object-snap
// tracking) and the two cursor points every tool uses. The searches are the
// toolkit-free engine/snap modules; this family decides when to snap, which
// entities to leave out, and owns the 350 ms acquisition timer (on the
// canvas's Clock, so tests and the probe let time pass by hand).
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/geom/types.h"
#include "engine/snap/hit.h"
#include "engine/snap/polar.h"
#include "engine/snap/tracking.h"
#include "engine/tool.h"
#include "gui/canvas/clock.h"

namespace vm::canvas {

class Canvas;

struct SnapState {
    tool::CursorRule rule;                       // the running command's, asked on every move
    std::optional<snap::SnapHit> hit;            // `snap_hit`, recomputed on every move
    std::optional<snap::PolarInfo> polar_info;   // for this move only
    std::vector<snap::TrackLine> track_lines;    // for this move only
    snap::Tracker tracker;                       // `track_pts` and `_track_cand`
    std::unique_ptr<Timer> timer;                // `_track_timer`, made on first use
};

SnapState& snap_state(Canvas& c);
const SnapState* snap_state_if(const Canvas& c);

// The point a tool uses for the cursor: the snap hit's point, else the
// cursor constrained by ortho around `base_pt` (the base's y when the
// horizontal distance is at least the vertical one, else the base's x).
Pt tool_cursor_point(const Canvas& c);

// The cursor rule of the running command (engine/tool.h): a running engine
// tool's own, else the one its family registered for the command's name
// (Registry::on_cursor); at idle no snap and the hover takes any entity; a
// command without a rule neither snaps nor highlights.
tool::CursorRule cursor_rule(Canvas& c);

// Empties the tracked points and lines (F11, cancel, a new drawing tool).
void clear_tracking(Canvas& c);
// The main window switching object-snap tracking: the tracked points go too.
void set_otrack(Canvas& c, bool on);

}  // namespace vm::canvas
