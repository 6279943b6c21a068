// The layout check of both drivers, reported by every `dump` as `layout`:
// what a user would see wrong in a place as it stands now.
//
//   {"screen": [W, H] | null, "window": [W, H], "problems": [...]}
//
// `screen` is the available area of the place's screen (`screen_area`, the
// drivers' --screen), `window` the size of the place's window. Each problem
// names itself and the controls (`kind`, `name`, `text`, `geom` in the
// place) it is about:
//   "overlap"  two visible widgets that their parent's layout places side by
//              side cover each other (floating widgets, such as the
//              selection bar over the drawing, are not laid out and so not
//              compared);
//   "outside"  a visible control reaches past its window, or past a parent
//              that clips it (a scroll area clips only along an axis it
//              cannot scroll);
//   "cut"      the text of a label, button, check or radio box, group title
//              or combo box does not fit the control (`needs` [w, h]),
//              unless the control draws it elided with "…" and its tooltip
//              holds the whole text (widgets::ElideLabel; a combo box whose
//              tooltip names its choice); a text that wraps must fit in
//              its lines; a list of pictures showing only its picture
//              (widgets::PictureCombo) has no text to cut;
//   "window"   the window is larger than the screen's available area.
#pragma once

#include "tools/probe/probe.h"

class QWidget;

namespace vm::probe::ui {

Json layout_check(QWidget* place);

}  // namespace vm::probe::ui
