// vmprobe dxf-read FILE [--strict] [--repeat N]: reads a DXF file with the
// DXF document layer and prints what it holds (and how fast it was read).
#include <chrono>
#include <cstdio>
#include <map>

#include "core/geom/num.h"
#include "core/services/errors.h"
#include "fileio/dxf/reader.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

int dxf_read(Args& a) {
    if (a.size() != 1) throw UsageError("expected one file");
    dxf::ReadOptions opt;
    opt.recover = !a.flag("strict");
    long long repeat = 1;
    if (auto r = a.option("repeat")) {
        auto v = num::parse_int(*r);
        if (!v || *v < 1) throw UsageError("--repeat takes a positive integer");
        repeat = *v;
    }
    try {
        double best = 1e300;
        dxf::Document doc;
        for (long long k = 0; k < repeat; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            doc = dxf::read_file(a.at(0), opt);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = std::min(best, s);
        }
        std::map<std::string, int> types;
        for (const auto& e : doc.entities) ++types[std::string(e.type)];
        std::size_t block_entities = 0;
        for (const auto& b : doc.blocks) block_entities += b.entities.size();
        Json j;
        j["version"] = std::string(doc.version);
        j["binary"] = doc.binary;
        j["codepage"] = doc.codepage;
        j["repairs"] = doc.audit.repairs;
        Json notes = Json::array();
        for (std::size_t i = 0; i < doc.audit.notes.size() && i < 10; ++i) notes.push_back(doc.audit.notes[i]);
        j["notes"] = notes;
        j["header_vars"] = doc.header.vars.size();
        j["layers"] = doc.layers.size();
        j["blocks"] = doc.blocks.size();
        j["block_entities"] = block_entities;
        j["entities"] = doc.entities.size();
        j["objects"] = doc.objects.size();
        Json jt = Json::object();
        for (const auto& [k, v] : types) jt[k] = v;
        j["types"] = jt;
        j["seconds"] = best;
        print_json(j);
        return 0;
    } catch (const UserError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

VM_PROBE_COMMAND(Command{"dxf-read", "FILE [--strict] [--repeat N]", dxf_read, {"repeat"}});

}  // namespace
}  // namespace vm::probe
