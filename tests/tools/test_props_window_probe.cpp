// The selection bar and the properties page end to end through `vmprobe
// window`: the examples of their behaviour played as a user would (clicks on
// the reference grid, values typed with Enter, a colour picked from the list,
// a value label clicked), with pictures of the bar over the drawing and of
// the page with its measurements in build/test_output/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QImage>

#include <nlohmann/json.hpp>

#include "core/model/finite_entity.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/pixels.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A clipboard drawing of the given rows in the build folder.
std::string drawing(const std::string& name, const std::vector<std::string>& rows) {
    // The file is named after `name`, so a second call with the same name overwrites the first
    // drawing. Tests that need separate drawings pass different names, such as "rect" and "rect2".
    const fs::path p = fs::path(vm::test::binary_dir()) / "test_ui_probe" / (name + ".json");
    fs::create_directories(p.parent_path());
    std::string ents;
    // The rows go in as raw JSON text, joined by commas; the comma is left out only while `ents`
    // is still empty, so every row must be a complete object.
    for (const std::string& r : rows) ents += (ents.empty() ? "" : ",") + r;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the path is returned and the program opens it.
    std::ofstream(p) << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)" << ents << "]}";
    return p.string();
}

// Numbers go through the JSON writer, which keeps a double exactly and uses a decimal point in
// every locale: pt(12, 12) gives {"__t":[12.0,12.0]}.
std::string pt(double x, double y) {
    return R"({"__t":[)" + json(x).dump() + "," + json(y).dump() + "]}";
}
// `extra` is spliced in ahead of "p1", so it must be empty or end with its own comma, as in
// "color":1, for a red line.
std::string line(double x1, double y1, double x2, double y2, const std::string& extra = "") {
    return R"({"cls":"Line","st":{)" + extra + R"("p1":)" + pt(x1, y1) + R"(,"p2":)" + pt(x2, y2) + "}}";
}
std::string circle(double x, double y, double r) {
    return R"({"cls":"Circle","st":{"center":)" + pt(x, y) + R"(,"radius":)" + json(r).dump() + "}}";
}
// A closed outline 100 wide and 50 high. Its first vertex is the lower left corner at (0; 0),
// which the resize test relies on when it measures from vertex 0.
const std::string RECT = R"({"cls":"Polyline","st":{"vertices":[[0,0,0],[100,0,0],[100,50,0],[0,50,0]],"closed":true}})";

// Only the folder is made here; the picture itself is written by the script's `png` line. The path
// goes into that line without quotes.
std::string output_png(const std::string& name) {
    const fs::path p = fs::path(vm::test::binary_dir()) / "test_output" / name;
    fs::create_directories(p.parent_path());
    return p.string();
}

// The texts of a place's fields by their names.
std::map<std::string, std::string> values(const json& rec) {
    // Fields lacking a name or a text are skipped. A caller that reads a missing name with [] gets
    // an empty string, so the absence shows up as a failed comparison and not as a crash.
    std::map<std::string, std::string> out;
    for (const json& f : rec["fields"])
        if (f.contains("name") && f.contains("text")) out[f["name"]] = f["text"];
    return out;
}

// The field of a form row by its caption.
json row(const json& rec, const std::string& label) {
    // The caption is compared whole, with its colon: "Długość:" here, although the script
    // addresses the same field as props/Długość.
    for (const json& f : rec["fields"])
        if (f.value("label", "") == label) return f;
    // A missing row comes back as null. Reading ["text"] from that result gives null, which fails
    // the comparison, while calling value() on it throws and ends the test.
    return nullptr;
}

// A field by its name.
json named(const json& rec, const std::string& name) {
    for (const json& f : rec["fields"])
        if (f.value("name", "") == name) return f;
    return nullptr;
}

// The text of the control that follows the label `caption` in a dump.
std::string after(const json& rec, const std::string& caption) {
    // The value is found by position: the control right after the first one whose text equals the
    // caption. It works only while a caption and its value stay neighbours in the dump.
    const json& c = rec["dump"]["controls"];
    // Written as i + 1 < size because size() is unsigned: size - 1 would wrap round for an empty
    // list. It also keeps c[i + 1] within the list.
    for (std::size_t i = 0; i + 1 < c.size(); ++i)
        if (c[i].value("text", "") == caption) return c[i + 1].value("text", "");
    return "(brak)";
}

// The result refers into `rec`, so the record must outlive it. The static null gives an unknown id
// something to refer to; reading ["st"] from it then throws, since it is const.
const json& entity(const json& rec, int id) {
    for (const json& e : rec["doc"]["entities"])
        if (e["id"] == id) return e;
    static const json none;
    return none;
}

}  // namespace

