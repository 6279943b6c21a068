// PDF export and printing from the real window: the plural of "arkusz", the
// question before shrinking a sheet onto a smaller paper, the system print
// dialog replaced by one that prints into a PDF file with the papers and the
// page range a test chooses, the stored printer, and the whole PDF flow
// through the print/PDF dialog and the file browser. Written PDFs are read
// back with pdfinfo and qpdf --check.
#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

#include <cerrno>
#include <optional>

#include "core/services/backup.h"
#include "core/services/errlog.h"
#include "fileio/qt/pdf_export.h"
#include "fileio/sheet_layout.h"
#include "fileio/sheet_layout_print.h"
#include "fileio/sheets/sheet_fixtures.h"
#include "gui/dialogs/file_browser.h"
#include "gui/dialogs/pdf_dialog.h"
#include "gui/mainwindow/window_fixture.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/print_system.h"
#include "support/qt_print.h"

namespace vm::test {
namespace {

using sheets::PaperSize;

// What the replaced system dialog saw.
struct SeenDialog {
    QString title;
    // The page bounds come from the setup handed to the dialog and the range below from the
    // printer itself, so a test can tell which of the two the window filled in.
    int min_page = 0;
    int max_page = 0;
    int from = 0;
    int to = 0;
    QString printer_name;
    QString doc_name;
};

// Fixture for exporting and printing from the window. A test first arms a hook with answer_print
// or papers, then calls the window, then looks at `seen`, `dialogs`, the message boxes in `shown`
// and the PDF on disk.
class SheetOutput : public FileFlowsTest {
protected:
    // The dialog hook captures this fixture, so left in place it would point at a destroyed object
    // in the next test. The hooks go before the base class takes its own part down.
    void TearDown() override {
        print_system::testing::set_dialog({});
        print_system::testing::set_papers({});
        desktop::testing::set_handler({});
        FileFlowsTest::TearDown();
    }
    // The system dialog answered by printing into `file` (none: cancelled),
    // with the page range FROM–TO when given.
    void answer_print(std::optional<fs::path> file, std::optional<std::pair<int, int>> range = std::nullopt) {
        // `file` and `range` are captured by value because the hook runs later, inside
        // print_dialog, when the arguments of answer_print are gone.
        print_system::testing::set_dialog([this, file, range](QPrinter& p, const print_system::DialogSetup& s) {
            // Recorded before anything below changes the printer, so `from` and `to` show the
            // range the window had set and not the one the test is about to choose.
            seen = SeenDialog{s.title, s.min_page, s.max_page, p.fromPage(), p.toPage(), p.printerName(), p.docName()};
            ++dialogs;
            // False stands for a cancelled dialog. `seen` and `dialogs` are updated by then, so a
            // cancelled call can be examined as well.
            if (!file) return false;
            // Qt switches a QPrinter to PDF output when the file name ends in .pdf, so the names
            // given by tests need that suffix.
            p.setOutputFileName(QString::fromStdString(file->string()));
            if (range) {
                p.setPrintRange(QPrinter::PageRange);
                p.setFromTo(range->first, range->second);
            }
            return true;
        });
    }
    // The printer's papers replaced: a physical printer with these sizes.
    static void papers(std::vector<PaperSize> list) {
        // The same list is returned for every printer and stays in force until TearDown, so within
        // a test the cases that need no such list have to come first.
        print_system::testing::set_papers([list](const QPrinter&) { return list; });
    }
    // One rectangle per sheet, each sheet of its own format and title.
    std::vector<sheets::PdfPage> sheets_of(const std::vector<std::string>& formats) {
        // Besides returning the pages this adds their rectangles to the current drawing, so a
        // second call in one test would leave more objects in it.
        std::vector<sheets::PdfPage> pages;
        for (std::size_t i = 0; i < formats.size(); ++i) {
            // Rectangles 100 wide start every 500 units (0, 500, 1000 and so on), so they never
            // touch, and each page holds only the id of its own.
            const int id = add({rect(double(i) * 500.0, 0.0, 100.0, 50.0)})[0];
            sheets::PdfPage pg;
            pg.ids = std::set<std::int64_t>{id};
            pg.fmt = sheets::SheetFormat{formats[i]};
            // Titles count from 1, as the user sees them; the notes about shrunk sheets are
            // checked against "Arkusz 1".
            pg.title = "Arkusz " + std::to_string(i + 1);
            pages.push_back(pg);
        }
        return pages;
    }
    static std::vector<std::string> page_formats(const fs::path& pdf) {
        std::vector<std::string> out;
        for (const PageSize& p : pdf_pages(pdf.string())) {
            // The shorter side goes first so that orientation does not matter: a page of 420 by
            // 297 becomes 297 by 420 and is labelled A3 just like an upright one.
            const double w = std::min(p.w, p.h);
            const double h = std::max(p.w, p.h);
            out.push_back(sheets::fmt_label({w, h}));
        }
        return out;
    }
    static bool qpdf_ok(const fs::path& pdf) {
        // Only the exit code counts. qpdf returns non-zero for warnings as well as for errors, so
        // a PDF that merely draws a warning fails too.
        return run("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").code == 0;
    }
    std::vector<QString> log_messages() const {
        std::vector<QString> out;
        // Other kinds of log entry are skipped and the order is kept, so back() is the latest
        // message and the one before it the note logged just ahead.
        for (const auto& [kind, text] : w->command_log())
            if (kind == "msg") out.push_back(text);
        return out;
    }

