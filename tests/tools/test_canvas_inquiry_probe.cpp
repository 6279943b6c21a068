// The one-shot edits, the inquiry commands and the underlay tools in the
// canvas end to end through `vmprobe canvas` (without fitting: 1 px a
// millimetre, world (x, y) at pixel (x, 600 - y)): their prompts, the
// selection afterwards, the undo steps and their counts, the Delete key,
// and pictures of the inquiry previews in build/test_output/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include "support/canvas_drive.h"
#include "support/paths.h"
#include "support/pixels.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::vector<json> drive(const std::string& d, const std::string& script) {
    return vm::test::canvas_drive("test_canvas_inquiry_probe", d, script, "--no-fit");
}

json undo(int count, int index, const std::string& text) {
    return json{{"count", count}, {"index", index}, {"text", text}};
}

fs::path output(const std::string& name) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_output";
    fs::create_directories(dir);
    return dir / name;
}

json entity(const json& rec, int id) {
    for (const json& e : rec["doc"]["entities"])
        if (e["id"] == id) return e;
    return nullptr;
}

// A 100 × 50 closed polyline (1) with a linear dimension bound to its first
// two vertices (2); three lines with a 0,3 mm gap (3, 4, 5); two copies of
// one line (6, 7).
const char* const DRAWING = R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[
{"cls":"Polyline","id":1,"st":{"vertices":[[0,0,0],[100,0,0],[100,50,0],[0,50,0]],"closed":true}},
{"cls":"Dimension","id":2,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]},"loc":{"__t":[50.0,-15.0]},
 "assoc":{"p1":[1,"v0"],"p2":[1,"v1"]}}},
{"cls":"Line","id":3,"st":{"p1":{"__t":[200.0,100.0]},"p2":{"__t":[210.0,100.0]}}},
{"cls":"Line","id":4,"st":{"p1":{"__t":[210.3,100.0]},"p2":{"__t":[220.0,100.0]}}},
{"cls":"Line","id":5,"st":{"p1":{"__t":[220.0,100.0]},"p2":{"__t":[220.0,110.0]}}},
{"cls":"Line","id":6,"st":{"p1":{"__t":[300.0,300.0]},"p2":{"__t":[350.0,300.0]}}},
{"cls":"Line","id":7,"st":{"p1":{"__t":[300.0,300.0]},"p2":{"__t":[350.0,300.0]}}}]})";

}  // namespace

