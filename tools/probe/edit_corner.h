// The shared reading of fillet and chamfer for `vmprobe edit` (edit_fillet.cpp,
// edit_chamfer.cpp): VALUES... ID1|@ X1 Y1 ID2|@ X2 Y2 for two picked objects,
// or VALUES... P ID|@ X Y for every vertex of a polyline (the tool's option P).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/modify/fillet.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {

// `values` numbers lead the arguments (the radius, or the two chamfer
// distances); the edit is pushed under `label`.
std::string corner_edit(Document& doc, const std::vector<std::string>& args, const PushEdit& push,
                        modify::CornerMode mode, std::size_t values, std::string_view label);

}  // namespace vm::probe