// The same rectangle is read from two reference points, then moved by typing an X for the second
// one. The picture is taken last, after the dumps that give the geometry for the pixel checks.
TEST(PropsWindowProbe, TheBarShowsARectanglePerReferenceAndMovesIt) {
    const std::string png = output_png("selbar_over_drawing.png");
    const auto r = vm::test::ui_records("window", drawing("rect", {RECT}),
                                        "select 1\n"
                                        "idle\n"
                                        "ui click \"selbar/Punkt odniesienia: lewy dolny\"\n"
                                        "state selbar\n"
                                        "ui click \"selbar/Punkt odniesienia: środek\"\n"
                                        "state selbar\n"
                                        "ui type selbar/@x \"60\\n\"\n"
                                        "run fit\n"
                                        "settle\n"
                                        "dump window\n"
                                        "dump selbar\n"
                                        "png " +
                                            png + "\n");
    // Record 0 is the opening of the drawing and each script line adds one, so twelve lines give
    // thirteen records and r[k] belongs to the k-th line. The other tests here count the same way;
    // a line added to a script shifts the indices after it.
    ASSERT_EQ(r.size(), 13u);
    auto v = values(r[4]);
    EXPECT_EQ((std::vector<std::string>{v["x"], v["y"], v["w"], v["h"], v["sx"], v["sy"], v["rot"]}),
              (std::vector<std::string>{"0", "0", "100", "50", "100", "100", "0"}));
    EXPECT_EQ(v["info"], "Zaznaczono: 1");
    // With the centre as reference the 100 × 50 rectangle stands at (50; 25). Typing 60 for X
    // therefore moves it by 60 − 50 = 10, which is the step the prompt reports.
    v = values(r[6]);
    EXPECT_EQ(v["x"], "50");
    EXPECT_EQ(v["y"], "25");
    EXPECT_EQ(r[7]["prompt"], "Przesunięto o (10; 0)  (Ctrl+Z — cofnij)");
    EXPECT_EQ(r[7]["undo"]["count"], 1);
    EXPECT_EQ(r[7]["undo"]["text"], "Pozycja X");
    EXPECT_EQ(r[7]["selection"], json::array({1}));
    // The bar stands over the bottom of the drawing: the canvas's last rows
    // show the bar's paper colour at its right end (beside the information
    // label), the rows just above it the dark drawing.
    json canvas;
    // The canvas geometry is read as x, y, width, height. If no canvas is in the dump, `canvas`
    // stays null and the assertion below stops the test before the indexing.
    for (const json& c : r[10]["dump"]["controls"])
        if (c["kind"] == "canvas") canvas = c["geom"];
    ASSERT_TRUE(canvas.is_array());
    // Eight pixels in from the canvas's right edge, to land on bare paper and not on a control or
    // the border.
    const int right = canvas[0].get<int>() + canvas[2].get<int>() - 8;
    const int bottom = canvas[1].get<int>() + canvas[3].get<int>();
    const int bar_h = r[11]["dump"]["size"][1];
    const QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    // Half the bar's height above the canvas's bottom is the middle of the bar; ten pixels above
    // its full height is already drawing. The paper has a red of 245, so a limit of 40 tells the
    // two apart clearly.
    EXPECT_TRUE(vm::test::near_color(img.pixelColor(right, bottom - bar_h / 2), QColor(0xF5, 0xF2, 0xED)));
    const QColor drawing_bg = img.pixelColor(right, bottom - bar_h - 10);
    EXPECT_LT(drawing_bg.red(), 40);
}