// Explode with its bound dimension and one undo; the refusals without a
// selection; the join's question; remove duplicates on the whole drawing;
// Delete and erase with and without a selection.
TEST(CanvasOneShot, EditsOfTheSelectionAndTheirUndoSteps) {
    const auto r = drive(DRAWING,
                         "key Delete\n"     // 1
                         "run erase\n"      // 2
                         "run explode\n"    // 3
                         "run merge\n"      // 4
                         "run join\n"       // 5
                         "select 1\n"       // 6
                         "run explode\n"    // 7
                         "doc\n"            // 8
                         "run undo\n"       // 9
                         "doc\n"            // 10
                         "select 3 4 5\n"   // 11
                         "run join\n"       // 12
                         "cmd -1\n"         // 13
                         "cmd 0,5\n"        // 14
                         "select 12\n"      // 15
                         "run join\n"       // 16
                         "click 500,500\n"  // 17
                         "select\n"         // 18
                         "run overkill\n"   // 19
                         "cmd\n"            // 20
                         "select 6\n"       // 21
                         "key Delete\n"     // 22
                         "select 12\n"      // 23
                         "run erase\n");    // 24
    // Delete and erase with nothing selected: nothing happens, nothing is shown.
    for (int i : {1, 2}) {
        EXPECT_EQ(r[i]["prompt"], "") << i;
        EXPECT_FALSE(r[i].contains("prompts")) << i;
        EXPECT_FALSE(r[i].contains("undo")) << i;
    }
    EXPECT_EQ(r[3]["prompt"].get<std::string>().rfind("ROZBIJ: zaznacz polilinię", 0), 0u);
    EXPECT_EQ(r[4]["prompt"], "SCAL KONTURY: najpierw zaznacz obiekty (okno albo Ctrl+A), potem SCAL.");
    EXPECT_EQ(r[5]["prompt"], "POŁĄCZ: najpierw zaznacz obiekty (okno albo Ctrl+A), potem J.");
    EXPECT_EQ(r[5]["tool"], nullptr);

    // Explode: four lines selected, the dimension on the first line's ends.
    EXPECT_EQ(r[7]["prompt"], "Rozbito: polilinia ×1 → Linia ×4");
    EXPECT_EQ(r[7]["selection"], json::array({8, 9, 10, 11}));
    EXPECT_EQ(r[7]["undo"], undo(1, 1, "Rozbij"));
    EXPECT_EQ(entity(r[8], 2)["st"]["assoc"], json::parse(R"({"p1":[8,"p1"],"p2":[8,"p2"]})"));
    EXPECT_EQ(entity(r[8], 1), nullptr);
    EXPECT_EQ(r[9]["undo"], undo(1, 0, ""));
    EXPECT_EQ(entity(r[10], 2)["st"]["assoc"], json::parse(R"({"p1":[1,"v0"],"p2":[1,"v1"]})"));
    EXPECT_EQ(entity(r[10], 1)["cls"], "Polyline");

    // Join: the gap named, "-1" refused while it waits, "0,5" joins.
    EXPECT_EQ(r[12]["tool"], "join");
    EXPECT_EQ(r[12]["prompt"],
              "POŁĄCZ (3 obj.): domykaj przerwy do 0,1 mm — Enter / klik = połącz · liczba = inna "
              "przerwa  ·  przerwy w zaznaczeniu: 1 (0,3 mm)  [Esc — anuluj]");
    EXPECT_EQ(r[13]["prompt"], "POŁĄCZ: podaj przerwę w mm (np. 0,5) albo Enter.");
    EXPECT_EQ(r[13]["tool"], "join");
    EXPECT_EQ(r[14]["tool"], nullptr);
    EXPECT_EQ(r[14]["selection"], json::array({12}));
    EXPECT_EQ(r[14]["undo"], undo(1, 1, "Połącz"));
    EXPECT_EQ(r[14]["prompt"].get<std::string>().rfind("POŁĄCZ: 3 obj. → 1 polilinia", 0), 0u) << r[14]["prompt"];
    // The next join offers 0,5; a click joins (nothing left to join: no step).
    EXPECT_NE(r[16]["prompt"].get<std::string>().find("domykaj przerwy do 0,5 mm"), std::string::npos);
    EXPECT_EQ(r[17]["tool"], nullptr);
    EXPECT_EQ(r[17]["undo"], undo(1, 1, "Połącz"));

    // Remove duplicates without a selection: the whole drawing; the empty
    // Enter repeats it (nothing left: no step).
    EXPECT_EQ(r[19]["prompt"], "USUŃ DUPLIKATY: usunięto 1 obj. (duplikaty: 1) · sprawdzono 5 obj. (cały rysunek)");
    EXPECT_EQ(r[19]["undo"], undo(2, 2, "Usuń duplikaty"));
    EXPECT_EQ(r[19]["selection"], json::array());
    EXPECT_EQ(r[20]["undo"], undo(2, 2, "Usuń duplikaty"));
    EXPECT_TRUE(r[20]["prompt"].get<std::string>().ends_with(" (cały rysunek)"));

    EXPECT_EQ(r[22]["prompt"], "Usunięto obiektów: 1");
    EXPECT_EQ(r[22]["undo"], undo(3, 3, "Usuń (1)"));
    EXPECT_EQ(r[22]["selection"], json::array());
    EXPECT_EQ(r[24]["prompt"], "Usunięto obiektów: 1");
    EXPECT_EQ(r[24]["undo"]["count"], 4);
}

