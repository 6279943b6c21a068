#include "fileio/qt/pdf_export.h"

#include <optional>

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "core/model/document.h"
#include "core/services/backup.h"
#include "core/services/path_utf8.h"
#include "fileio/qt/pdf_deflate.h"
#include "fileio/qt/sheet_page.h"
#include "fileio/sheet_layout.h"

namespace vm::sheets {

namespace {

// The PDF is made in memory and handed whole to the program's safe-save
// routine, which puts it in the target's place only once it is complete on
// the disk. A folder that refuses new files is an error even when the
// target in it is writable: writing the target in place would lose the old
// file to any later failure. The safe save's reason is passed on when the
// system told what happened (a missing folder, a full disk, a read-only
// file); a file held by a viewer, or one that could not be made or
// replaced for no reason given, gets pdf_write_message.
void commit(const std::string& path, const QByteArray& bytes) {
    try {
        backup::safe_write(path_utf8::fs_path(path),
                           std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const backup::SaveError& e) {
        const bool unexplained = e.kind() == backup::SaveFailure::Create || e.kind() == backup::SaveFailure::Replace;
        if (e.held_elsewhere() || (unexplained && !e.explained())) throw PdfWriteError(pdf_write_message(path));
        throw PdfWriteError(e.what());
    }
}

}  // namespace

std::string pdf_write_message(const std::string& path) {
    return "Nie można zapisać pliku PDF: " + path +
           " (plik może być otwarty w innym programie albo folder nie pozwala na zapis).";
}

QPageLayout pdf_page_layout(const SheetPlan& plan) {
    const QPageSize size(QSizeF(plan.width, plan.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0.0, 0.0, 0.0, 0.0), QPageLayout::Millimeter);
}

std::vector<SheetPlan> export_pdf_pages(Document& doc, const std::string& path, const SheetSettings& st,
                                        const std::vector<PdfPage>& pages, Renderer* renderer) {
    std::vector<PageJob> jobs;
    for (PageJob& job : plan_pages(doc, st, pages))
        if (job.page.enabled) jobs.push_back(std::move(job));
    if (jobs.empty()) throw PdfWriteError(std::string(NO_SHEETS_MESSAGE));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::vector<SheetPlan> plans;
    {
        const FastPdfDeflate fast;  // the pages are deflated as they end, inside this block
        QPdfWriter writer(&buffer);
        writer.setResolution(DPI);
        writer.setPageLayout(pdf_page_layout(jobs.front().plan));
        const auto name = st.fields.find("nazwa");
        writer.setTitle(name != st.fields.end() && !name->second.empty() ? QString::fromStdString(name->second)
                                                                       : QFileInfo(QString::fromStdString(path)).fileName());
        writer.setCreator(QString::fromUtf8(PDF_CREATOR.data(), static_cast<qsizetype>(PDF_CREATOR.size())));

        QPainter p;
        if (!p.begin(&writer)) throw PdfWriteError(pdf_write_message(path));
        std::optional<Renderer> own;
        Renderer& r = renderer ? *renderer : own.emplace();
        try {
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                if (i > 0) {
                    writer.setPageLayout(pdf_page_layout(jobs[i].plan));
                    if (!writer.newPage()) throw PdfWriteError(pdf_write_message(path));
                }
                paint_page(p, doc, jobs[i], st, &r);
                plans.push_back(jobs[i].plan);
            }
        } catch (...) {
            p.end();
            throw;
        }
        if (!p.end()) throw PdfWriteError(pdf_write_message(path));
    }
    buffer.close();
    commit(path, buffer.data());
    return plans;
}

SheetPlan export_pdf(Document& doc, const std::string& path, const SheetSettings& st, Renderer* renderer) {
    return export_pdf_pages(doc, path, st, {}, renderer).front();
}

}  // namespace vm::sheets