// The width is typed without Enter first, so the state in between shows the preview alone; Enter
// then makes the one undo step.
TEST(PropsWindowProbe, TheLockPreviewsAResizeOfOneStepAndZeroScaleIsRefused) {
    const auto r = vm::test::ui_records("window", drawing("rect2", {RECT}),
                                        "select 1\n"
                                        "ui type selbar/@w 170+50\n"
                                        "state selbar\n"
                                        "ui key selbar/@w Enter\n"
                                        "state selbar\n"
                                        "ui type selbar/@sx \"0\\n\"\n"
                                        "doc\n");
    ASSERT_EQ(r.size(), 8u);
    // 170+50 is worked out to 220, a factor of 2.2 on the width of 100. The locked height follows:
    // 50 × 2.2 = 110, already before Enter.
    EXPECT_EQ(values(r[3])["h"], "110");
    EXPECT_EQ(r[4]["undo"]["count"], 1);
    EXPECT_EQ(r[4]["undo"]["text"], "Rozmiar");
    auto v = values(r[5]);
    EXPECT_EQ(v["w"], "220");
    EXPECT_EQ(v["h"], "110");
    // After the resize the scale fields read 100 again: they are relative to the present size, not
    // to the size before the step.
    EXPECT_EQ(v["sx"], "100");
    EXPECT_EQ(v["sy"], "100");
    EXPECT_EQ(r[6]["prompt"], "Wartość musi być większa od zera.");
    // Still the one step of the resize: the refused zero adds nothing to the history.
    EXPECT_EQ(r[6]["undo"]["count"], 1);
    const json& verts = entity(r[7], 1)["st"]["vertices"];
    double xmax = -1e9, ymax = -1e9;
    for (const json& p : verts) {
        xmax = std::max(xmax, p[0].get<double>());
        ymax = std::max(ymax, p[1].get<double>());
    }
    // Sizes are taken as distances from vertex 0, the lower left corner, so the check holds
    // whichever point stayed in place during the resize.
    EXPECT_NEAR(xmax - verts[0][0].get<double>(), 220, 1e-9);
    EXPECT_NEAR(ymax - verts[0][1].get<double>(), 110, 1e-9);
}

// Three equal circles and a diameter dimension are selected together. The width field then serves
// as their common diameter, and the new value must change each radius but no centre.
TEST(PropsWindowProbe, HolesWithTheirDimensionGetOneNewDiameter) {
    const std::string dim = R"({"cls":"Dimension","st":{"kind":"diameter","p1":)" + pt(0, 0) +
                            R"(,"radius":5.0,"loc":)" + pt(12, 12) + "}}";
    const auto r = vm::test::ui_records(
        "window", drawing("holes", {circle(0, 0, 5), circle(30, 0, 5), circle(60, 20, 5), dim}),
        "select 1 2 3 4\n"
        "dump selbar\n"
        "ui type selbar/@w \"12\\n\"\n"
        "doc\n");
    ASSERT_EQ(r.size(), 5u);
    std::vector<std::string> texts;
    for (const json& c : r[2]["dump"]["controls"]) texts.push_back(c.value("text", ""));
    // Controls without a text were stored as empty strings, so a search for a real caption cannot
    // match them by accident.
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("Średnica Ø"));
    EXPECT_TRUE(has("Otwory: 3 × Ø10"));
    EXPECT_FALSE(has("Rozmiar Y"));
    EXPECT_EQ(r[3]["undo"]["count"], 1);
    EXPECT_EQ(r[3]["undo"]["text"], "Średnica");
    const std::vector<std::pair<double, double>> centres{{0, 0}, {30, 0}, {60, 20}};
    // Ids follow the order of the rows and start at 1, hence the index id - 1; the dimension is
    // number 4. The typed 12 is a diameter, so each radius becomes 6.
    for (int id = 1; id <= 3; ++id) {
        const json& st = entity(r[4], id)["st"];
        EXPECT_DOUBLE_EQ(st["radius"].get<double>(), 6.0) << id;
        EXPECT_DOUBLE_EQ(st["center"]["__t"][0].get<double>(), centres[id - 1].first);
        EXPECT_DOUBLE_EQ(st["center"]["__t"][1].get<double>(), centres[id - 1].second);
    }
}

TEST(PropsWindowProbe, ALineTakesItsLengthAndTenLinesTakeOneColourStep) {
    const auto r = vm::test::ui_records("window", drawing("line", {line(0, 0, 10, 0)}),
                                        "select 1\n"
                                        "ui set props/Długość 0\n"
                                        "ui key props/Długość Enter\n"
                                        "state props\n"
                                        "ui set props/Długość 12,5\n"
                                        "ui key props/Długość Enter\n"
                                        "doc\n");
    ASSERT_EQ(r.size(), 8u);
    // A length of 0 is refused: the field goes back to the drawing's 10 and the history stays
    // empty. The next entry, 12,5 with a decimal comma, is the first step.
    EXPECT_EQ(row(r[4], "Długość:")["text"], "10");
    EXPECT_EQ(r[4]["undo"]["count"], 0);
    EXPECT_EQ(r[6]["undo"]["count"], 1);
    EXPECT_EQ(r[6]["undo"]["text"], "Długość");
    EXPECT_DOUBLE_EQ(entity(r[7], 1)["st"]["p2"]["__t"][0].get<double>(), 12.5);

    std::vector<std::string> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(line(0, i, 10, i, i == 2 || i == 5 || i == 8 ? R"("color":1,)" : ""));
    const auto c = vm::test::ui_records("window", drawing("ten", rows),
                                        "select 1 2 3 4 5 6 7 8 9 10\n"
                                        "state props\n"
                                        "ui choose props/Kolor \"Czerwony  (1)\"\n"
                                        "doc\n"
                                        "cmd U\n"
                                        "doc\n");
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(row(c[2], "Kolor:")["text"], "*różne*");
    EXPECT_EQ(c[3]["undo"]["count"], 1);
    EXPECT_EQ(c[3]["undo"]["text"], "Kolor → Czerwony");
    // Counts the objects of colour 1. An object with no "color" key gives null, which is not equal
    // to 1, so it counts as not red.
    auto red = [](const json& rec) {
        int n = 0;
        for (const json& e : rec["doc"]["entities"]) n += e["st"].value("color", json()) == 1;
        return n;
    };
    EXPECT_EQ(red(c[4]), 10);
    EXPECT_EQ(c[5]["undo"]["index"], 0);  // one undo takes all seven back
    // Back to the three that were red from the start; the undo restores each line's own former
    // colour and does not clear them all.
    EXPECT_EQ(red(c[6]), 3);
}

