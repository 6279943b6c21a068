// Sheet output from the window: "Podgląd wydruku / PDF…" and "Drukuj…" open
// the print/PDF dialog; an accepted dialog asks for a PDF file and writes it,
// its print result leads to the system print dialog, the papers of the
// chosen printer, the question before shrinking a sheet the printer has no
// paper for, and the printout. Planning, painting, writing and printing are
// the sheet output services (fileio/qt/); this file decides the order, the
// questions and the messages: every step after a dialog or a question acts
// on the tab the flow began on, whatever tab is in front by then, and on
// none when that tab has been closed meanwhile. The system print dialog and
// the printer's papers are reached through gui/widgets/print_system.h, which
// tests and the window driver replace.
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/model/sheets.h"
#include "core/services/errlog.h"
#include "fileio/qt/pdf_export.h"
#include "fileio/qt/print_sheets.h"
#include "fileio/sheet_layout.h"
#include "fileio/sheet_layout_print.h"
#include "fileio/writers/empty_drawing.h"
#include "gui/canvas/canvas.h"
#include "gui/dialogs/file_dialogs.h"
#include "gui/dialogs/pdf_dialog.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/print_system.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

QString count_text(long long n) { return qstr(num::int_text(n)); }

constexpr std::string_view PRINTER_KEY = "print/printer";
constexpr std::string_view NO_SHEETS_TO_PRINT = "Brak arkuszy do druku — zaznacz przynajmniej jeden arkusz.";
// How many sheet names the shrink question lists before "i N więcej".
constexpr std::size_t FIT_NAMES = 6;

// A sheet's name in messages: its page title, else its format.
QString sheet_name(const sheets::PrintSheet& ps) {
    return qstr(ps.job.page.title.empty() ? ps.sheet_label() : ps.job.page.title);
}

}  // namespace

QString MainWindow::_sheets_word(long long n) {
    if (n == 1) return "arkusz";
    const long long m10 = n % 10;
    const long long m100 = n % 100;
    if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return "arkusze";
    return "arkuszy";
}

std::vector<sheets::PaperSize> MainWindow::printer_papers(const QPrinter& printer) {
    return print_system::papers(printer);
}