    // Empty until the system dialog is first called and never reset afterwards. A test that
    // expects no further call has to zero `dialogs` and check that instead.
    std::optional<SeenDialog> seen;
    int dialogs = 0;
};

// ---- words and questions ---------------------------------------------------

TEST(SheetsWord, FollowsThePolishPluralOfTheCount) {
    // Only 1 itself is singular, so 21 takes "arkuszy". Endings 2 to 4 take "arkusze" (22, 102),
    // except 12 to 14, also above a hundred: 112 takes "arkuszy".
    const std::pair<long long, const char*> cases[] = {
        {1, "arkusz"},   {2, "arkusze"},   {3, "arkusze"},  {4, "arkusze"},  {22, "arkusze"},  {23, "arkusze"},
        {24, "arkusze"}, {102, "arkusze"}, {0, "arkuszy"},  {5, "arkuszy"},  {11, "arkuszy"},  {12, "arkuszy"},
        {13, "arkuszy"}, {14, "arkuszy"},  {21, "arkuszy"}, {25, "arkuszy"}, {112, "arkuszy"}, {111, "arkuszy"},
    };
    for (const auto& [n, word] : cases) EXPECT_EQ(MainWindow::_sheets_word(n), word) << n;
}

// Planned sheets of the given formats and titles on a printer with `papers`.
std::vector<sheets::PrintSheet> to_shrink(const std::vector<std::pair<std::string, std::string>>& sheets,
                                          const std::vector<PaperSize>& papers) {
    // The jobs are built straight from format names, with no drawing behind them, and an empty
    // title is left empty so that the question has to name the sheet in some other way.
    std::vector<sheets::PageJob> jobs;
    for (const auto& [fmt, title] : sheets) {
        sheets::PageJob j;
        j.plan = sheet_plan(fmt, true);
        j.page.title = title;
        jobs.push_back(j);
    }
    return sheets::plan_print(jobs, papers);
}

TEST_F(SheetOutput, TheShrinkQuestionNamesPrinterPaperSheetsAndTheReduction) {
    QPrinter printer(QPrinter::HighResolution);
    // PDF output lets the test run with no printer installed. The question then calls the printer
    // „wybrana”, and the papers come from the list given to to_shrink, not from this object.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto one = to_shrink({{"A3", ""}}, {{210, 297}});
    ASSERT_TRUE(one[0].needs_fit);
    // Closing the box is "Anuluj".
    EXPECT_FALSE(w->_confirm_fit(printer, one));
    ASSERT_EQ(shown.size(), 1u);
    const boxes::Shown& s = shown[0];
    EXPECT_EQ(s.title, "Arkusz większy niż papier");
    EXPECT_EQ(s.text, "Drukarka „wybrana” nie ma papieru A3.\nNajwiększy papier w tej drukarce: A4.");
    // An A3 sheet of 297 by 420 on A4 of 210 by 297 shrinks by 210/297 = 0.707, shown as 71%.
    // Divided by the same factor, a scale of 1:5 becomes 1:7,07. The untitled sheet is named by
    // its format.
    EXPECT_EQ(s.informative,
              "Arkusze: A3.\n\n„Dopasuj do A4” — cały arkusz zmniejszony (do 71%). W tabelce rysunku skala będzie "
              "przeliczona (np. ≈1:7,07) i dopisek „A3→A4” — wymiary w cyfrach są dalej prawdziwe, ale linijką "
              "mierzyć już nie można.\n„Anuluj” — nic nie zostanie wydrukowane (możesz zmienić format arkusza w "
              "podglądzie).");
    // The count together with the two names fixes the set of buttons and leaves their order open.
    EXPECT_EQ(s.buttons.size(), 2);
    EXPECT_TRUE(s.buttons.contains("Dopasuj do A4"));
    EXPECT_TRUE(s.buttons.contains("Anuluj"));
    EXPECT_EQ(s.default_button, "Dopasuj do A4");
    EXPECT_EQ(s.escape_button, "Anuluj");
    // Each answer serves one question. The first call above had none queued, which is how a closed
    // box is played.
    answers = {"Anuluj"};
    EXPECT_FALSE(w->_confirm_fit(printer, one));
    answers = {"Dopasuj do A4"};
    EXPECT_TRUE(w->_confirm_fit(printer, one));

    // Seven sheets of two formats: six named, the rest counted; the formats
    // sorted; the smallest factor (A2 on A4: 50%).
    shown.clear();
    // A2 is 420 by 594, so on A4 the factor is 210/420 = 0.5, against 0.707 for the A3 sheets. The
    // A2 sheet comes second, so neither the first factor nor the first format can pass for the
    // right result.
    const auto seven = to_shrink({{"A3", "Złożenie"},
                                  {"A2", "Detal 1"},
                                  {"A3", ""},
                                  {"A3", "Detal 3"},
                                  {"A3", "Detal 4"},
                                  {"A3", "Detal 5"},
                                  {"A3", "Detal 6"}},
                                 {{210, 297}, {148, 210}});
    EXPECT_FALSE(w->_confirm_fit(printer, seven));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Drukarka „wybrana” nie ma papieru A2, A3.\nNajwiększy papier w tej drukarce: A4.");
    // The example scale and the „A3→A4” note stay as they were for one sheet although the
    // percentage is now 50: they are an illustration in the text and do not follow the worst
    // sheet.
    EXPECT_TRUE(shown[0].informative.startsWith(
        "Arkusze: Złożenie, Detal 1, A3, Detal 3, Detal 4, Detal 5 i 1 więcej.\n\n„Dopasuj do A4” — cały arkusz "
        "zmniejszony (do 50%). W tabelce rysunku skala będzie przeliczona (np. ≈1:7,07) i dopisek „A3→A4”"))
        << shown[0].informative.toStdString();
}

// ---- printing ----------------------------------------------------------------

TEST_F(SheetOutput, APageRangeTwoToThreeOfFiveSheetsPrintsTheSecondAndThird) {
    // Five different formats, so the page sizes read back from the PDF tell which sheets were
    // printed and in what order.
    const auto pages = sheets_of({"A4", "A3", "A2", "A1", "A0"});
    const fs::path out = dir() / "zakres.pdf";
    answer_print(out, std::pair{2, 3});
    w->print_dialog(*w->tab(), sheets::SheetSettings{}, pages);
    ASSERT_TRUE(seen);
    // The title counts the sheets offered, five here, while the message after printing counts
    // those actually sent, two.
    EXPECT_EQ(seen->title, "Drukuj — 5 arkuszy");
    EXPECT_EQ(seen->min_page, 1);
    EXPECT_EQ(seen->max_page, 5);
    EXPECT_EQ(seen->from, 1);  // the range starts as every sheet
    EXPECT_EQ(seen->to, 5);
    // With no "nazwa" field in the settings the job gets the default document name; the next test
    // sets the field.
    EXPECT_EQ(seen->doc_name, "Vellomar");
    EXPECT_TRUE(shown.empty());  // a file takes any format: nothing asked
    EXPECT_EQ(page_formats(out), (std::vector<std::string>{"A3", "A2"}));
    EXPECT_TRUE(qpdf_ok(out));
    EXPECT_TRUE(w->prompt_line().text().startsWith("Wysłano do druku: 2 arkusze → plik PDF"))
        << w->prompt_line().text().toStdString();
    EXPECT_EQ(log_messages().back(), "Wysłano do druku: 2 arkusze → plik PDF");
}

TEST_F(SheetOutput, DisabledSheetsAreNotPrintedAndNoneLeftSaysSo) {
    auto pages = sheets_of({"A4", "A3", "A4"});
    // The disabled sheet is the only A3 one, so its absence shows in the formats read back and not
    // just in the number of pages.
    pages[1].enabled = false;
    sheets::SheetSettings st;
    st.fields["nazwa"] = "Wspornik";
    const fs::path out = dir() / "wlaczone.pdf";
    answer_print(out);
    w->print_dialog(*w->tab(), st, pages);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, "Drukuj — 2 arkusze");
    EXPECT_EQ(seen->doc_name, "Wspornik");
    EXPECT_EQ(page_formats(out), (std::vector<std::string>{"A4", "A4"}));

