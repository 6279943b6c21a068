// vmprobe dxf-explode FILE [--budget N] [--depth N]: breaks every model-space
// block reference, dimension, leader, multileader and tolerance of a DXF
// file into its virtual entities (nested references expanded) and prints
// what came out, what was cut off and how long it took.
#include <chrono>
#include <cstdio>
#include <map>

#include "core/geom/num.h"
#include "core/services/errors.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/virtual.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

long long positive_option(Args& a, const char* name, long long def) {
    const auto r = a.option(name);
    if (!r) return def;
    const auto v = num::parse_int(*r);
    if (!v || *v < 0) throw UsageError(std::string("--") + name + " takes a whole number of at least 0");
    return *v;
}

int dxf_explode(Args& a) {
    if (a.size() != 1) throw UsageError("expected one file");
    const long long budget_max = positive_option(a, "budget", static_cast<long long>(dxf::DEFAULT_EXPLODE_BUDGET));
    const long long depth = positive_option(a, "depth", 16);
    try {
        const dxf::Document doc = dxf::read_file(a.at(0));
        std::map<std::string, long long> types;
        long long trees = 0, truncated = 0, too_deep = 0, dropped = 0, entities = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (const dxf::Entity& e : doc.modelspace()) {
            if (!dxf::has_virtual_entities(e.kind)) continue;
            ++trees;
            dxf::ExplodeBudget budget(static_cast<std::size_t>(budget_max));
            const auto st = dxf::explode_tree(doc, e, static_cast<int>(depth), budget,
                                              [&](const dxf::VirtualEntity& ve, int, auto) { ++types[std::string(ve.entity.type)]; });
            entities += static_cast<long long>(st.visited);
            truncated += st.truncated ? 1 : 0;
            too_deep += st.too_deep;
            dropped += st.dropped;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Json j;
        j["trees"] = trees;
        j["entities"] = entities;
        Json jt = Json::object();
        for (const auto& [k, v] : types) jt[k] = v;
        j["types"] = jt;
        j["truncated"] = truncated;
        j["too_deep"] = too_deep;
        j["dropped"] = dropped;
        j["seconds"] = s;
        print_json(j);
        return 0;
    } catch (const UserError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

VM_PROBE_COMMAND(Command{"dxf-explode", "FILE [--budget N] [--depth N]", dxf_explode, {"budget", "depth"}});

}  // namespace
}  // namespace vm::probe
