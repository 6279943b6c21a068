#include "gui/widgets/print_system.h"

#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace vm::print_system {

namespace {

testing::DialogFn& dialog_fn() {
    static testing::DialogFn f;
    return f;
}

testing::PapersFn& papers_fn() {
    static testing::PapersFn f;
    return f;
}

// Smaller sides are no paper a sheet could go on.
constexpr double MIN_SIDE_MM = 1.0;

}  // namespace

bool exec_dialog(QPrinter& printer, const DialogSetup& setup, QWidget* parent) {
    if (dialog_fn()) return dialog_fn()(printer, setup);
    QPrintDialog d(&printer, parent);
    d.setWindowTitle(setup.title);
    d.setMinMax(setup.min_page, setup.max_page);
    d.setOption(QAbstractPrintDialog::PrintPageRange, true);
    d.setOption(QAbstractPrintDialog::PrintToFile, true);
    return d.exec() == QDialog::Accepted;
}

std::vector<sheets::PaperSize> papers(const QPrinter& printer) {
    if (papers_fn()) return papers_fn()(printer);
    std::vector<sheets::PaperSize> out;
    if (printer.outputFormat() != QPrinter::NativeFormat) return out;
    for (const QPageSize& ps : QPrinterInfo(printer).supportedPageSizes()) {
        const QSizeF mm = ps.size(QPageSize::Millimeter);
        if (mm.width() > MIN_SIDE_MM && mm.height() > MIN_SIDE_MM) out.push_back({mm.width(), mm.height()});
    }
    return out;
}

namespace testing {
void set_dialog(DialogFn fn) { dialog_fn() = std::move(fn); }
void set_papers(PapersFn fn) { papers_fn() = std::move(fn); }
}  // namespace testing

}  // namespace vm::print_system
