// Driving dimensions on a large drawing: the contour grouping over every
// entity, and one whole drive (grouping, stretch, check, restore).
#include <benchmark/benchmark.h>

#include "core/edit/drive.h"
#include "core/model/dimension.h"
#include "core/model/document.h"

namespace {

// n plates of four lines 100 x 50 with a round hole each, on a grid; plate 0
// carries a horizontal dimension bound to its bottom line, and one from its
// left edge to its hole's centre.
struct Plates {
    vm::Document doc;
    std::shared_ptr<vm::Dimension> dim;
    std::shared_ptr<vm::Dimension> hole;
    explicit Plates(int n) {
        for (int i = 0; i < n; ++i) {
            const double x = (i % 200) * 150.0, y = (i / 200) * 100.0;
            using vm::Pt;
            doc.add(vm::make<vm::Line>(Pt{x, y}, Pt{x + 100, y}));
            doc.add(vm::make<vm::Line>(Pt{x + 100, y}, Pt{x + 100, y + 50}));
            doc.add(vm::make<vm::Line>(Pt{x + 100, y + 50}, Pt{x, y + 50}));
            doc.add(vm::make<vm::Line>(Pt{x, y + 50}, Pt{x, y}));
            doc.add(vm::make<vm::Circle>(Pt{x + 30, y + 25}, 5.0));
        }
        dim = vm::make<vm::Dimension>(vm::DimKind::Linear);
        dim->p2 = {100, 0};
        dim->loc = {50, -10};
        dim->assoc.set("p1", vm::Binding{1, "p1"});
        dim->assoc.set("p2", vm::Binding{1, "p2"});
        doc.add(dim);
        hole = vm::make<vm::Dimension>(vm::DimKind::Linear);
        hole->p2 = {30, 25};
        hole->loc = {15, -20};
        hole->assoc.set("p1", vm::Binding{1, "p1"});
        hole->assoc.set("p2", vm::Binding{5, "c"});
        doc.add(hole);
        doc.notify();
        for (const vm::EntityPtr& e : doc.entities) e->bbox();  // boxes cached as after a first paint
    }
};

void BM_drive_components(benchmark::State& state) {
    Plates p(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vm::drive::components(p.doc).size());
    state.SetLabel(std::to_string(p.doc.entities.size()) + " entities");
}
// Plate counts for 10k, 50k, 100k, 120k, 150k and 200k entities (5 n + 1).
void drawing_sizes(benchmark::internal::Benchmark* b) {
    for (int n : {2000, 10000, 20000, 24000, 30000, 40000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_drive_components)->Apply(drawing_sizes);

void BM_drive_stretch(benchmark::State& state) {
    Plates p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const vm::drive::DriveResult r = vm::drive::drive(p.doc, *p.dim, 120.0);
        if (!r.ok) state.SkipWithError(r.msg.c_str());
        benchmark::DoNotOptimize(r.after.size());
    }
    state.SetLabel(std::to_string(p.doc.entities.size()) + " entities");
}
BENCHMARK(BM_drive_stretch)->Apply(drawing_sizes);

// The hole moves: the other branch, which looks at every contour's box.
void BM_drive_move(benchmark::State& state) {
    Plates p(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const vm::drive::DriveResult r = vm::drive::drive(p.doc, *p.hole, 40.0);
        if (!r.ok || r.after.size() != 2) state.SkipWithError(r.ok ? "nothing moved" : r.msg.c_str());
        benchmark::DoNotOptimize(r.after.size());
    }
    state.SetLabel(std::to_string(p.doc.entities.size()) + " entities");
}
BENCHMARK(BM_drive_move)->Apply(drawing_sizes);

}  // namespace
