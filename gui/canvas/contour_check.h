// The contour check of the canvas's drawing, as the main window's view
// toggles ask for it: kept until the drawing changes (the document's change
// generation), computed anew on demand.
//
// Example: run_check(c) on four lines of a rectangle with one corner opened
//   -> the two lines with open ends selected, "Sprawdź kontury: otwarte
//   końce: 2 w 2 obiektach · ..." returned.
#pragma once

#include <string>

#include "core/analysis/check.h"

namespace vm::canvas {

class Canvas;

// `check_result`: the check of the whole drawing, computed only when none is
// kept for its present state.
const analysis::CheckResult& check_result(Canvas& c);
// `run_check`: the check computed anew; the objects with open ends are
// selected when there are any (else the selection stays); the canvas is
// repainted; the summary text is returned.
std::string run_check(Canvas& c);

}  // namespace vm::canvas
