// The print/PDF dialog through `vmprobe dialog pdf`, as a user works the
// sheet table: the sheets of a laid-out drawing (assembly and three
// details), renaming a detail sheet, "Ustaw" for every sheet, a sheet that
// does not fit, switching sheets off, what Cancel keeps for the next
// opening and what it forgets, the whole-drawing sheet of a plain drawing,
// and the sheets handed to `vmprobe convert` giving a PDF of the formats the
// table showed. One run on Xvfb shows the dialog where a person looks.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/clip_json.h"
#include "support/data_folder.h"
#include "support/dialog_cases.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/probe_folder.h"
#include "support/probe_json.h"
#include "support/process.h"
#include "support/settings_store.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;
using namespace vm::test::clip;

using Store = vm::test::ProbeFolder;

const json& field(const json& rec, const std::string& name) {
    static const json none;
    const json* f = vm::test::state_field(rec, name);
    EXPECT_TRUE(f) << name;
    return f ? *f : none;
}

std::string text(const json& rec, const std::string& name) { return field(rec, name).value("text", ""); }

// The table's rows as their cells.
std::vector<std::vector<std::string>> rows(const json& rec) {
    std::vector<std::vector<std::string>> out;
    for (const json& r : field(rec, "sheets")["items"]) out.push_back(r["cells"].get<std::vector<std::string>>());
    return out;
}

std::vector<bool> ticks(const json& rec) {
    std::vector<bool> out;
    for (const json& r : field(rec, "sheets")["items"]) out.push_back(r.value("tick", false));
    return out;
}

// An assembly of a profile (twice), a plate and a small sheet with a hole,
// laid out by `vmprobe edit layout`: three detail sheets besides the
// assembly's. Written once per test binary.
const std::string& laid_out() {
    static const std::string path = [] {
        json ents = json::array();
        for (double y : {0.0, 100.0}) {
            rect(ents, 0, y, 1242, y + 40);
            for (int i = 0; i < 5; ++i) ents.push_back(circle(100.0 + 200.0 * i, y + 20, 3.2));
        }
        rect(ents, 0, 200, 300, 400);
        rect(ents, 400, 200, 550, 280);
        ents.push_back(circle(475, 240, 10));
        const std::string asm_ = write("pdfdlg_asm.json", ents);
        const std::string out = vm::test::binary_dir() + "/pdfdlg_laid.dxf";
        vm::test::probe_json("edit layout " + asm_ + " " + out + " --no-fonts");
        return out;
    }();
    return path;
}

// A plain drawing in the probe's JSON form with a fixed dimension scale.
std::string plain(const std::string& name, double w, double h, double dimscale) {
    json ents = json::array();
    if (w > 0) rect(ents, 0, 0, w, h);
    const std::string path = vm::test::binary_dir() + "/" + name;
    std::ofstream(path) << json{{"entities", ents}, {"dimscale", dimscale}, {"dimscale_auto", false}}.dump();
    return path;
}

// Pixels of the overflow colour #C0392B (±3 per channel).
int err_pixels(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), img.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), img.width() - 1); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += std::abs(c.red() - 0xC0) <= 3 && std::abs(c.green() - 0x39) <= 3 && std::abs(c.blue() - 0x2B) <= 3;
        }
    return n;
}

// Dark pixels (ink) inside a rectangle of the white page.
int ink(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += qGray(img.pixel(x, y)) < 160;
    return n;
}

QRect rect_of(const json& preview) {
    const json& r = preview["rect"];
    return QRectF(r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()).toAlignedRect();
}