// Distance, point and area by points; the area and summary of a selection;
// the previews in pictures.
TEST(CanvasInquiry, QuestionsAboutPointsAndTheSelection) {
    const fs::path area_png = output("inquiry_area.png");
    const fs::path dist_png = output("inquiry_dist.png");
    const auto r = drive(DRAWING,
                         "run dist\n"       // 1
                         "click 400,400\n"  // 2
                         "click 403,404\n"  // 3
                         "run id\n"         // 4
                         "cmd 10.0005,0\n"  // 5
                         "run area\n"       // 6
                         "click 400,400\n"  // 7
                         "click 450,400\n"  // 8
                         "cmd\n"            // 9
                         "run area\n"       // 10
                         "click 400,400\n"  // 11
                         "click 450,400\n"  // 12
                         "click 450,450\n"  // 13
                         "move 420,470\n"   // 14
                         "png " +
                             area_png.string() +
                             "\n"               // 15
                             "cmd\n"            // 16
                             "select 1\n"       // 17
                             "run area\n"       // 18
                             "run list\n"       // 19
                             "select\n"         // 20
                             "run list\n"       // 21
                             "run dist\n"       // 22
                             "click 400,400\n"  // 23
                             "move 500,500\n"   // 24
                             "png " +
                             dist_png.string() +
                             "\n"           // 25
                             "key Esc\n");  // 26
    EXPECT_EQ(r[1]["tool"], "meas");
    EXPECT_EQ(r[3]["prompt"], "Odległość = 5 mm  ·  ΔX = 3  ·  ΔY = 4  ·  kąt 53,13°");
    EXPECT_EQ(r[3]["tool"], nullptr);
    EXPECT_EQ(r[5]["prompt"], "Punkt: X = 10,001  ·  Y = 0");
    EXPECT_EQ(r[9]["prompt"], "Zakończono.");
    EXPECT_EQ(r[13]["prompt"],
              "POLE: następny punkt (3 pkt) · Enter — policz · U — cofnij punkt  ·  teraz: pole 1250 "
              "mm², obwód 170,71 mm  ·  Esc — koniec");
    EXPECT_EQ(r[16]["prompt"], "Pole = 1250 mm²  ·  obwód = 170,71 mm  (3 punktów)");
    EXPECT_EQ(r[18]["prompt"],
              "Pole netto = 5000 mm² (0,005 m²)  ·  konturów: 1  ·  obwód konturów = 300 mm  ·  "
              "długość cięcia = 300 mm");
    EXPECT_EQ(r[18]["tool"], nullptr);
    EXPECT_EQ(r[19]["prompt"].get<std::string>().rfind(
                  "Zaznaczone: 1 (Polilinia 1)  ·  gabaryt 100 × 50 mm, od (0; 0)  ·  długość linii 300 mm  ·  "
                  "warstwy: 0  ·  ",
                  0),
              0u)
        << r[19]["prompt"];
    EXPECT_EQ(r[21]["prompt"], "INFO: najpierw zaznacz obiekty (klik lub okno), potem LI.");
    EXPECT_EQ(r[26]["prompt"], "Zakończono.");
    EXPECT_EQ(r[26]["tool"], nullptr);
    for (const json& rec : r) EXPECT_FALSE(rec.contains("undo")) << rec["line"];

    // The area's polygon is filled inside (pixel (440, 180) is world
    // (440, 420)); the distance's rubber line runs from (400, 200) to (500, 100).
    const QImage area(QString::fromStdString(area_png.string()));
    ASSERT_FALSE(area.isNull());
    const QColor bg = area.pixelColor(700, 400);
    EXPECT_FALSE(vm::test::near_color(area.pixelColor(440, 180), bg, 3));
    const QImage dist(QString::fromStdString(dist_png.string()));
    ASSERT_FALSE(dist.isNull());
    int lit = 0;
    for (int d = -2; d <= 2; ++d) lit += !vm::test::near_color(dist.pixelColor(450 + d, 150), bg, 3);
    EXPECT_GT(lit, 0);
}

// Calibration and move of an underlay whose file does not exist (the
// tools work on its rectangle): prompts, the typed "=500/2", the view
// fitted, one undo step each; the refusal without a visible underlay.
TEST(CanvasUnderlayTools, CalibrateAndMove) {
    const std::string with =
        R"({"entities":[{"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[10.0,0.0]}}}],
