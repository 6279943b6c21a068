// PDF writing and page painting, checked from outside with poppler-utils:
// page sizes and count (pdfinfo), the positions of the title block, parts
// list, notes and balloons (pdftotext -bbox) and the painted page
// (pdftoppm), plus the safe replacement of an existing file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include "core/model/dimension.h"
#include "fileio/qt/pdf_export.h"
#include "fileio/qt/sheet_page.h"
#include "fileio/qt/sheet_paint.h"
#include "fileio/sheets/sheet_fixtures.h"
#include "support/files.h"
#include "support/pixels.h"

using namespace vm;
using namespace vm::sheets;
using vm::test::Word;
using vm::test::find_words;
namespace fs = std::filesystem;

namespace {

constexpr double TOL = 0.3;  // mm
// Qt's PDF writer gives the page box in whole points: half a point off at most.
constexpr double PAGE_TOL = 0.5 * 25.4 / 72.0 + 1e-6;

std::string read_file(const std::string& path) { return vm::test::read_all(path); }
using vm::test::write_file;

// A copy: the match lives in a vector of this function's own.
Word the_word(const std::vector<Word>& words, const std::string& text) {
    static const Word none{"", -1e9, -1e9, -1e9, -1e9};
    const auto found = find_words(words, text);
    EXPECT_EQ(found.size(), 1u) << text;
    return found.empty() ? none : found.front();
}

// Whether the temporary files of PDF writing are gone from a folder.
bool no_temp_files(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("~", 0) == 0) return false;
    return true;
}

}  // namespace

TEST(PdfExport, TwoSheetJobGivesA4PortraitThenA2Landscape) {
    const auto doc = test::rect_doc(100, 50);
    PdfPage a4;
    a4.fmt = SheetFormat{"A4"};
    a4.orientation = Orientation::Portrait;
    PdfPage a2;
    a2.fmt = SheetFormat{"A2"};
    a2.orientation = Orientation::Landscape;
    // A folder of its own: other tests write PDFs next door at the same time.
    const std::string dir = test::out_path("two");
    fs::create_directories(dir);
    const std::string out = dir + "/two.pdf";
    const auto plans = export_pdf_pages(*doc, out, SheetSettings{}, {a4, a2});
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].fmt, "A4");
    EXPECT_EQ(plans[1].fmt, "A2");
    const auto pages = test::pdf_pages(out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].w, 210.0, PAGE_TOL);
    EXPECT_NEAR(pages[0].h, 297.0, PAGE_TOL);
    EXPECT_NEAR(pages[1].w, 594.0, PAGE_TOL);
    EXPECT_NEAR(pages[1].h, 420.0, PAGE_TOL);
    EXPECT_TRUE(no_temp_files(dir));
    // The file's structure holds up under an independent reader.
    const test::Ran check = test::run("qpdf --check '" + out + "' 2>&1");
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;
}

TEST(PdfExport, DisabledAndEmptyPagesAreNotWritten) {
    const auto doc = test::rect_doc(100, 50);
    PdfPage off;
    off.enabled = false;
    PdfPage nothing;
    nothing.ids = std::set<std::int64_t>{};
    PdfPage a3;
    a3.fmt = SheetFormat{"A3"};
    const std::string out = test::out_path("one.pdf");
    const auto plans = export_pdf_pages(*doc, out, SheetSettings{}, {off, nothing, a3});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].fmt, "A3");
    EXPECT_EQ(test::pdf_pages(out).size(), 1u);
    // The one-page form of the whole drawing.
    const SheetPlan p = export_pdf(*doc, out, SheetSettings{});
    EXPECT_EQ(p.fmt, "A4");
    EXPECT_EQ(p.width, 297.0);
    ASSERT_EQ(test::pdf_pages(out).size(), 1u);
    EXPECT_NEAR(test::pdf_pages(out)[0].w, 297.0, PAGE_TOL);
}