TEST(PdfDialogProbe, SheetsOfALaidOutDrawingThroughTheTable) {
    Store store;
    const fs::path out = fs::path(vm::test::binary_dir()) / "test_output";
    fs::create_directories(out);
    const std::string png = (out / "dialog_pdf.png").string();
    const std::string over_png = (out / "dialog_pdf_overflow.png").string();
    const auto runs =
        vm::test::dialog_cases("pdf " + laid_out(),
                               {{
                                    "state",  // 1
                                    "ui dclick sheets[4,2]",
                                    "type \"Poz. 3  Wspornik\"",
                                    "key Enter",  // 2-4: the full title
                                    "state",      // 5
                                    "ui dclick sheets[4,2]",
                                    "type Kątownik",
                                    "key Enter",
                                    "state",  // 6-9: the name alone
                                    "ui dclick sheets[4,2]",
                                    "key Backspace",
                                    "key Enter",
                                    "state",  // 10-13: empty: no change
                                    "ui choose sheets[2,3] A3",
                                    "ui choose #all_scale 1:5",
                                    "ui click Ustaw",
                                    "state",  // 14-17
                                    "ui choose sheets[3,5] 1:1",
                                    "state",
                                    "preview " + over_png,  // 18-20
                                    "png " + png,           // 21
                                    "ui check sheets[1,1] off",
                                    "ui check sheets[2,1] off",
                                    "ui check sheets[3,1] off",  // 22-24
                                    "ui check sheets[4,1] off",
                                    "state",  // 25-26
                                    "ui set \"Nr rysunku:\" RYS-1",
                                    "ui click Anuluj",  // 27-28
                                },
                                {
                                    "state", "ui check sheets[2,1] on", "state",                              // 1-3
                                    "ui choose sheets[2,4] Pionowa", "ui set \"Nr rysunku:\" RYS-9", "idle",  // 4-6
                                    "ui click \"Zapisz PDF…\"", "remember", "setting tb/nr",                  // 7-9
                                }},
                               "", store.env());
    ASSERT_EQ(runs.size(), 2u);
    const auto& a = runs[0];
    ASSERT_EQ(a.size(), 29u);

    // Opening: the assembly and the details, the second content entry.
    const json& opened = a[1];
    EXPECT_EQ(opened["title"], "Podgląd wydruku — PDF i druk");
    EXPECT_EQ(text(opened, "content"), "Złożenie + detale (osobne arkusze)");
    EXPECT_EQ(opened["results"]["multi_page"], true);
    const auto r0 = rows(opened);
    ASSERT_EQ(r0.size(), 4u);
    EXPECT_EQ(r0[0][1], "Złożenie");
    EXPECT_EQ(r0[3][1], "Poz. 3  Blacha 150×80");
    EXPECT_EQ(r0[0][2], "Auto");
    EXPECT_EQ(text(opened, "summary"), "Do zapisu / druku: 4 z 4 arkuszy");
    EXPECT_EQ(text(opened, "info").rfind("Arkusz 1 z 4  ·  Złożenie  ·  A4 ", 0), 0u) << text(opened, "info");
    EXPECT_EQ(text(opened, "nazwa"), "pdfdlg_laid") << "the drawing's file name";
    EXPECT_EQ(text(opened, "uwagi"), "Tolerancje ogólne wg ISO 2768-mK");
    EXPECT_EQ(field(opened, "btn_primary")["text"], "Zapisz PDF…");
    EXPECT_EQ(field(opened, "thumbs")["items"].size(), 4u);
    EXPECT_EQ(field(opened, "thumbs")["items"][3]["text"], "4. Poz. 3  Blacha 150×80\n" + r0[3][5]);

    // Renaming: the full title with a new name, the name alone, an empty text.
    for (std::size_t at : {5u, 9u, 13u}) {
        SCOPED_TRACE(at);
        const std::string want = at == 5 ? "Poz. 3  Wspornik" : "Poz. 3  Kątownik";
        EXPECT_EQ(rows(a[at])[3][1], want);
        EXPECT_EQ(a[at]["results"]["pages"][3]["title"], want);
        EXPECT_EQ(a[at]["results"]["pages"][3]["fields"]["nazwa"], want.substr(8));
    }
    EXPECT_EQ(text(a[5], "info").find("Arkusz 4 z 4  ·  Poz. 3  Wspornik  ·  "), 0u);

    // "Ustaw" with the scale alone: every sheet at 1:5, the A3 of row 2 kept.
    const auto r17 = rows(a[17]);
    for (const auto& r : r17) EXPECT_EQ(r[4], "1:5");
    EXPECT_EQ(r17[1][2], "A3");
    EXPECT_EQ(r17[0][2], "Auto");
    EXPECT_EQ(text(a[17], "all_scale"), "— bez zmian —");
    for (const json& pg : a[17]["results"]["pages"]) EXPECT_EQ(pg["scale"], 0.2);
    EXPECT_EQ(a[17]["results"]["pages"][1]["fmt"], "A3");

    // The profile of 1242 mm at 1:1 fits no sheet.
    const auto r19 = rows(a[19]);
    EXPECT_NE(r19[2][5].find("  ✗ nie mieści"), std::string::npos) << r19[2][5];
    EXPECT_EQ(r19[2][5].rfind("A0 poz.  1:1", 0), 0u) << r19[2][5];
    EXPECT_EQ(text(a[19], "summary"), "Do zapisu / druku: 4 z 4 arkuszy   ·   nie mieści się: 1");
    EXPECT_NE(text(a[19], "info").find("✗ rysunek nie mieści się w ramce"), std::string::npos);
    const QImage over(QString::fromStdString(over_png));
    ASSERT_FALSE(over.isNull());
    const QRect page = rect_of(a[20]["preview"]);
    EXPECT_GT(ink(over, page.adjusted(3, 3, -3, -3)), 200) << "the sheet is drawn inside the page";
    // The 2 px red frame just inside the page: along the left edge.
    EXPECT_GT(err_pixels(over, QRect(page.left(), page.top() + 10, 4, page.height() - 20)), page.height() / 2);

    // Everything off: nothing to write, both output buttons disabled.
    EXPECT_EQ(ticks(a[26]), std::vector<bool>(4, false));
    EXPECT_EQ(text(a[26], "summary"), "Do zapisu / druku: 0 z 4 arkuszy");
    EXPECT_EQ(field(a[26], "btn_primary")["enabled"], false);
    EXPECT_EQ(field(a[26], "print")["enabled"], false);
    EXPECT_EQ(a[28]["result"], "rejected");
    const json& ov = a[28]["results"]["overrides"];
    EXPECT_EQ(ov.size(), 4u);
    EXPECT_EQ(ov["D03 Blacha 150x80 - 1szt"]["nazwa"], "Kątownik");
    EXPECT_EQ(ov["ASM"]["enabled"], false);
    EXPECT_EQ(ov["ASM"]["nazwa"], "");
    EXPECT_EQ(ov["D02 Profil 1242x40 - 2szt"]["scale"], 1.0);
    EXPECT_EQ(ov["D01 Płyta 300x200 - 1szt"]["fmt"], "A3");

    // Opened again: the sheets as they were closed, the typed title block forgotten.
    const auto& b = runs[1];
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(ticks(b[1]), std::vector<bool>(4, false));
    EXPECT_EQ(rows(b[1])[3][1], "Poz. 3  Kątownik");
    EXPECT_EQ(rows(b[1])[2][4], "1:1");
    EXPECT_EQ(rows(b[1])[1][2], "A3");
    EXPECT_EQ(text(b[1], "nr"), "");
    EXPECT_EQ(text(b[1], "summary"), "Do zapisu / druku: 0 z 4 arkuszy");
    EXPECT_EQ(text(b[3], "summary"), "Do zapisu / druku: 1 z 4 arkuszy");
    EXPECT_EQ(field(b[3], "btn_primary")["enabled"], true);
    EXPECT_EQ(b[7]["result"], "accepted");
    EXPECT_EQ(b[9]["setting"]["tb/nr"], "RYS-9");
    const json& res = b[9]["results"];
    EXPECT_EQ(res["sheet_settings"]["fields"]["nr"], "RYS-9");
    EXPECT_EQ(res["sheet_settings"]["fields"]["nazwa"], "pdfdlg_laid");
    EXPECT_EQ(res["pages"][1]["orientation"], "P");
    EXPECT_EQ(res["pages"][1]["enabled"], true);
    EXPECT_EQ(res["pages"][0]["enabled"], false);
}