"underlays":[{"path":"/nonexistent/podklad.png","x":0.0,"y":0.0,"width":200.0,"px_w":200,"px_h":100,
"rotation":0.0,"opacity":0.5,"visible":true}]})";
    const auto r = drive(with,
                         "select 1\n"       // 1
                         "run ul:cal\n"     // 2
                         "click 10,10\n"    // 3
                         "click 10,10\n"    // 4
                         "click 110,10\n"   // 5
                         "click 300,300\n"  // 6
                         "cmd 0\n"          // 7
                         "cmd =500/2\n"     // 8
                         "doc\n"            // 9
                         "run undo\n"       // 10
                         "doc\n"            // 11
                         "run ul:move\n"    // 12
                         "cmd 0;0\n"        // 13
                         "cmd 10;20\n"      // 14
                         "doc\n"            // 15
                         "run ul:cal\n"     // 16
                         "cmd\n");          // 17
    EXPECT_EQ(r[2]["tool"], "ul");
    EXPECT_EQ(r[2]["selection"], json::array());
    EXPECT_EQ(r[2]["prompt"],
              "KALIBRUJ PODKŁAD: wskaż początek znanego wymiaru na obrazie (np. krawędź, otwór)  ·  Esc — koniec");
    EXPECT_EQ(r[3]["prompt"], "KALIBRUJ PODKŁAD: wskaż koniec tego wymiaru  ·  Esc — koniec");
    EXPECT_EQ(r[4]["prompt"], "To ten sam punkt — wskaż koniec wymiaru gdzie indziej.");
    const std::string measured =
        "KALIBRUJ PODKŁAD: zmierzono 100,000 mm — wpisz prawdziwą długość w mm i Enter  ·  Esc — anuluj";
    EXPECT_EQ(r[5]["prompt"], measured);
    EXPECT_EQ(r[6]["prompt"], measured);  // clicks after two points do nothing
    EXPECT_EQ(r[7]["prompt"], "Podaj prawdziwą długość w mm, np. 250 albo 12,5.");
    EXPECT_EQ(r[8]["prompt"], "Podkład przeskalowany ×2,5 — odcinek ma teraz 250 mm. Rysuj po nim (L, PL, O…).");
    EXPECT_EQ(r[8]["undo"], undo(1, 1, "Kalibruj podkład"));
    EXPECT_EQ(r[8]["tool"], nullptr);
    EXPECT_NE(r[8]["view"], r[7]["view"]);  // fitted to the drawing and the grown image
    const json& u = r[9]["doc"]["underlays"][0];
    EXPECT_DOUBLE_EQ(u["width"].get<double>(), 500.0);
    EXPECT_DOUBLE_EQ(u["x"].get<double>(), -15.0);
    EXPECT_DOUBLE_EQ(u["y"].get<double>(), -15.0);
    EXPECT_DOUBLE_EQ(r[11]["doc"]["underlays"][0]["width"].get<double>(), 200.0);
    EXPECT_DOUBLE_EQ(r[11]["doc"]["underlays"][0]["x"].get<double>(), 0.0);

    EXPECT_EQ(r[13]["prompt"], "PRZESUŃ PODKŁAD: wskaż nowe położenie (albo wpisz x,y)  ·  Esc — koniec");
    EXPECT_EQ(r[14]["prompt"], "Przesunięto podkład o (10,00; 20,00).");
    EXPECT_EQ(r[14]["view"], r[13]["view"]);  // a move does not fit
    EXPECT_EQ(r[14]["undo"], undo(1, 1, "Przesuń podkład"));
    EXPECT_DOUBLE_EQ(r[15]["doc"]["underlays"][0]["x"].get<double>(), 10.0);
    EXPECT_EQ(r[17]["prompt"], "Zakończono.");
    EXPECT_EQ(r[17]["tool"], nullptr);

    const auto none = drive("", "run ul:cal\nrun ul:move\n");
    for (int i : {1, 2}) {
        EXPECT_EQ(none[i]["prompt"], "Brak obrazu podkładowego — najpierw OBRAZ (Rysuj → Obraz podkładowy…).");
        EXPECT_EQ(none[i]["tool"], nullptr);
    }
}