TEST(PropsWindowProbe, ASquareWithAHoleWeighsAndItsMaterialIsKept) {
    // Both runs get this folder through --data. That lets the second start find the material
    // chosen in the first, and a fresh folder makes the first start with the default one.
    vm::test::TempFolder data;
    const std::string png = output_png("props_page_measurements.png");
    const std::string sq = drawing("square", {line(0, 0, 100, 0), line(100, 0, 100, 100), line(100, 100, 0, 100),
                                              line(0, 100, 0, 0), circle(50, 50, 5)});
    const std::string keep = "--data " + data.path().string();
    const auto r = vm::test::ui_records("window", sq,
                                        "select 1 2 3 4 5\n"
                                        "dump props\n"
                                        "ui click \"props/@Pole netto\"\n"
                                        "ui choose props/Materiał \"Aluminium (2,7 g/cm³)\"\n"
                                        "dump props\n"
                                        "setting props_material\n"
                                        "idle\n"
                                        "png " +
                                            png + "\n",
                                        keep);
    ASSERT_EQ(r.size(), 9u);
    // 100 × 100 less the hole of radius 5: 10 000 − 78,54 = 9 921,46 mm². The thousands are parted
    // by a no-break space, so an ordinary space here would not match.
    EXPECT_EQ(after(r[2], "Pole netto:"), "9\u00A0921,46 mm² (0,0099 m²)");
    // 99,2146 cm² × 7,85 g/cm³ gives 0,156 kg at a thickness of 2 mm. At the same thickness the
    // 2,7 g/cm³ of aluminium gives the 0,054 kg expected after the change.
    EXPECT_EQ(after(r[2], "Masa:"), "0,156 kg");
    EXPECT_EQ(after(r[2], "Materiał:"), "Stal czarna (7,85 g/cm³)");
    // A click on the value's label copies the bare number, with neither the thousands space nor
    // the unit, so it can be pasted as a number.
    EXPECT_EQ(r[3]["signals"], json::parse(R"([["clipboard", "changed", "9921,46"]])"));
    EXPECT_EQ(after(r[5], "Masa:"), "0,054 kg");
    EXPECT_EQ(r[6]["setting"]["props_material"], "Aluminium");
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());

    // The next start weighs aluminium.
    const auto again = vm::test::ui_records("window", sq, "select 1 2 3 4 5\ndump props\n", keep);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(after(again[2], "Materiał:"), "Aluminium (2,7 g/cm³)");
    EXPECT_EQ(after(again[2], "Masa:"), "0,054 kg");
}

