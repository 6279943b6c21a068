// The canvas driver's step `vector DX DY`: the options bar's "… o wektor"
// (apply_vector), which commits a running move, copy or stretch at once.
#include "core/geom/num.h"
#include "gui/canvas/transform.h"
#include "tools/probe/canvas/family_steps.h"

namespace vm::probe {
namespace {

double vector_number(const std::string& w) {
    const auto v = num::parse_finite(w);
    if (!v) throw UsageError("not a number for vector: " + w);
    return *v;
}

VM_CANVAS_STEP(FamilyStep{"vector", "vector DX DY",
                          [](const Words& ws) {
                              if (ws.size() != 2) throw UsageError("vector needs DX DY");
                              vector_number(ws[0]);
                              vector_number(ws[1]);
                          },
                          [](canvas::Canvas& c, const canvas_script::Step& st) {
                              canvas::apply_vector(c, vector_number(st.words[0]), vector_number(st.words[1]));
                          }});

}  // namespace
}  // namespace vm::probe
