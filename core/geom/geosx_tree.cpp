#include "core/geom/geosx_tree.h"

#include <algorithm>

namespace vm::geosx {

void query(const Tree& tree, const GEOSGeometry* g, std::vector<std::size_t>& out) {
    out.clear();
    if (!tree) return;
    GEOSSTRtree_query_r(
        ctx(), tree.get(), g,
        [](void* item, void* data) {
            static_cast<std::vector<std::size_t>*>(data)->push_back(reinterpret_cast<std::size_t>(item));
        },
        &out);
    std::sort(out.begin(), out.end());
}

std::vector<std::size_t> query(const Tree& tree, const GEOSGeometry* g) {
    std::vector<std::size_t> out;
    query(tree, g, out);
    return out;
}

}  // namespace vm::geosx
