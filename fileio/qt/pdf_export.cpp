#include "fileio/qt/pdf_export.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "core/document.h"
#include "fileio/qt/sheet_page.h"
#include "fileio/sheet_layout.h"

namespace vm::sheets {

namespace {

std::filesystem::path fs_path(const QString& s) { return std::filesystem::path(s.toStdU16String()); }

// The file being written: a temporary file beside the target ("~", the
// target's name, a dot, the process id and ".tmp"), moved over the target by
// commit(). The target itself is never opened: a folder that refuses new
// files is an error even when the target in it is writable, since writing
// the target in place would lose the old file to any later failure. Until
// committed, the destructor removes the temporary file, so a failure leaves
// the target untouched.
class PdfTarget {
public:
    explicit PdfTarget(const std::string& path) : path_(path), target_(QString::fromStdString(path)) {
        const QFileInfo info(target_);
        temp_ = info.absolutePath() + QStringLiteral("/~") + info.fileName() + QStringLiteral(".") +
                QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".tmp");
        file_.setFileName(temp_);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw PdfWriteError(pdf_write_message(path_));
    }
    ~PdfTarget() {
        if (committed_) return;
        file_.close();
        QFile::remove(temp_);
    }
    PdfTarget(const PdfTarget&) = delete;
    PdfTarget& operator=(const PdfTarget&) = delete;

    QFile& file() { return file_; }

    // Flushes and closes the file and puts it in the target's place.
    void commit() {
        const bool written = file_.flush() && file_.error() == QFileDevice::NoError;
        file_.close();
        if (!written || file_.error() != QFileDevice::NoError) throw PdfWriteError(pdf_write_message(path_));
        // rename replaces an existing target in one step (on Windows through
        // a replacing move); a target held open by a viewer refuses it.
        std::error_code ec;
        std::filesystem::rename(fs_path(temp_), fs_path(target_), ec);
        if (ec) throw PdfWriteError(pdf_write_message(path_));
        committed_ = true;
    }

private:
    std::string path_;
    QString target_;
    QString temp_;
    QFile file_;
    bool committed_ = false;
};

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

    PdfTarget target(path);
    std::vector<SheetPlan> plans;
    {
        QPdfWriter writer(&target.file());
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
    target.commit();
    return plans;
}

SheetPlan export_pdf(Document& doc, const std::string& path, const SheetSettings& st, Renderer* renderer) {
    return export_pdf_pages(doc, path, st, {}, renderer).front();
}

}  // namespace vm::sheets