void MainWindow::export_pdf_dialog(dialogs::PdfMode mode) {
    if (!tab_) return;
    const QPointer<DocTab> t = tab_;
    const bool printing = mode == dialogs::PdfMode::Print;
    Document& d = t->doc();
    // 1. Nothing visible to put on a sheet (an underlay alone is no drawing).
    if (!d.bounds()) {
        boxes::information(this, printing ? "Drukuj" : "Eksport PDF", QString::fromUtf8(writers::EMPTY_MESSAGE.data()));
        return;
    }
    // 2. The dialog.
    dialogs::PdfDialog dlg(d, this, mode);
    const int result = dlg.exec();
    if (tab_index(t) < 0) return;
    // 3. Printing.
    if (result == dialogs::RESULT_PRINT) {
        dlg.remember();
        print_dialog(*t, dlg.sheet_settings(), dlg.pages());
        return;
    }
    // 4. Cancelled: the dialog kept its per-sheet choices in the drawing.
    if (result != QDialog::Accepted) return;
    // 5. A PDF.
    dlg.remember();
    const sheets::SheetSettings st = dlg.sheet_settings();
    // 6. The proposal follows the tab's own file: the one it saves to, else
    //    the one it was read from.
    std::filesystem::path start = "rysunek.pdf";
    if (const auto p = t->path()) start = std::filesystem::path(*p).replace_extension(".pdf");
    // 7. The file.
    dialogs::SaveFileArgs a;
    a.start = QString::fromStdString(start.string());
    a.title = "Zapisz PDF";
    a.ext = ".pdf";
    a.filter_name = "Dokumenty PDF";
    a.recent = recent_.get();
    a.loader = thumbs_;
    if (const auto lib = library_dir()) a.library_dir = QString::fromStdString(lib->string());
    a.ok_text = "Zapisz PDF";
    std::optional<QString> chosen = dialogs::save_file_dialog(this, a);
    if (!chosen || tab_index(t) < 0) return;
    // 8. The extension.
    QString path = *chosen;
    if (!path.endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
    // 9. Writing.
    std::vector<sheets::SheetPlan> plans;
    try {
        plans = sheets::export_pdf_pages(d, path.toStdString(), st, dlg.pages(), &t->canvas()->renderer);
    } catch (const std::exception& e) {
        // 10. Painting may fail for any reason; the user hears of it, the log keeps how.
        errlog::log_exception("Błąd PDF");
        boxes::critical(this, "Błąd PDF", "Nie udało się zapisać PDF:\n" + QString::fromUtf8(e.what()));
        return;
    }
    const auto n = static_cast<long long>(plans.size());
    const QString said = n == 1 ? qstr(plans[0].fmt) + ", skala " + qstr(sheets::scale_label(plans[0].scale))
                                : count_text(n) + " " + _sheets_word(n);
    // 11. The result.
    show_prompt("PDF zapisany: " + path + "  (" + said + ")");
    // 12. The file shown at once when asked for. The box is ticked by
    //    default, so a desktop without a PDF viewer is common: the user hears
    //    that the file is there all the same.
    if (dlg.ch_open() && dlg.ch_open()->isChecked() && !desktop::open_url(QUrl::fromLocalFile(path)))
        show_prompt("Zapisano PDF: " + path + ", ale nie udało się go otworzyć.");
}

void MainWindow::print_dialog(DocTab& tab, const sheets::SheetSettings& st, const std::vector<sheets::PdfPage>& pages) {
    const QPointer<DocTab> t = &tab;
    // 1. The enabled sheets that have something to draw.
    std::vector<sheets::PageJob> jobs;
    for (sheets::PageJob& j : sheets::plan_pages(t->doc(), st, pages))
        if (j.page.enabled) jobs.push_back(std::move(j));
    if (jobs.empty()) {
        boxes::information(this, "Drukuj", qstr(NO_SHEETS_TO_PRINT));
        return;
    }
    // 2. The printer chosen last time, while it is still installed.
    QPrinter printer(QPrinter::HighResolution);
    const QString stored = settings_->value(qstr(PRINTER_KEY)).toString();
    if (!stored.isEmpty() && QPrinterInfo::availablePrinterNames().contains(stored)) printer.setPrinterName(stored);
    // 3. The job's name.
    const auto nazwa = st.fields.find("nazwa");
    printer.setDocName(nazwa != st.fields.end() && !nazwa->second.empty() ? qstr(nazwa->second) : "Vellomar");
    // 4. and 5. The system dialog over every sheet.
    const int n = static_cast<int>(jobs.size());
    printer.setFromTo(1, n);
    print_system::DialogSetup setup;
    setup.title = "Drukuj — " + count_text(n) + " " + _sheets_word(n);
    setup.min_page = 1;
    setup.max_page = n;
    if (!print_system::exec_dialog(printer, setup, this) || tab_index(t) < 0) return;
    // 6. Remembered for next time.
    if (!printer.printerName().isEmpty()) settings_->setValue(qstr(PRINTER_KEY), printer.printerName());
    // 7. The range chosen, counting sheets from 1; a last page of 0 runs to the end.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int first = std::min(printer.fromPage(), n + 1) - 1;
        const int last = printer.toPage() > 0 ? std::clamp(printer.toPage(), first, n) : n;
        jobs = std::vector<sheets::PageJob>(jobs.begin() + first, jobs.begin() + last);
    }
    // 8. Printing.
    print_to(*t, printer, st, jobs);
}