    for (auto& pg : pages) pg.enabled = false;
    // `seen` still holds the first call, so the counter is what proves that no dialog opened this
    // time.
    dialogs = 0;
    w->print_dialog(*w->tab(), st, pages);
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Drukuj");
    EXPECT_EQ(shown[0].text, "Brak arkuszy do druku — zaznacz przynajmniej jeden arkusz.");
}

TEST_F(SheetOutput, APdfFilePrinterNeverAsksAndAnA4PrinterAsksBeforeShrinkingA3) {
    const auto pages = sheets_of({"A3"});
    // Output to a file: the system's paper list is empty, any format goes.
    const fs::path file = dir() / "plik.pdf";
    answer_print(file);
    w->print_dialog(*w->tab(), sheets::SheetSettings{}, pages);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(page_formats(file), std::vector<std::string>{"A3"});
    EXPECT_TRUE(w->prompt_line().text().startsWith("Wysłano do druku: 1 arkusz → plik PDF"));

    // A printer whose largest paper is A4: refused, nothing printed.
    papers({{210, 297}, {148, 210}});
    const fs::path refused = dir() / "odmowa.pdf";
    // The system dialog itself is accepted and given a file; the refusal comes from the shrink
    // question alone. That is why the missing file below shows that nothing was printed.
    answer_print(refused);
    answers = {"Anuluj"};
    w->print_dialog(*w->tab(), sheets::SheetSettings{}, pages);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Arkusz większy niż papier");
    EXPECT_TRUE(shown[0].informative.contains("(do 71%)"));
    EXPECT_EQ(w->prompt_line().text(), "Druk anulowany.");
    EXPECT_FALSE(fs::exists(refused));

    // Agreed: the sheet on A4, the note in the prompt and the log.
    shown.clear();
    // A path of its own, so that the page read back can only come from the agreed print.
    const fs::path fitted = dir() / "dopasowane.pdf";
    answer_print(fitted);
    answers = {"Dopasuj do A4"};
    w->print_dialog(*w->tab(), sheets::SheetSettings{}, pages);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(page_formats(fitted), std::vector<std::string>{"A4"});
    EXPECT_TRUE(qpdf_ok(fitted));
    const QString p = w->prompt_line().text();
    // The prompt has one line, so the count and the note share it, joined by a dot. The log gets
    // the note as an entry of its own, followed by the count.
    EXPECT_TRUE(p.startsWith("Wysłano do druku: 1 arkusz → plik PDF  ·  Arkusz 1: ")) << p.toStdString();
    const auto msgs = log_messages();
    ASSERT_GE(msgs.size(), 2u);
    EXPECT_TRUE(msgs[msgs.size() - 2].startsWith("Druk — Arkusz 1: ")) << msgs[msgs.size() - 2].toStdString();
    EXPECT_EQ(msgs.back(), "Wysłano do druku: 1 arkusz → plik PDF");
}

TEST_F(SheetOutput, AStoredPrinterThatIsNoLongerInstalledIsNotPreselected) {
    w->settings().setValue("print/printer", "Drukarka, której już nie ma");
    // Cancelling is enough here, as the printer's name is recorded before the hook returns.
    answer_print(std::nullopt);
    w->print_dialog(*w->tab(), sheets::SheetSettings{}, sheets_of({"A4"}));
    ASSERT_TRUE(seen);
    // Only the stale name is ruled out, since which printer is chosen instead depends on the
    // machine running the test.
    EXPECT_NE(seen->printer_name, "Drukarka, której już nie ma");
    // Cancelled: nothing printed, the stored name kept.
    EXPECT_EQ(w->settings().value("print/printer").toString(), "Drukarka, której już nie ma");
    EXPECT_FALSE(w->prompt_line().text().startsWith("Wysłano"));
}

TEST_F(SheetOutput, APrinterThatCannotStartIsReportedAsAPrintingFailure) {
    // A file in a folder that does not exist: the printer cannot begin.
    answer_print(dir() / "brak" / "folderu" / "x.pdf");
    const QString before = w->prompt_line().text();
    w->print_dialog(*w->tab(), sheets::SheetSettings{}, sheets_of({"A4"}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Błąd druku");
    EXPECT_TRUE(shown[0].text.startsWith("Nie udało się wydrukować:\n")) << shown[0].text.toStdString();
    EXPECT_EQ(w->prompt_line().text(), before);
}

// ---- the whole flow ------------------------------------------------------------

TEST_F(SheetOutput, AnEmptyOrUnderlayOnlyDrawingSaysSoWithoutTheDialog) {
    // No answer is armed for the print/PDF dialog, because the check for an empty drawing comes
    // before it in both modes.
    for (const auto mode : {dialogs::PdfMode::Pdf, dialogs::PdfMode::Print}) {
        shown.clear();
        w->export_pdf_dialog(mode);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, mode == dialogs::PdfMode::Print ? "Drukuj" : "Eksport PDF");
        EXPECT_EQ(shown[0].text, "Rysunek jest pusty.");
    }
    // An underlay alone does not count as something to put on a sheet, so the drawing is still
    // reported as empty.
    Underlay u;
    u.path = (dir() / "skan.png").string();
    u.width = 100;
    w->doc().underlays.push_back(u);
    shown.clear();
    w->export_pdf_dialog(dialogs::PdfMode::Pdf);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Rysunek jest pusty.");
}

// The print/PDF dialog closed with `result` once shown, "open after saving"
// ticked as asked; the browser then answered with `name` in `folder` (none:
// cancelled), its proposal kept in `proposed`.
struct Proposal {
    QString title;
    QString name;
    QString dir;
    QStringList exts;
};

// Has to be called before export_pdf_dialog, which does not return until the dialog is closed.
// done() takes any result code, so the same helper plays accepting, cancelling and the switch to
// printing.
void close_pdf_dialog(int result, bool open_after) {
    when_shown<dialogs::PdfDialog>([result, open_after](dialogs::PdfDialog& d) {
        d.ch_open()->setChecked(open_after);
        d.done(result);
    });
}

// `proposed` is captured by reference and filled while the browser is open, so it must outlive the
// export call. It is filled on cancelling too, which lets a test read the proposal without writing
// a file.
void answer_browser(std::optional<Proposal>& proposed, std::optional<fs::path> chosen) {
    when_shown<dialogs::FileBrowserDialog>([&proposed, chosen](dialogs::FileBrowserDialog& d) {
        proposed = Proposal{d.windowTitle(), d.findChild<QLineEdit*>("name_field")->text(),
                            d.cur_dir().value_or(QString()), d.exts()};
        if (!chosen) return d.reject();
        // The name is typed before the folder is changed, so this relies on navigate leaving the
        // field alone. The click on the main button then takes the path a user would, including
        // the completion of the name.
        d.findChild<QLineEdit*>("name_field")->setText(QString::fromStdString(chosen->filename().string()));
        d.navigate(QString::fromStdString(chosen->parent_path().string()));
        d.findChild<QPushButton*>("btn_primary")->click();
    });
}

TEST_F(SheetOutput, PdfFromTheDialogProposesTheSourceNameWritesAndSaysWhat) {
    w->open_file(plate_copy());
    w->finish_reads();
    std::vector<QUrl> opened;
    // Records the address instead of starting a viewer; true tells the caller that it was opened.
    desktop::testing::set_handler([&opened](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    // One sheet: the file name typed without its extension.
    std::optional<Proposal> proposed;
    // Both answers are armed before the export, which shows the two dialogs one after the other
    // inside a single call.
    close_pdf_dialog(QDialog::Accepted, true);
    answer_browser(proposed, dir() / "rysunek_plyty");
    w->export_pdf_dialog(dialogs::PdfMode::Pdf);
    ASSERT_TRUE(proposed);
    EXPECT_EQ(proposed->title, "Zapisz PDF");
    EXPECT_EQ(proposed->name, "plate");
    EXPECT_EQ(proposed->dir, QString::fromStdString(dir().string()));
    EXPECT_EQ(proposed->exts, QStringList{".pdf"});
    const fs::path out = dir() / "rysunek_plyty.pdf";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_TRUE(qpdf_ok(out));
    // The expected format and scale come from the same planner with default settings, so they need
    // not be written out here. Exactly one plan is required because only a single sheet is
    // described by format and scale; several are described by their count.
    const auto plans = sheets::plan_pages(w->doc(), sheets::SheetSettings{});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(page_formats(out), std::vector<std::string>{plans[0].plan.fmt});
    EXPECT_EQ(w->prompt_line().text(), "PDF zapisany: " + QString::fromStdString(out.string()) + "  (" +
                                           qs(plans[0].plan.fmt) + ", skala " +
                                           qs(sheets::scale_label(plans[0].plan.scale)) + ")");
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(out.string()))});

    // Two sheets (the assembly and one detail layer): the count and its word.
    auto detail = rect(400, 0, 80, 40);
    // The layer name is what makes this rectangle a detail with a sheet of its own, so it is set,
    // and the layer created, before the object is added.
    detail->layer = "D01 Blacha 80x40 - 1szt";
    w->doc().ensure_layer(detail->layer);
    add({detail});
    opened.clear();
    close_pdf_dialog(QDialog::Accepted, false);
    answer_browser(proposed, dir() / "dwa.pdf");
    w->export_pdf_dialog(dialogs::PdfMode::Pdf);
    EXPECT_EQ(w->prompt_line().text(),
              "PDF zapisany: " + QString::fromStdString((dir() / "dwa.pdf").string()) + "  (2 arkusze)");
    EXPECT_EQ(pdf_pages((dir() / "dwa.pdf").string()).size(), 2u);
    EXPECT_TRUE(opened.empty());

    // The browser cancelled, the dialog cancelled: nothing written.
    const QString before = w->prompt_line().text();
    close_pdf_dialog(QDialog::Accepted, false);
    answer_browser(proposed, std::nullopt);
    w->export_pdf_dialog(dialogs::PdfMode::Pdf);
    // No browser answer is armed for this run, as a rejected dialog ends the export before a file
    // name is asked for.
    close_pdf_dialog(QDialog::Rejected, false);
    w->export_pdf_dialog(dialogs::PdfMode::Pdf);
    EXPECT_EQ(w->prompt_line().text(), before);
    // Covers the whole test: neither the two successful exports nor the two cancelled ones may
    // raise a message box.
    EXPECT_TRUE(shown.empty());
}

// The proposal follows the tab's own file: the one it saves to, else the one
// it was read from; a drawing with neither is "rysunek".
TEST_F(SheetOutput, ThePdfNameFollowsTheFileTheTabSavesTo) {
    // One object is needed to get past the check for an empty drawing; otherwise no dialog would
    // appear and no name would be proposed.
    add({rect(0, 0, 100, 50)});
    struct Case {
        const char* what;
        std::optional<fs::path> read_from;
        std::optional<fs::path> saved_to;
        QString name;
        fs::path folder;
    };
    // An empty folder means that the proposed folder is not checked. In the last case both paths
    // are set and the saved one wins: "kopia" in sub, not "plan".
    const Case cases[] = {
        {"a new drawing", std::nullopt, std::nullopt, "rysunek", {}},
        {"read from plan.dxf", dir() / "plan.dxf", std::nullopt, "plan", dir()},
        {"a new drawing saved as detal.dxf", std::nullopt, dir() / "sub" / "detal.dxf", "detal", dir() / "sub"},
        {"plan.dxf saved as kopia.dxf", dir() / "plan.dxf", dir() / "sub" / "kopia.dxf", "kopia", dir() / "sub"},
    };
    // Only the folder is created. The DXF files in the cases are never written, as the proposal is
    // made from the paths alone.
    fs::create_directories(dir() / "sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both paths are assigned in every round, so nothing carries over from the case before.
        w->doc().file_path = c.read_from ? std::optional<std::string>(c.read_from->string()) : std::nullopt;
        w->tab()->save_path = c.saved_to;
        std::optional<Proposal> proposed;
        close_pdf_dialog(QDialog::Accepted, false);
        // The browser is cancelled after its proposal is taken, so no PDF is written between the
        // cases.
        answer_browser(proposed, std::nullopt);
        w->export_pdf_dialog(dialogs::PdfMode::Pdf);
        ASSERT_TRUE(proposed);
        EXPECT_EQ(proposed->name, c.name);
        if (!c.folder.empty()) {
            EXPECT_EQ(proposed->dir, QString::fromStdString(c.folder.string()));
        }
    }
}

TEST_F(SheetOutput, AFailedPdfIsLoggedAndBoxedWithoutAPromptChange) {
    add({rect(0, 0, 100, 50)});
    const QString before = w->prompt_line().text();
    std::optional<Proposal> proposed;
    close_pdf_dialog(QDialog::Accepted, false);
    answer_browser(proposed, dir() / "x.pdf");
    // Only the write step fails, with the error for a full disk; 0 lets every other step go on, so
    // the failure comes in the middle of saving.
    backup::testing::set_fault_hook(
        [](backup::testing::Step s, std::uint64_t) { return s == backup::testing::Step::Write ? ENOSPC : 0; });
    w->export_pdf_dialog(dialogs::PdfMode::Pdf);
    // Cleared before the first ASSERT, which may leave the test early; the TearDown above does not
    // reset this hook.
    backup::testing::set_fault_hook({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Błąd PDF");
    EXPECT_TRUE(shown[0].text.startsWith("Nie udało się zapisać PDF:\n")) << shown[0].text.toStdString();
    EXPECT_EQ(w->prompt_line().text(), before);
    EXPECT_NE(errlog::tail(100000).find("Błąd PDF"), std::string::npos);
}

TEST_F(SheetOutput, ThePrintResultOfTheDialogLeadsToTheSystemDialogOverItsSheets) {
    add({rect(0, 0, 100, 50)});
    const fs::path out = dir() / "druk.pdf";
    answer_print(out);
    // Printing needs no file name from the user, so no browser answer is armed: the result code
    // leads straight to the system dialog replaced above.
    close_pdf_dialog(dialogs::RESULT_PRINT, false);
    w->export_pdf_dialog(dialogs::PdfMode::Print);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, "Drukuj — 1 arkusz");
    // The sheets are planned from the drawing here, not passed in by the test as in the printing
    // tests above, and one rectangle gives one page.
    EXPECT_EQ(pdf_pages(out.string()).size(), 1u);
    EXPECT_TRUE(w->prompt_line().text().startsWith("Wysłano do druku: 1 arkusz → plik PDF"));
}

}  // namespace
}  // namespace vm::test
