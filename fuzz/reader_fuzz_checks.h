// Checks shared by the fuzz entries of the readers other than DXF: a read
// drawing must hold only finite geometry on layers it has, with layer "0".
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/model/document.h"
#include "core/model/entities.h"

namespace vm::readers::fuzz {

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "reader fuzz: broken invariant: %s\n", what);
    std::abort();
}

inline void check_drawing(const Document& doc) {
    for (const auto& e : doc.entities) {
        require(doc.layers.contains(e->layer), "an entity on a layer the drawing lacks");
        for (const Path& p : *e->paths())
            for (const Pt& q : p) require(std::isfinite(q.x) && std::isfinite(q.y), "a point that is not finite");
        const Box b = e->bbox();
        require(std::isfinite(b.xmin) && std::isfinite(b.ymax), "a box that is not finite");
    }
    require(doc.layers.contains("0"), "no layer 0");
}

}  // namespace vm::readers::fuzz
