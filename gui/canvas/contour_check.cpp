#include "gui/canvas/contour_check.h"

#include <optional>

#include "gui/canvas/canvas.h"

namespace vm::canvas {

namespace {

struct CheckState {
    std::optional<analysis::CheckResult> result;
    std::uint64_t gen = 0;  // the scene generation it was made at
};

}  // namespace

const analysis::CheckResult& check_result(Canvas& c) {
    CheckState& s = c.part<CheckState>();
    if (!s.result || s.gen != c.scene.gen) {
        s.result = analysis::check(c.doc);
        s.gen = c.scene.gen;
    }
    return *s.result;
}

std::string run_check(Canvas& c) {
    c.part<CheckState>().result.reset();
    const analysis::CheckResult& r = check_result(c);
    if (const std::vector<int> ids = r.open_ids(); !ids.empty()) c.set_selection(ids);
    c.update();
    return r.summary();
}

}  // namespace vm::canvas