// A value left for another field, with Tab or a click, is taken as Enter
// takes it, one step each, and the field that got the focus keeps it
// through the page's rebuild; a value refused on the way is said as Enter
// says it and the field shows the drawing's value again; a field left
// unchanged, or after Esc, takes nothing.
TEST(PropsWindowProbe, AValueLeftForAnotherFieldIsTakenAsEnterTakesIt) {
    // One row of the table below: the input to play and the state expected after it. An empty
    // `prompt` or `focus` means that it is not checked.
    struct Case {
        std::string what;
        bool page;  // the properties page of a circle Ø50 at (100; 60), else the bar of a line centred at (0; 0)
        std::string script;
        double x, y;  // the centre afterwards
        int steps;
        std::string prompt;  // "" where it does not matter
        std::vector<std::pair<std::string, std::string>> shown;
        std::string focus;  // the field that has the keyboard at the end; "#name" a control by its name
    };
    const std::string X = "props/Środek X";
    // `steps` counts the values really taken. In the first case 110 is taken by Tab and 70 by
    // Enter, so two steps; values refused, put back by Esc or typed as they were give none.
    const Case cases[] = {
        {"the page: 110, Tab, 70, Enter",
         true,
         "ui click \"" + X + "\"\ntype 110\nkey Tab\ntype 70\nkey Enter\n",
         110,
         70,
         2,
         "",
         {{"Środek X:", "110"}, {"Środek Y:", "70"}},
         "Środek Y:"},
        {"the page: 110 and a click into another field",
         true,
         "ui click \"" + X + "\"\ntype 110\nui click props/Promień\n",
         110,
         60,
         1,
         "",
         {{"Środek X:", "110"}, {"Promień:", "25"}},
         "Promień:"},
        {"the page: the last field left with Tab for the material list",
         true,
         "ui click props/Średnica\ntype 60\nkey Tab\n",
         100,
         60,
         1,
         "",
         {{"Promień:", "30"}},
         "#props_material"},
        {"the page: a value beyond the range left with Tab",
         true,
         "ui click \"" + X + "\"\ntype 3000000000\nkey Tab\n",
         100,
         60,
         0,
         std::string(vm::BEYOND_RANGE),
         {{"Środek X:", "100"}},
         "Środek Y:"},
        {"the page: fields left unchanged or typed as they were",
         true,
         "ui click \"" + X + "\"\nkey Tab\ntype 60\nkey Tab\n",
         100,
         60,
         0,
         "",
         {{"Środek Y:", "60"}},
         "Promień:"},
        {"the page: Esc puts the value back",
         true,
         "ui click \"" + X + "\"\ntype 110\nkey Esc\nkey Tab\n",
         100,
         60,
         0,
         "",
         {{"Środek X:", "100"}},
         ""},
        {"the bar: 5, Tab, 20, Enter",
         false,
         "ui click selbar/@x\ntype 5\nkey Tab\ntype 20\nkey Enter\n",
         5,
         20,
         2,
         "",
         {{"x", "5"}, {"y", "20"}},
         "y"},
        {"the bar: no number left with Tab",
         false,
         "ui click selbar/@x\ntype abc\nkey Tab\n",
         0,
         0,
         0,
         "Nieprawidłowa wartość: abc (Nieznana nazwa „abc”.)",
         {{"x", "0"}},
         "y"},
    };
    // Each case starts the program anew on a freshly written drawing, so no history or focus
    // carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string place = c.page ? "props" : "selbar";
        const auto r = vm::test::ui_records(
            "window",
            c.page ? drawing("left_circle", {circle(100, 60, 25)}) : drawing("left_line", {line(-10, -5, 10, 5)}),
            "select 1\nidle\n" + c.script + "idle\nstate " + place + "\ndoc\n");
        ASSERT_GE(r.size(), 3u);
        // The scripts differ in length, so the records are counted from the end: the last is
        // `doc`, the one before it `state`.
        const json& fields = r[r.size() - 2];
        const json& st = entity(r.back(), 1)["st"];
        // A line has no centre of its own, so it is the mean of its ends: moved by 5, the ends at
        // −10 and 10 become −5 and 15, and the mean is 5.
        const double x = c.page ? st["center"]["__t"][0].get<double>()
                                : (st["p1"]["__t"][0].get<double>() + st["p2"]["__t"][0].get<double>()) / 2;
        const double y = c.page ? st["center"]["__t"][1].get<double>()
                                : (st["p1"]["__t"][1].get<double>() + st["p2"]["__t"][1].get<double>()) / 2;
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_EQ(r.back()["undo"]["count"], c.steps);
        if (!c.prompt.empty()) {
            EXPECT_EQ(r.back()["prompt"], c.prompt);
        }
        // The page's fields by their captions, the bar's by their keys.
        const auto field = [&](const std::string& key) { return c.page ? row(fields, key) : named(fields, key); };
        for (const auto& [key, text] : c.shown) EXPECT_EQ(field(key).value("text", ""), text) << key;
        // rfind from position 0 matches only at the start, so this asks whether the name begins
        // with "#". Such a control is looked up in the window's focus record, since it is not one
        // of the place's captioned fields.
        if (c.focus.rfind('#', 0) == 0) {
            EXPECT_EQ(r.back()["focus"].value("name", ""), c.focus.substr(1));
        } else if (!c.focus.empty()) {
            EXPECT_TRUE(field(c.focus).value("focus", false)) << r.back()["focus"];
        }
    }
}
