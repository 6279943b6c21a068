#include "fileio/qt/print_sheets.h"

#include <cmath>
#include <optional>

#include <QMarginsF>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QVariant>

#include "core/model/document.h"
#include "fileio/qt/pdf_deflate.h"
#include "fileio/qt/sheet_page.h"
#include "fileio/qt/sheet_paint.h"

namespace vm::sheets {

namespace {

constexpr std::string_view NO_SHEETS = "Brak arkuszy do druku.";
constexpr std::string_view CANNOT_BEGIN = "Nie udało się rozpocząć druku (drukarka niedostępna albo anulowano).";

double unit_mm(QPageLayout::Unit u) {
    switch (u) {
        case QPageLayout::Millimeter: return 1.0;
        case QPageLayout::Point: return 25.4 / 72.0;
        case QPageLayout::Inch: return 25.4;
        case QPageLayout::Pica: return 25.4 / 6.0;
        case QPageLayout::Didot: return 0.376;
        case QPageLayout::Cicero: return 4.512;
        default: return 1.0;
    }
}

// Puts the next sheet's paper on the printer. QPrinter refuses a new layout
// while a native (non-PDF) job is running, yet the platform engines take it
// as a property and apply it at the next page: without this every sheet
// after the first would come out on the first sheet's paper.
void set_sheet_layout(QPrinter& printer, const QPageLayout& layout) {
    if (printer.setPageLayout(layout)) return;
    if (QPrintEngine* engine = printer.printEngine())
        engine->setProperty(QPrintEngine::PPK_QPageLayout, QVariant::fromValue(layout));
}

}  // namespace

QPageSize page_size_for(double w, double h) {
    const double a = std::min(w, h);
    const double b = std::max(w, h);
    static const std::pair<std::string_view, QPageSize::PageSizeId> ids[] = {
        {"A4", QPageSize::A4}, {"A3", QPageSize::A3}, {"A2", QPageSize::A2},
        {"A1", QPageSize::A1}, {"A0", QPageSize::A0},
    };
    for (const auto& [name, id] : ids) {
        const Paper* p = find_paper(name);
        if (p && std::fabs(a - p->width) <= PAPER_TOL && std::fabs(b - p->height) <= PAPER_TOL) return QPageSize(id);
    }
    return QPageSize(QSizeF(a, b), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout print_layout(const PrintSheet& ps) {
    QPageLayout l(page_size_for(ps.paper_w, ps.paper_h), ps.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(0.0, 0.0, 0.0, 0.0), QPageLayout::Millimeter);
    // A new layout would take the printer out of full-page mode, and a
    // printer in standard mode raises the margins to its minimum ones: the
    // painter would then start inside the printable area, not at the
    // paper's corner that the placement counts from.
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

Margins printer_margins(const QPrinter& printer) {
    const QPageLayout layout = printer.pageLayout();
    if (!layout.isValid()) return {};
    const QMarginsF m = layout.minimumMargins();
    const double u = unit_mm(layout.units());
    const Margins out{m.left() * u, m.top() * u, m.right() * u, m.bottom() * u};
    // A driver answering nonsense counts as one without margins.
    for (double v : {out.left, out.top, out.right, out.bottom})
        if (!std::isfinite(v) || v < 0.0) return {};
    return out;
}

std::vector<PrintSheet> print_sheets(Document& doc, QPrinter& printer, const SheetSettings& st,
                                     std::vector<PrintSheet> sheets, Renderer* renderer) {
    if (sheets.empty()) throw PrintError(std::string(NO_SHEETS));
    printer.setFullPage(true);
    printer.setPageLayout(print_layout(sheets.front()));
    if (printer.docName().isEmpty()) {
        const auto name = st.fields.find("nazwa");
        printer.setDocName(name != st.fields.end() && !name->second.empty() ? QString::fromStdString(name->second)
                                                                           : QStringLiteral("Vellomar"));
    }

    const FastPdfDeflate fast;  // a printer's spool file is a PDF made by the same writer
    QPainter p;
    if (!p.begin(&printer)) throw PrintError(std::string(CANNOT_BEGIN));
    std::optional<Renderer> own;
    Renderer& r = renderer ? *renderer : own.emplace();
    try {
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            PrintSheet& ps = sheets[i];
            if (i > 0) {
                set_sheet_layout(printer, print_layout(ps));
                printer.newPage();
            }
            const Placement at = place_on_paper(ps, printer_margins(printer));
            const double d = printer.resolution() / 25.4;
            SheetSettings sheet_st = st;
            sheet_st.fields = merged_fields(st.fields, print_fields(ps, at.factor));
            PainterStateGuard saved(p);
            p.resetTransform();
            p.translate(at.x * d, at.y * d);
            p.scale(d * at.factor / PX_MM, d * at.factor / PX_MM);
            paint_page(p, doc, ps.job, sheet_st, &r);
        }
    } catch (...) {
        p.end();
        throw;
    }
    p.end();
    return sheets;
}

}  // namespace vm::sheets
