// The text dialog's preview of a laser text of 200 characters, from the
// moment the typing has been quiet for the preview's delay to the preview
// painted: the entity made from the fields, its contours (letters known
// after the first text, as in a dialog that is open), the size and warnings
// of the information label, and the painting of the preview widget.
// Each iteration shows a content the build memo has not seen.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_app.h"
#include "gui/dialogs/text_dialog.h"

namespace {

using namespace vm;

// 200 characters: capitals, digits and blanks, the last three counting `n`.
QString content_of(int n) {
    QString t;
    const QString base = "NAPIS ZNAK 0123456789 PŁYTA ŻEBRO OTWÓR ";
    while (t.size() < 200) t += base;
    t.truncate(200);
    for (int k = 0; k < 3; ++k, n /= 26) t[197 + k] = QChar('A' + n % 26);
    return t;
}

void BM_TextDialogPreview(benchmark::State& state) {
    bench::ensure_app();
    // The dialog reads the remembered values: from an empty store, not the user's.
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    dialogs::TextDialog d(nullptr, true);
    if (state.range(0) == 1) d.findChild<QComboBox*>("mode")->setCurrentIndex(1);
    state.SetLabel(state.range(0) == 1 ? "outline" : "stencil");
    d.preview_timer().setInterval(0);  // the quiet itself is not measured
    // Laid out once as shown, then hidden: each iteration paints the preview
    // once, through the grab, as the screen would.
    d.show();
    d.hide();
    auto* editor = d.findChild<QPlainTextEdit*>("content");
    static int counter = 0;
    editor->setPlainText(content_of(counter++));  // the letters, as after the first text
    QCoreApplication::processEvents();
    std::size_t painted = 0;
    for (auto _ : state) {
        editor->setPlainText(content_of(counter++));
        QCoreApplication::processEvents();  // the timer fires: entity, contours, label
        const QImage img = d.preview().grab().toImage();
        painted += std::size_t(img.width());
        if (d.preview().entity() == nullptr || d.preview_timer().isActive()) {
            state.SkipWithError("the preview did not follow");
            break;
        }
    }
    benchmark::DoNotOptimize(painted);
}

BENCHMARK(BM_TextDialogPreview)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
