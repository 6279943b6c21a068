// The drive as first written, kept for comparison: the same steps as
// core/edit/drive.cpp, but the contours of the whole drawing are grouped the plain
// way (every pair of end points compared) before each drive. The program's
// drive must hand back exactly what this one does, on any drawing.
#pragma once

#include <unordered_map>

#include "core/edit/drive.h"

namespace vm::drive_reference {

drive::DriveResult drive(Document& doc, Dimension& dim, double value);

// Contour id of every contour entity; equal ids for entities joined end to end.
std::unordered_map<int, int> components(Document& doc);

}  // namespace vm::drive_reference
