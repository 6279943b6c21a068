// Geometry services of the DXF layer: exploding block trees (a "block bomb"
// stopped by the budget, a drawing of many ordinary block references) and
// flattening curves to the reader's sagitta. The inputs are made here in
// memory; see docs/PERFORMANCE.md.
#include <benchmark/benchmark.h>

#include <string>

#include "fileio/dxf/flatten.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/virtual.h"

namespace {

namespace dxf = vm::dxf;

// Appends one group of DXF text: the group code on its own line, then the value on the next.
// Values come in already formatted as text. A code 0 group starts a new record, and the groups
// after it belong to that record until the next 0, so the order of the calls is the structure of
// the file.
void pair(std::string& s, int code, const std::string& v) {
    s += std::to_string(code);
    s += '\n';
    s += v;
    s += '\n';
}

// Ten blocks, each inserting the next ten times; the last one holds a line.
// Fully expanded it would be 10^9 lines.
std::string bomb_dxf() {
    std::string s;
    pair(s, 0, "SECTION");
    pair(s, 2, "BLOCKS");
    for (int i = 0; i < 10; ++i) {
        pair(s, 0, "BLOCK");
        pair(s, 2, "BOMB" + std::to_string(i));
        pair(s, 70, "0");
        // Blocks 0 to 8 hold the references and block 9 the line, so nine levels each multiply by
        // ten. The limit also ends the chain: BOMB9 refers to nothing further, and no reference
        // names a block that is not defined.
        if (i < 9) {
            for (int k = 0; k < 10; ++k) {
                pair(s, 0, "INSERT");
                pair(s, 2, "BOMB" + std::to_string(i + 1));
                // The ten references sit side by side at x = 0, 3, 6 up to 27.
                pair(s, 10, std::to_string(k * 3));
                pair(s, 20, "0");
            }
        } else {
            pair(s, 0, "LINE");
            pair(s, 10, "0");
            pair(s, 20, "0");
            pair(s, 11, "1");
            pair(s, 21, "1");
        }
        pair(s, 0, "ENDBLK");
    }
    pair(s, 0, "ENDSEC");
    pair(s, 0, "SECTION");
    pair(s, 2, "ENTITIES");
    // The single reference in model space is the root of the tree, which the benchmark takes as
    // doc.entities[0].
    pair(s, 0, "INSERT");
    pair(s, 2, "BOMB0");
    pair(s, 0, "ENDSEC");
    pair(s, 0, "EOF");
    return s;
}

void BM_dxf_block_bomb(benchmark::State& state) {
    const dxf::Document doc = dxf::read_memory(bomb_dxf());
    std::size_t seen = 0;
    for (auto _ : state) {
        // Made inside the loop so that each pass starts with a full budget, not with what an
        // earlier pass left of it.
        dxf::ExplodeBudget budget;  // the default bound of one tree
        const auto st = dxf::explode_tree(doc, doc.entities[0], 16, budget,
                                          [&](const dxf::VirtualEntity& ve, int, auto) { benchmark::DoNotOptimize(ve.entity.data); });
        seen = st.visited;
        // A pass that was not cut short would mean the budget did not stop the tree, and its time
        // would measure something else, so the run is reported as an error.
        if (!st.truncated) state.SkipWithError("the bomb went off completely");
    }
    state.counters["entities"] = static_cast<double>(seen);
}
BENCHMARK(BM_dxf_block_bomb)->Unit(benchmark::kMillisecond)->UseRealTime();

// One MINSERT of 30 000 × 30 000 cells of a one-line block (9·10⁸ lines if
// expanded): a single list that the default budget cuts at a million.
void BM_dxf_minsert_bomb(benchmark::State& state) {
    std::string s;
    pair(s, 0, "SECTION");
    pair(s, 2, "BLOCKS");
    pair(s, 0, "BLOCK");
    pair(s, 2, "CELL");
    pair(s, 70, "0");
    pair(s, 0, "LINE");
    pair(s, 10, "0");
    pair(s, 20, "0");
    pair(s, 11, "1");
    pair(s, 21, "1");
    pair(s, 0, "ENDBLK");
    pair(s, 0, "ENDSEC");
    pair(s, 0, "SECTION");
    pair(s, 2, "ENTITIES");
    pair(s, 0, "INSERT");
    pair(s, 2, "CELL");
    // Codes 70 and 71 are the column and row counts, 44 and 45 the spacing between columns and
    // rows. The line spans 0 to 1 in both directions and the cells are 2 apart, so neighbouring
    // copies do not touch.
    pair(s, 70, "30000");
    pair(s, 71, "30000");
    pair(s, 44, "2");
    pair(s, 45, "2");
    pair(s, 0, "ENDSEC");
    pair(s, 0, "EOF");
    const dxf::Document doc = dxf::read_memory(s);
    std::size_t seen = 0;
    for (auto _ : state) {
        dxf::ExplodeBudget budget;
        // Here the entities come back as one list instead of going to a callback one by one, so
        // the time includes filling that list up to the cut.
        const auto v = dxf::virtual_entities(doc, doc.entities[0], budget);
        seen = v.size();
        if (!v.truncated) state.SkipWithError("the array went off completely");
    }
    state.counters["entities"] = static_cast<double>(seen);
}
BENCHMARK(BM_dxf_minsert_bomb)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20 000 references, rotated and scaled (some non-uniformly), of a block with
// lines, arcs, circles, a polyline with bulges and a text.
void BM_dxf_explode_inserts(benchmark::State& state) {
    std::string s;
    pair(s, 0, "SECTION");
    pair(s, 2, "BLOCKS");
    pair(s, 0, "BLOCK");
    pair(s, 2, "PART");
    pair(s, 70, "0");
    // Four rounds of a line, an arc and a circle make 12 entities. With the polyline and the text
    // below, the block holds 14.
    for (int k = 0; k < 4; ++k) {
        pair(s, 0, "LINE");
        pair(s, 10, std::to_string(k));
        pair(s, 20, "0");
        pair(s, 11, std::to_string(k + 1));
        pair(s, 21, "2");
        pair(s, 0, "ARC");
        pair(s, 10, std::to_string(k));
        pair(s, 20, "5");
        pair(s, 40, "2");
        pair(s, 50, "10");
        pair(s, 51, "200");
        pair(s, 0, "CIRCLE");
        pair(s, 10, "0");
        pair(s, 20, std::to_string(k));
        pair(s, 40, "1.5");
    }
    pair(s, 0, "LWPOLYLINE");
    // Code 90 is the vertex count and must agree with the three values of the loop below. Flag 1
    // in code 70 closes the polyline.
    pair(s, 90, "3");
    pair(s, 70, "1");
    for (const char* v : {"0", "10", "10"}) {
        pair(s, 10, v);
        pair(s, 20, "0");
        pair(s, 42, "0.4");
    }
    pair(s, 0, "TEXT");
    pair(s, 10, "1");
    pair(s, 20, "1");
    pair(s, 40, "2.5");
    pair(s, 1, "POZ 1");
    pair(s, 0, "ENDBLK");
    pair(s, 0, "ENDSEC");
    pair(s, 0, "SECTION");
    pair(s, 2, "ENTITIES");
    for (int i = 0; i < 20000; ++i) {
        pair(s, 0, "INSERT");
        pair(s, 2, "PART");
        // References stand on a grid 200 wide with a step of 30. The division is done first, in
        // integers, so i = 250 gives x = 50 * 30 = 1500 and y = 1 * 30 = 30.
        pair(s, 10, std::to_string(i % 200 * 30));
        pair(s, 20, std::to_string(i / 200 * 30));
        // Every fifth reference is scaled 2 by 1.5, which turns circles and arcs into elliptical
        // shapes. The others are scaled 1.5 both ways and keep them round.
        pair(s, 41, i % 5 == 0 ? "2" : "1.5");
        pair(s, 42, "1.5");
        pair(s, 50, std::to_string(i % 360));
    }
    pair(s, 0, "ENDSEC");
    pair(s, 0, "EOF");
    const dxf::Document doc = dxf::read_memory(s);
    std::size_t n = 0;
    for (auto _ : state) {
        // Reset in each pass so that n ends as the count of one pass, which is multiplied by the
        // number of passes after the loop.
        n = 0;
        for (const dxf::Entity& e : doc.modelspace()) {
            // Each reference gets its own budget, so the 20 000 of them do not draw on one shared
            // bound.
            dxf::ExplodeBudget budget;
            const auto v = dxf::virtual_entities(doc, e, budget);
            n += v.size();
            benchmark::DoNotOptimize(v.items.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_dxf_explode_inserts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dxf_flatten_circle(benchmark::State& state) {
    // A tilted extrusion direction instead of 0, 0, 1, so the circle's plane is not parallel to
    // the world XY plane.
    const dxf::Ocs ocs({0.3, -0.2, 1.0});
    const double r = static_cast<double>(state.range(0));
    std::size_t n = 0;
    for (auto _ : state) {
        const auto pts = dxf::flatten_arc(ocs, {1, 2, 0}, r, 0.0, 360.0, dxf::DEFAULT_SAGITTA);
        n = pts.size();
        benchmark::DoNotOptimize(pts.data());
    }
    state.counters["points"] = static_cast<double>(n);
}
// The argument is the radius. At a fixed sagitta the number of points needed grows roughly with
// the square root of the radius, so 1000 needs about ten times as many as 10.
BENCHMARK(BM_dxf_flatten_circle)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_dxf_flatten_spline(benchmark::State& state) {
    dxf::Nurbs nb;
    nb.degree = 3;
    // The control points zigzag between y = 0 and y = 25 at steps of 10 in x, so the curve keeps
    // bending along its whole length.
    for (int i = 0; i < 100; ++i) nb.control.push_back({i * 10.0, (i % 2) * 25.0, 0.0});
    // A clamped knot vector: four zeros, the values 1 to 96, then four times 97. That is 104
    // knots, as 100 control points of degree 3 require (100 + 3 + 1). The fourfold end knots make
    // the curve start and end on its first and last control points. Changing the number of control
    // points or the degree means changing these counts too.
    nb.knots.assign(4, 0.0);
    for (int i = 1; i < 97; ++i) nb.knots.push_back(i);
    nb.knots.insert(nb.knots.end(), 4, 97.0);
    std::size_t n = 0;
    for (auto _ : state) {
        const auto pts = nb.flatten(dxf::DEFAULT_SAGITTA);
        n = pts.size();
        benchmark::DoNotOptimize(pts.data());
    }
    state.counters["points"] = static_cast<double>(n);
}
BENCHMARK(BM_dxf_flatten_spline)->Unit(benchmark::kMicrosecond);

}  // namespace