void MainWindow::print_to(DocTab& tab, QPrinter& printer, const sheets::SheetSettings& st,
                          const std::vector<sheets::PageJob>& jobs) {
    const QPointer<DocTab> t = &tab;
    // 1. and 2. The papers of each sheet; the ones the printer lacks are shrunk
    //    onto its largest paper, and only with consent.
    std::vector<sheets::PrintSheet> planned = sheets::plan_print(jobs, printer_papers(printer));
    std::vector<sheets::PrintSheet> fit;
    for (const sheets::PrintSheet& ps : planned)
        if (ps.needs_fit) fit.push_back(ps);
    // 3.
    if (!fit.empty() && !_confirm_fit(printer, fit)) {
        show_prompt("Druk anulowany.");
        return;
    }
    if (tab_index(t) < 0) return;
    // 4.
    std::vector<sheets::PrintSheet> printed;
    try {
        printed = sheets::print_sheets(t->doc(), printer, st, std::move(planned), &t->canvas()->renderer);
    } catch (const std::exception& e) {
        // Painting may fail for any reason; the user hears of it, the log keeps how.
        errlog::log_exception("Błąd druku");
        boxes::critical(this, "Błąd druku", "Nie udało się wydrukować:\n" + QString::fromUtf8(e.what()));
        return;
    }
    // 5. and 6.
    QString target = printer.printerName();
    if (target.isEmpty()) target = printer.outputFileName().isEmpty() ? "drukarka" : "plik PDF";
    const auto count = static_cast<long long>(printed.size());
    const QString msg = "Wysłano do druku: " + count_text(count) + " " + _sheets_word(count) + " → " + target;
    // 7. The reductions and shifts printing made, each in the log before the message.
    QStringList notes;
    for (const sheets::PrintSheet& ps : printed)
        if (!ps.note.empty()) notes << sheet_name(ps) + ": " + qstr(ps.note);
    for (const QString& note : notes) log("msg", "Druk — " + note);
    log("msg", msg);
    // 8.
    show_prompt(notes.isEmpty() ? msg : msg + "  ·  " + notes.join("  ·  "));
}

bool MainWindow::_confirm_fit(const QPrinter& printer, const std::vector<sheets::PrintSheet>& fit) {
    if (fit.empty()) return true;
    const QString paper = qstr(fit.front().paper_label());
    std::set<std::string> labels;
    for (const sheets::PrintSheet& ps : fit) labels.insert(ps.sheet_label());
    QStringList formats;
    for (const std::string& l : labels) formats << qstr(l);
    QStringList names;
    for (std::size_t i = 0; i < fit.size() && i < FIT_NAMES; ++i) names << sheet_name(fit[i]);
    QString listed = names.join(", ");
    if (fit.size() > FIT_NAMES)
        listed += " i " + count_text(static_cast<long long>(fit.size() - FIT_NAMES)) + " więcej";
    double smallest = fit.front().factor;
    for (const sheets::PrintSheet& ps : fit) smallest = std::min(smallest, ps.factor);
    const QString pct = count_text(std::llround(smallest * 100.0));
    const QString name = printer.printerName().isEmpty() ? QString("wybrana") : printer.printerName();

    QMessageBox box(QMessageBox::Question, "Arkusz większy niż papier",
                    "Drukarka „" + name + "” nie ma papieru " + formats.join(", ") + ".\n" +
                        "Największy papier w tej drukarce: " + paper + ".",
                    QMessageBox::NoButton, this);
    box.setInformativeText("Arkusze: " + listed + ".\n\n„Dopasuj do " + paper + "” — cały arkusz zmniejszony (do " +
                           pct + "%). W tabelce rysunku skala będzie przeliczona (np. ≈1:7,07) i dopisek „" +
                           qstr(fit.front().sheet_label()) + "→" + paper +
                           "” — wymiary w cyfrach są dalej prawdziwe, ale linijką mierzyć już nie można.\n" +
                           "„Anuluj” — nic nie zostanie wydrukowane (możesz zmienić format arkusza w podglądzie).");
    QPushButton* shrink = box.addButton("Dopasuj do " + paper, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton("Anuluj", QMessageBox::RejectRole);
    box.setDefaultButton(shrink);
    box.setEscapeButton(cancel);
    return boxes::exec(box) == shrink;
}

}  // namespace vm
