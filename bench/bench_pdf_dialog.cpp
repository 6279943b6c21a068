// The print/PDF dialog on a laid-out drawing of 20 positions (plates of 20
// widths with corner holes and a row of holes, each laid out beside the
// assembly with its dimensions): 21 sheets.
//
// `BM_PdfDialogOpen`: the dialog built (the table, the 21 sheets planned,
// 21 thumbnails rendered) and its first preview painted.
// `BM_PdfDialogRowScale`: one row's scale box changed in the open dialog:
// that row re-planned, its result cell, its thumbnail and the summary, and
// the preview painted again.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include "bench_app.h"
#include "bench_drawing.h"
#include "core/analysis/parts.h"
#include "core/model/document.h"
#include "engine/layout/layout.h"
#include "gui/dialogs/pdf_dialog.h"

namespace {

using namespace vm;

using bench::rect;

// 20 positions laid out as the window's command does it.
std::unique_ptr<Document> laid_out_drawing() {
    auto doc = std::make_unique<Document>();
    double x = 0.0;
    for (int p = 0; p < 20; ++p) {
        const double w = 100.0 + 15.0 * p, h = 60.0;
        rect(*doc, x, 0, x + w, h);
        for (Pt c : {Pt{x + 10, 10}, Pt{x + w - 10, 10}, Pt{x + 10, h - 10}, Pt{x + w - 10, h - 10}})
            doc->add(make<Circle>(c, 3.0));
        for (double hx = x + 25; hx < x + w - 20; hx += 30) doc->add(make<Circle>(Pt{hx, h / 2}, 2.0));
        x += w + 20.0;
    }
    doc->auto_dimscale();
    doc->part_groups = analysis::detect_parts(*doc);
    layout::Layout l = layout::layout_groups(*doc, doc->part_groups, doc->dimscale);
    for (const EntityPtr& e : l.ents) doc->add(e);
    layout::finalize_assoc(l.dims);
    return doc;
}

void BM_PdfDialogOpen(benchmark::State& state) {
    bench::ensure_app();
    // The dialog reads and writes its options: an empty store, not the user's.
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const auto doc = laid_out_drawing();
    std::size_t sheets = 0;
    for (auto _ : state) {
        doc->print_overrides.clear();
        dialogs::PdfDialog d(*doc);
        const QImage first = d.preview().grab().toImage();
        sheets = d.pages().size();
        benchmark::DoNotOptimize(first.width());
        d.reject();
    }
    state.counters["sheets"] = double(sheets);
    if (sheets != 21) state.SkipWithError("the drawing did not give 21 sheets");
}

void BM_PdfDialogRowScale(benchmark::State& state) {
    bench::ensure_app();
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const auto doc = laid_out_drawing();
    dialogs::PdfDialog d(*doc);
    auto* box = static_cast<QComboBox*>(d.table().cellWidget(5, dialogs::COL_SCALE));
    int i = 0;
    for (auto _ : state) {
        box->setCurrentIndex(5 + (i++ % 3));  // 1:2, 1:5, 1:10 in turn
        const QImage shown = d.preview().grab().toImage();
        benchmark::DoNotOptimize(shown.width());
    }
    d.reject();
}

}  // namespace

BENCHMARK(BM_PdfDialogOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PdfDialogRowScale)->Unit(benchmark::kMillisecond);