TEST(PdfExport, EmptyJobRaisesAndWritesNothing) {
    const std::string want = std::string(NO_SHEETS_MESSAGE);
    const std::string out = test::out_path("empty.pdf");
    Document empty;
    EXPECT_EQ(test::error_text<PdfWriteError>([&] { export_pdf_pages(empty, out, SheetSettings{}); }), want);
    EXPECT_FALSE(fs::exists(out));

    const auto doc = test::rect_doc(10, 10);
    PdfPage off;
    off.enabled = false;
    EXPECT_EQ(test::error_text<PdfWriteError>([&] { export_pdf_pages(*doc, out, SheetSettings{}, {off, off}); }), want);
    EXPECT_FALSE(fs::exists(out));

    // An existing file stays as it was.
    write_file(out, "OLD");
    EXPECT_EQ(test::error_text<PdfWriteError>([&] { export_pdf(empty, out, SheetSettings{}); }), want);
    EXPECT_EQ(read_file(out), "OLD");
}

TEST(PdfExport, TitleAndCreator) {
    const auto doc = test::rect_doc(100, 50);
    const std::string dir = test::out_path("title");
    fs::create_directories(dir);
    const std::string out = dir + "/rysunek.pdf";
    SheetSettings st;
    st.fields["nazwa"] = "";
    export_pdf(*doc, out, st);
    std::string info = test::pdf_info(out);
    EXPECT_NE(info.find("Title:           rysunek.pdf"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Vellomar — Halvern"), std::string::npos) << info;

    // The page's name wins in the title block; the file's title is the common one.
    st.fields["nazwa"] = "Zespół";
    PdfPage pg;
    pg.fields["nazwa"] = "Wspornik";
    export_pdf_pages(*doc, out, st, {pg});
    info = test::pdf_info(out);
    EXPECT_NE(info.find("Title:           Zespół"), std::string::npos) << info;
    const auto words = test::pdf_words(out);
    EXPECT_EQ(find_words(words, "Wspornik").size(), 1u);
    EXPECT_TRUE(find_words(words, "Zespół").empty());
}

TEST(PdfExport, TitleBlockTextPositions) {
    struct Case {
        std::string fmt;
        bool landscape;
    } cases[] = {{"A4", false}, {"A3", true}};
    const auto doc = test::rect_doc(100, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        SheetSettings st;
        st.fmt = SheetFormat{c.fmt};
        st.orientation = c.landscape ? Orientation::Landscape : Orientation::Portrait;
        st.fields = {{"firma", "Halvern"}, {"autor", "Kowalski"}, {"nazwa", "Wspornik"}, {"material", "S235"},
                     {"nr", "R-17"}, {"ilosc", "12"}, {"data", "05.03.2025"}};
        const std::string out = test::out_path(c.fmt + ".pdf");
        const SheetPlan plan = export_pdf(*doc, out, st);
        const auto words = test::pdf_words(out);
        const Pt o = title_block_origin(plan.width, plan.height);
        EXPECT_EQ(o.x, c.landscape ? 230.0 : 20.0);

        const std::map<std::string, std::string> captions = {
            {"firma", "Firma"}, {"data", "Data"}, {"autor", "Rysował"}, {"nazwa", "Nazwa"}, {"_skala", "Skala"},
            {"_format", "Format"}, {"material", "Materiał"}, {"ilosc", "Ilość"}};
        const std::map<std::string, std::string> values = {
            {"firma", "Halvern"}, {"data", "05.03.2025"}, {"autor", "Kowalski"}, {"nazwa", "Wspornik"},
            {"_skala", scale_label(plan.scale)}, {"_format", c.fmt}, {"material", "S235"}, {"nr", "R-17"},
            {"ilosc", "12"}};
        for (const TitleCell& cell : TITLE_CELLS) {
            SCOPED_TRACE(std::string(cell.key));
            const Rect r = cell_rect(cell, o);
            if (captions.count(std::string(cell.key))) {
                // "Nazwa" and "Ilość" are also parts-list captions, but this
                // sheet has no parts list: each caption is there once.
                const Word& w = the_word(words, captions.at(std::string(cell.key)));
                EXPECT_NEAR(w.x0, r.x + 1.2, TOL);
                EXPECT_NEAR(w.y1 - test::descent_mm(st, 1.8), r.y + 2.8, TOL);
            }
            const Word& v = the_word(words, values.at(std::string(cell.key)));
            EXPECT_NEAR(v.x0, r.x + 1.5, TOL);
            EXPECT_NEAR(v.cy(), r.y + 3.5 + (r.h - 4.0) / 2.0, TOL);
            // Cap height 5 mm for the name, 2.5 for the date, 3.5 otherwise:
            // a word's box is about 1.56 cap heights.
            EXPECT_NEAR((v.y1 - v.y0) / 1.56, cell.value_h, 0.15);
        }
    }
}

TEST(PdfExport, PartsListNotesAndBalloonPositions) {
    const auto doc = test::rect_doc(100, 50);
    SheetSettings st;
    st.fields["uwagi"] = "Alfa\nBeta\nGamma";
    PdfPage pg;
    pg.bom = {{1, "Płyta", 2}, {12, "Wspornik", 40}};
    pg.balloons = {{7, {100, 50}}};
    const std::string out = test::out_path("bom.pdf");
    const auto plans = export_pdf_pages(*doc, out, st, {pg});
    const SheetPlan& plan = plans.at(0);
    const auto words = test::pdf_words(out);
    const Pt o = title_block_origin(plan.width, plan.height);

    // Header on the block, the rows upwards in list order.
    const Word& poz = the_word(words, "Poz.");
    EXPECT_NEAR(poz.cy(), o.y - 3.0, TOL);
    EXPECT_NEAR((poz.x0 + poz.x1) / 2.0, o.x + 7.5, TOL);
    EXPECT_NEAR(the_word(words, "Płyta").cy(), o.y - 9.0, TOL);
    EXPECT_NEAR(the_word(words, "Płyta").x0, o.x + 15.0 + 1.5, TOL);
    EXPECT_NEAR(the_word(words, "Wspornik").cy(), o.y - 15.0, TOL);
    const Word& qty = the_word(words, "40");
    EXPECT_NEAR((qty.x0 + qty.x1) / 2.0, o.x + 165.0, TOL);
    EXPECT_NEAR(qty.cy(), o.y - 15.0, TOL);

    // Notes: the last line 2 mm above the 18 mm list, each earlier one 4.5 mm higher.
    const double d = test::descent_mm(st, 2.5);
    EXPECT_NEAR(the_word(words, "Gamma").y1 - d, o.y - 18.0 - 2.0, TOL);
    EXPECT_NEAR(the_word(words, "Beta").y1 - d, o.y - 18.0 - 6.5, TOL);
    EXPECT_NEAR(the_word(words, "Alfa").y1 - d, o.y - 18.0 - 11.0, TOL);
    EXPECT_NEAR(the_word(words, "Alfa").x0, o.x + 1.5, TOL);

    // The balloon's number sits on the drawing point it marks.
    const Pt at = sheet_mapping(Box{0, 0, 100, 50}, plan).map({100, 50});
    const Word& seven = the_word(words, "7");
    EXPECT_NEAR((seven.x0 + seven.x1) / 2.0, at.x, TOL);
    EXPECT_NEAR(seven.cy(), at.y, TOL);
}

TEST(PdfExport, NotesWithoutPartsListAndLongValues) {
    const auto doc = test::rect_doc(100, 50);
    SheetSettings st;
    st.fields["uwagi"] = "  Alfa\nBeta \n";
    // About 130 mm of capitals in the 110 mm material cell.
    st.fields["material"] = "WWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    const std::string out = test::out_path("notes.pdf");
    const SheetPlan plan = export_pdf(*doc, out, st);
    const Pt o = title_block_origin(plan.width, plan.height);

    // Without a parts list the last notes line stands 2 mm above the block.
    const auto words = test::pdf_words(out);
    const double d = test::descent_mm(st, 2.5);
    EXPECT_NEAR(the_word(words, "Beta").y1 - d, o.y - 2.0, TOL);
    EXPECT_NEAR(the_word(words, "Alfa").y1 - d, o.y - 6.5, TOL);
    EXPECT_NEAR(the_word(words, "Alfa").x0, o.x + 1.5, TOL);

    // The long value is neither wrapped nor cut: its ink goes on into the
    // empty "Nr rysunku" cell next to it, on the value's own line.
    const auto job = plan_page(*doc, st, PdfPage{});
    ASSERT_TRUE(job);
    const double px_mm = 10.0;
    const QImage img = render_page_image(*doc, *job, st, plan.width * px_mm);
    ASSERT_EQ(img.width(), static_cast<int>(plan.width * px_mm));
    const Rect nr = cell_rect(TITLE_CELLS[7], o);
    ASSERT_EQ(TITLE_CELLS[7].key, "nr");
    int ink = 0;
    for (double x = nr.x + 2.0; x < nr.x + 15.0; x += 0.1)
        for (double y = nr.y + 5.0; y < nr.y + 10.0; y += 0.1)
            ink += qGray(img.pixel(static_cast<int>(x * px_mm), static_cast<int>(y * px_mm))) < 128;
    EXPECT_GT(ink, 100);
}

TEST(PdfExport, DimensionsUseTheSheetScaleAndGetTheirOwnBack) {
    auto doc = test::rect_doc(1000, 500);
    doc->dimscale = 3.0;
    auto fixed = std::make_shared<Dimension>(DimKind::Linear);
    fixed->p1 = {0, 500};
    fixed->p2 = {1000, 500};
    fixed->loc = {500, 560};
    fixed->kfix = 2.0;
    auto free = std::make_shared<Dimension>(DimKind::Linear);
    free->p1 = {0, 0};
    free->p2 = {0, 500};
    free->loc = {-60, 250};
    free->angle = 90.0;
    doc->add(fixed);
    doc->add(free);
    ASSERT_EQ(fixed->k, 2.0);
    ASSERT_EQ(free->k, 3.0);

    const std::string out = test::out_path("dims.pdf");
    const SheetPlan plan = export_pdf(*doc, out, SheetSettings{});
    ASSERT_EQ(plan.scale, 0.2);  // 1:5, so the dimensions were painted with k = 5
    EXPECT_EQ(fixed->k, 2.0);
    EXPECT_EQ(free->k, 3.0);
    // Painted with k = 5 the labels have the style's 3.5 mm on paper (k = 2
    // would give 1.4 mm, k = 3 2.1 mm).
    const auto words = test::pdf_words(out);
    for (const char* label : {"1000", "500"}) {
        const Word& w = the_word(words, label);
        EXPECT_NEAR((w.x1 - w.x0 > w.y1 - w.y0 ? w.y1 - w.y0 : w.x1 - w.x0) / 1.56, 3.5, 0.3) << label;
    }
}

TEST(PdfExport, RenderedPageShowsFrameTitleBlockAndDrawing) {
    const auto doc = test::rect_doc(100, 50);
    const std::string out = test::out_path("look.pdf");
    const SheetPlan plan = export_pdf(*doc, out, SheetSettings{});
    ASSERT_EQ(plan.width, 297.0);
    const std::string png = test::out_path("look");
    ASSERT_EQ(test::run("pdftoppm -r 100 -gray -png -singlefile '" + out + "' '" + png + "'").code, 0);
    const QImage img(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(img.width(), 297.0 / 25.4 * 100, 1.0);
    const auto dark_near = [&](double x_mm, double y_mm) {
        const int cx = static_cast<int>(std::lround(x_mm / 25.4 * 100));
        const int cy = static_cast<int>(std::lround(y_mm / 25.4 * 100));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (qGray(img.pixel(cx + dx, cy + dy)) < 100) return true;
        return false;
    };
    // Frame: left edge, top edge, a centring mark.
    EXPECT_TRUE(dark_near(20.0, 100.0));
    EXPECT_TRUE(dark_near(150.0, 10.0));
    EXPECT_TRUE(dark_near(148.5, 5.0));
    EXPECT_FALSE(dark_near(5.0, 50.0));
    // Title block: its top edge and a column line.
    const Pt o = title_block_origin(plan.width, plan.height);
    EXPECT_TRUE(dark_near(o.x + 50.0, o.y));
    EXPECT_TRUE(dark_near(o.x + 110.0, o.y + 30.0));
    // The drawing: the rectangle's edges at 2:1 around the area's centre.
    const SheetMapping m = sheet_mapping(Box{0, 0, 100, 50}, plan);
    const Pt ll = m.map({0, 0});
    const Pt ur = m.map({100, 50});
    EXPECT_TRUE(dark_near((ll.x + ur.x) / 2.0, ll.y));
    EXPECT_TRUE(dark_near(ll.x, (ll.y + ur.y) / 2.0));
    EXPECT_TRUE(dark_near(ur.x, (ll.y + ur.y) / 2.0));
    EXPECT_FALSE(dark_near((ll.x + ur.x) / 2.0, (ll.y + ur.y) / 2.0));
}

// ---------------------------------------------------------------- safe writing

TEST(PdfExport, ReplacesAnExistingFileOnlyWhenComplete) {
    const auto doc = test::rect_doc(100, 50);
    const std::string dir = test::out_path("safe");
    fs::create_directories(dir);
    const std::string out = dir + "/x.pdf";

    write_file(out, "OLD");
    export_pdf(*doc, out, SheetSettings{});
    EXPECT_EQ(read_file(out).rfind("%PDF", 0), 0u);
    EXPECT_TRUE(no_temp_files(dir));

    // The temporary file cannot be made (its name is taken by a folder): an
    // error naming the path, and the old file untouched.
    write_file(out, "OLD");
    const std::string temp =
        dir + "/~x.pdf." + QString::number(QCoreApplication::applicationPid()).toStdString() + ".tmp";
    fs::create_directories(temp + "/busy");
    EXPECT_EQ(test::error_text<PdfWriteError>([&] { export_pdf(*doc, out, SheetSettings{}); }), pdf_write_message(out));
    EXPECT_EQ(read_file(out), "OLD");
    fs::remove_all(temp);

    // The target cannot be replaced (a folder stands in its place): the
    // reason, and no temporary file left behind.
    const std::string locked = dir + "/locked.pdf";
    fs::create_directories(locked + "/inside");
    const std::string msg = test::error_text<PdfWriteError>([&] { export_pdf(*doc, locked, SheetSettings{}); });
    EXPECT_EQ(msg, "Nie można zapisać pliku „" + locked + "”: w miejscu pliku jest folder.");
    EXPECT_TRUE(fs::is_directory(locked + "/inside"));
    EXPECT_TRUE(no_temp_files(dir));

    // A folder that does not exist is said so, not blamed on a viewer.
    const std::string nowhere = dir + "/brak/x.pdf";
    EXPECT_EQ(test::error_text<PdfWriteError>([&] { export_pdf(*doc, nowhere, SheetSettings{}); }),
              "Nie można zapisać pliku „" + nowhere + "”: folder „" + dir + "/brak” nie istnieje.");
    EXPECT_FALSE(fs::exists(nowhere));
}

// Makes a folder refuse new files for as long as it lives: by its mode, or
// for the superuser, whom modes do not bind, by the immutable attribute.
class LockedFolder {
public:
    explicit LockedFolder(const std::string& dir) : dir_(dir), root_(geteuid() == 0) {
        if (root_) {
            locked_ = test::run("chattr +i '" + dir_ + "' 2>/dev/null").code == 0;
        } else {
            fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
            locked_ = true;
        }
    }
    ~LockedFolder() {
        if (root_) {
            if (locked_) test::run("chattr -i '" + dir_ + "' 2>/dev/null");
        } else {
            fs::permissions(dir_, fs::perms::owner_all);
        }
    }
    bool locked() const { return locked_; }

private:
    std::string dir_;
    bool root_;
    bool locked_ = false;
};

TEST(PdfExport, ReadOnlyFolder) {
    const auto doc = test::rect_doc(100, 50);
    const std::string dir = test::out_path("readonly");
    fs::create_directories(dir);
    const std::string present = dir + "/present.pdf";
    const std::string missing = dir + "/missing.pdf";
    write_file(present, "OLD");
    {
        LockedFolder lock(dir);
        if (!lock.locked()) GTEST_SKIP() << "this file system cannot make a folder refuse new files";
        // No file is made, and a writable file in the folder is not written
        // in place either: the old one stays whole and the error names it.
        for (const std::string& target : {missing, present})
            EXPECT_EQ(test::error_text<PdfWriteError>([&] { export_pdf(*doc, target, SheetSettings{}); }),
                      "Nie można zapisać pliku „" + target + "”: brak uprawnień do zapisu w folderze.")
                << target;
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_EQ(read_file(present), "OLD");
    }
    EXPECT_TRUE(no_temp_files(dir));
}

// ---------------------------------------------------------------- page images

TEST(PageImage, SizesFollowTheSheet) {
    const auto doc = test::rect_doc(100, 50);
    const auto job = plan_page(*doc, SheetSettings{}, PdfPage{});
    ASSERT_TRUE(job);
    ASSERT_EQ(job->plan.width, 297.0);
    const QImage tiny = render_page_image(*doc, *job, SheetSettings{}, 3);
    EXPECT_EQ(tiny.width(), 8);
    EXPECT_EQ(tiny.height(), 8);
    const QImage thumb = render_page_image(*doc, *job, SheetSettings{}, 400.7);
    EXPECT_EQ(thumb.width(), 400);
    EXPECT_EQ(thumb.height(), 283);
    // Paper white outside the frame, ink on the frame's left edge.
    EXPECT_TRUE(test::near_color(thumb.pixelColor(3, 100), Qt::white));
    const int fx = static_cast<int>(20.0 / 297.0 * 400.0);
    bool ink = false;
    for (int dx = -1; dx <= 1; ++dx) ink = ink || qGray(thumb.pixel(fx + dx, 100)) < 160;
    EXPECT_TRUE(ink);
}

TEST(PageImage, OverflowingDrawingRunsOverTheFrame) {
    // 2000 mm at a fixed 1:1 on A0 landscape (area 1159 mm wide): the
    // rectangle's long edges cross the whole sheet, margins included.
    const auto doc = test::rect_doc(2000, 100);
    SheetSettings st;
    st.scale = 1.0;
    const auto job = plan_page(*doc, st, PdfPage{});
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->overflow);
    const double px_mm = 2.0;
    const QImage img = render_page_image(*doc, *job, st, job->plan.width * px_mm);
    const double y_edge = job->plan.area.y + job->plan.area.h / 2.0 - 50.0;
    const auto dark_near = [&](double x_mm, double y_mm) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (qGray(img.pixel(static_cast<int>(x_mm * px_mm) + dx, static_cast<int>(y_mm * px_mm) + dy)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(dark_near(5.0, y_edge));                      // left of the frame
    EXPECT_TRUE(dark_near(job->plan.width - 5.0, y_edge));    // right of the frame
    EXPECT_FALSE(dark_near(5.0, y_edge - 20.0));
}

TEST(PageImage, BalloonIsFilledWhiteOverTheDrawing) {
    // A balloon on the rectangle's top right corner hides the edge inside
    // its circle; the same edge outside the circle stays drawn.
    const auto doc = test::rect_doc(100, 50);
    PdfPage pg;
    pg.balloons = {{7, {100, 50}}};
    const auto job = plan_page(*doc, SheetSettings{}, pg);
    ASSERT_TRUE(job);
    const double px_mm = 20.0;
    const QImage img = render_page_image(*doc, *job, SheetSettings{}, job->plan.width * px_mm);
    const Pt c = sheet_mapping(job->bounds, job->plan).map({100, 50});
    const auto gray = [&](double x_mm, double y_mm) {
        return qGray(img.pixel(static_cast<int>(x_mm * px_mm), static_cast<int>(y_mm * px_mm)));
    };
    // Between the number and the circle, 2.4 mm left of the centre, on the edge.
    EXPECT_EQ(gray(c.x - 2.4, c.y), 255);
    EXPECT_LT(gray(c.x - 6.0, c.y), 128);
    // The circle's outline (radius 3.5 mm) is drawn.
    EXPECT_LT(gray(c.x, c.y + 3.5), 128);
}

TEST(PageImage, SharedRendererKeepsNothingOfTheSheet) {
    const auto doc = test::rect_doc(100, 50);
    auto text = std::make_shared<Text>();
    text->text = "Opis";
    doc->add(text);
    const auto job = plan_page(*doc, SheetSettings{}, PdfPage{});
    Renderer r;
    render_page_image(*doc, *job, SheetSettings{}, 200, &r);
    EXPECT_EQ(r.cache_sizes().texts, 0u);
}
