// Asking a GEOS STR tree (`geosx::Tree`) which of its items meet a geometry,
// for trees whose item pointers are positions, as every caller inserts them:
//
//     GEOSSTRtree_insert_r(ctx, tree.get(), boxes[i].get(), reinterpret_cast<void*>(i));
//     for (std::size_t i : geosx::query(tree, q.get())) ...  // ascending
#pragma once

#include <cstddef>
#include <vector>

#include "core/geom/geosx.h"

namespace vm::geosx {

// The positions of the items whose envelopes meet g's, ascending, into
// `out` (emptied first; kept by callers that ask often). A null tree has none.
void query(const Tree& tree, const GEOSGeometry* g, std::vector<std::size_t>& out);
std::vector<std::size_t> query(const Tree& tree, const GEOSGeometry* g);

}  // namespace vm::geosx