TEST(PdfDialogProbe, TheSheetsGiveAPdfOfTheFormatsTheTableShowed) {
    Store store;
    const auto runs = vm::test::dialog_cases(
        "pdf " + laid_out(),
        {{"ui choose sheets[1,3] A3", "ui choose sheets[1,4] Pozioma", "ui choose sheets[2,4] Pionowa",
          "ui choose sheets[4,3] A4", "ui choose sheets[4,4] Pionowa", "ui check sheets[3,1] off", "ui click Wydruk",
          "ui choose \"Grubość konturu [mm]:\" 0.7", "ui check Czarno-biały off", "idle", "state",
          "ui click \"Zapisz PDF…\""}},
        "", store.env());
    ASSERT_EQ(runs.size(), 1u);
    const json& shown = runs[0][11];
    const json& res = runs[0].back()["results"];
    EXPECT_EQ(runs[0].back()["result"], "accepted");
    EXPECT_EQ(res["sheet_settings"]["line_mm"], 0.7);
    EXPECT_EQ(res["sheet_settings"]["monochrome"], false);
    // What the table showed for the written sheets: paper and turn.
    std::vector<std::string> want;
    const auto table = rows(shown);
    const auto on = ticks(shown);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (on[i]) want.push_back(table[i][5].substr(0, table[i][5].find("  ")));
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(want[0], "A3 poz.");
    EXPECT_EQ(want[2], "A4 pion.");

    vm::test::TempFolder tmp;
    const fs::path pages = tmp.path() / "pages.json";
    const fs::path pdf = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_pdf_sheets.pdf";
    fs::create_directories(pdf.parent_path());
    std::ofstream(pages) << res["pages"].dump();
    const json fields = res["sheet_settings"]["fields"];
    std::ofstream(tmp.path() / "fields.json") << fields.dump();
    const json wrote =
        vm::test::probe_json("convert " + laid_out() + " " + pdf.string() + " --pages " + pages.string() +
                             " --fields " + (tmp.path() / "fields.json").string() + " --line 0.7 --color");
    ASSERT_EQ(wrote["pages"].size(), 3u) << wrote.dump();
    const vm::test::Ran info = vm::test::run("pdfinfo -f 1 -l 3 " + pdf.string() + " 2>&1");
    ASSERT_EQ(info.code, 0) << info.out;
    // Page sizes in points, named by paper and turn.
    const std::regex size_re(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
    std::vector<std::string> got;
    for (std::sregex_iterator it(info.out.begin(), info.out.end(), size_re), end; it != end; ++it) {
        const double w = std::stod((*it)[2]) * 25.4 / 72, h = std::stod((*it)[3]) * 25.4 / 72;
        std::string paper = "?";
        for (const auto& [name, pw, ph] :
             {std::tuple{"A4", 210.0, 297.0}, std::tuple{"A3", 297.0, 420.0}, std::tuple{"A2", 420.0, 594.0},
              std::tuple{"A1", 594.0, 841.0}, std::tuple{"A0", 841.0, 1189.0}})
            if (std::abs(std::min(w, h) - pw) < 1 && std::abs(std::max(w, h) - ph) < 1) paper = name;
        got.push_back(paper + (h > w ? " pion." : " poz."));
    }
    EXPECT_EQ(got, want) << info.out;
    const vm::test::Ran check = vm::test::run("qpdf --check " + pdf.string() + " 2>&1");
    EXPECT_EQ(check.code, 0) << check.out;
}

TEST(PdfDialogProbe, TheWholeDrawingSheetOfAPlainDrawing) {
    Store store;
    struct Case {
        std::string in;
        std::string options;
        vm::test::DialogCase steps;
        const char* scale;   // of the one sheet after the steps
        const char* result;  // its result cell
    };
    const std::string k5 = plain("pdfdlg_k5.json", 800, 500, 5);
    const Case cases[] = {
        // An ISO dimension scale: the sheet starts at it.
        {k5, "", {"state"}, "1:5", "A4 poz.  1:5"},
        // A scale that is no ISO scale: automatic.
        {plain("pdfdlg_k3.json", 800, 500, 3), "", {"state"}, "Auto", nullptr},
        // The scale stored at the last closing wins, an automatic one too.
        {k5, "", {"ui choose sheets[1,5] Auto", "ui click Anuluj", "reopen", "state"}, "Auto", nullptr},
        // An empty drawing: an empty sheet, nothing to write.
        {plain("pdfdlg_empty.json", 0, 0, 1), "", {"state"}, "1:1", "pusty"},
        // Print mode: its title and primary button; "Drukuj…" ends with the print result.
        {k5, "--mode print", {"state", "ui click Drukuj…"}, "1:5", "A4 poz.  1:5"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const auto runs = vm::test::dialog_cases("pdf " + c.in, {c.steps}, c.options, store.env());
        ASSERT_EQ(runs.size(), 1u);
        const auto& r = runs[0];
        const json& st = i == 4 ? r[1] : r.back();
        const auto table = rows(st);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0][1], "Cały rysunek");
        EXPECT_EQ(table[0][4], c.scale);
        if (c.result) {
            EXPECT_EQ(table[0][5], c.result);
        }
        EXPECT_EQ(st["results"]["multi_page"], false);
        EXPECT_EQ(field(st, "content")["tip"], "Najpierw: Detale → Rozłóż detale z wymiarami");
        EXPECT_EQ(text(st, "nazwa"), "rysunek") << "a drawing without a source file";
        if (i == 3) {
            EXPECT_EQ(text(st, "summary"), "Do zapisu / druku: 0 z 1 arkuszy");
            EXPECT_EQ(text(st, "info"), "Cały rysunek: pusty");
            EXPECT_EQ(field(st, "btn_primary")["enabled"], false);
        }
        if (i == 4) {
            EXPECT_EQ(st["title"], "Drukuj — podgląd wydruku");
            EXPECT_EQ(field(st, "btn_primary")["text"], "Drukuj…");
            EXPECT_EQ(r.back()["result"], 2);
        }
    }
}

// The dialog on a real display (Xvfb, the xcb platform) on the laid-out
// drawing: the table, the preview's white sheet and the thumbnail strip.
TEST(PdfDialogProbeOnADisplay, ShowsTheSheetsOfALaidOutDrawing) {
    VM_REQUIRE_XVFB();
    Store store;
    vm::test::TempFolder tmp;
    vm::test::VirtualDisplay screen;
    std::string error;
    ASSERT_TRUE(screen.start(tmp.path(), &error)) << error;
    const fs::path script = tmp.path() / "script.txt";
    // The dialog stays up until the test has its picture.
    const fs::path seen = tmp.path() / "widziane";
    std::ofstream(script) << "idle\nstate\nhold " << seen.string() << "\n";
    std::vector<std::string> env = vm::test::display_env(screen, tmp.path());
    env.push_back("XDG_CONFIG_HOME=" + store.cfg.string());
    env.push_back("OSTRV_DATA=" + store.data.string());
    vm::test::Process probe({vm::test::probe(), "dialog", "pdf", laid_out(), script.string()}, env,
                            tmp.path() / "out.txt", tmp.path() / "err.txt");
    // The preview's background (#6E6A64) and the strip's (#4E4A45), once painted.
    int preview = 0, strip = 0, white = 0;
    const QImage shot = vm::test::poll_screen(
        screen, [&] { return probe.running(); },
        [&] { return vm::test::read_text(tmp.path() / "out.txt").find("\"step\":2") != std::string::npos; },
        [&](const vm::test::Xwd& img) {
            preview = strip = white = 0;
            for (const std::uint32_t p : img.pixels) {
                preview += vm::test::rgb_near(p, 0x6E6A64);
                strip += vm::test::rgb_near(p, 0x4E4A45);
                white += vm::test::rgb_near(p, 0xFFFFFF);
            }
            return preview > 20000 && strip > 20000 && white > 50000;
        });
    vm::test::write_file(seen, "");
    EXPECT_EQ(probe.wait_for(std::chrono::seconds(60)), std::optional<int>(0));
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_pdf_xvfb.png";
    fs::create_directories(png.parent_path());
    shot.save(QString::fromStdString(png.string()));
    EXPECT_GT(preview, 20000) << png << "\n" << vm::test::read_text(tmp.path() / "err.txt");
    EXPECT_GT(strip, 20000) << png;
    EXPECT_GT(white, 50000) << png;
    const std::string out = vm::test::read_text(tmp.path() / "out.txt");
    EXPECT_NE(out.find(R"("title":"Podgląd wydruku — PDF i druk")"), std::string::npos) << out;
    EXPECT_NE(out.find("Poz. 3  Blacha 150×80"), std::string::npos) << out;
}

}  // namespace
