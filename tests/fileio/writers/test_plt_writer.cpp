// The PLT writer: the exact file of small drawings, pens, choice of
// entities, number forms, line packing and the file on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/model/dimension.h"
#include "core/model/entities.h"
#include "core/model/font_services.h"
#include "fileio/writers/plt/plt_writer.h"

namespace {

namespace fs = std::filesystem;
using vm::Document;
using vm::Pt;
using vm::plt::to_hpgl;

// Puts an entity on a layer and hands back the same pointer, so that it can be built, placed and
// added in one expression.
template <class T>
std::shared_ptr<T> on(std::shared_ptr<T> e, const std::string& layer) {
    e->layer = layer;
    return e;
}

// The file without its frame "IN;SPn;" ... "PU;SP0;IN;" CR LF, for one pen.
std::string body(const Document& doc) {
    std::string s = to_hpgl(doc).bytes;
    // Line breaks go first, so that the expected texts do not depend on where the writer wraps.
    for (std::size_t k; (k = s.find("\r\n")) != std::string::npos;) s.erase(k, 2);
    // For "IN;SP1;PU0,0;PD40,0;PU;SP0;IN;" a is 7, just past "SP1;", and b is 20, which leaves
    // "PU0,0;PD40,0;". With a second pen its SP command would stay in the result.
    const std::size_t a = s.find(';', s.find("SP")) + 1;
    const std::size_t b = s.rfind("PU;SP0;IN;");
    return s.substr(a, b - a);
}

TEST(PltWriter, CircleAndPenLayerLine) {
    Document doc;
    doc.ensure_layer("PIÓRO 3");
    doc.add(vm::make<vm::Circle>(Pt{10, 10}, 10.0));
    doc.add(on(vm::make<vm::Line>(Pt{0, 0}, Pt{20, 0}), "PIÓRO 3"));
    const auto w = to_hpgl(doc);
    // Coordinates are millimetres times 40. The circle starts at its rightmost point, (20, 10) or
    // 800,400, and turns 360 degrees about 400,400. Its layer name holds no pen number, so it gets
    // the free pen 1.
    EXPECT_EQ(w.bytes, "IN;SP1;PU800,400;PD;AA400,400,360;SP3;PU0,0;PD800,0;PU;SP0;IN;\r\n");
    EXPECT_EQ(w.result.objects, 2);
    EXPECT_EQ(w.result.pens, (vm::plt::PenMap{{"0", 1}, {"PIÓRO 3", 3}}));
    EXPECT_EQ(w.result.skipped, 0);
    // The extent joins both entities: the circle spans 0 to 20 each way, and the line adds nothing
    // beyond it.
    EXPECT_EQ(w.result.size_mm, (std::pair<double, double>{20.0, 20.0}));
}

TEST(PltWriter, PenNumbers) {
    struct Case {
        std::vector<std::string> layers;
        vm::plt::PenMap pens;
    };
    const Document doc;
    // Numbers in the names are reserved first, whatever the order: "A" comes before "PIÓRO 1" and
    // still gets 2. The other layers then take the lowest free pens in turn. Pen 0 does not count
    // as a number. Letter case, extra spaces and text after the digits do not matter, and two
    // layers may share a pen. In the last row X gets 1, and "PIÓRO" without a number gets 5, as 2,
    // 3 and 4 are taken.
    for (const Case& c : std::vector<Case>{
             {{"A", "PIÓRO 1", "B"}, {{"A", 2}, {"PIÓRO 1", 1}, {"B", 3}}},
             {{"PIÓRO 0", "PIÓRO 1"}, {{"PIÓRO 0", 2}, {"PIÓRO 1", 1}}},
             {{"pióro 2", "Pióro 2", "X", "PIÓRO 3x", "PIÓRO  4", "PIÓRO"},
              {{"pióro 2", 2}, {"Pióro 2", 2}, {"X", 1}, {"PIÓRO 3x", 3}, {"PIÓRO  4", 4}, {"PIÓRO", 5}}},
         }) {
        EXPECT_EQ(vm::plt::pen_map(doc, c.layers), c.pens);
    }
    // Written in pen order, equal pens in layer order.
    Document d;
    for (const char* l : {"A", "PIÓRO 1", "B"}) {
        d.ensure_layer(l);
        d.add(on(vm::make<vm::Line>(Pt{0, 0}, Pt{1, 0}), l));
    }
    EXPECT_EQ(to_hpgl(d).bytes,
              "IN;SP1;PU0,0;PD40,0;SP2;PU0,0;PD40,0;SP3;PU0,0;PD40,0;PU;SP0;IN;\r\n");
    // A layer missing from the table comes after the others, by name.
    Document e;
    // Z is added before Y, yet Y must get the lower pen, which tells order by name from order of
    // drawing.
    e.add(on(vm::make<vm::Line>(Pt{0, 0}, Pt{1, 0}), "Z"));
    e.add(on(vm::make<vm::Line>(Pt{0, 0}, Pt{1, 0}), "Y"));
    e.add(vm::make<vm::Line>(Pt{0, 0}, Pt{1, 0}));
    e.layers.erase("Z");  // adding made them; a drawing may still lack them
    e.layers.erase("Y");
    EXPECT_EQ(to_hpgl(e).result.pens, (vm::plt::PenMap{{"0", 1}, {"Y", 2}, {"Z", 3}}));
}

TEST(PltWriter, ArcsAndBulges) {
    struct Case {
        vm::EntityPtr e;
        std::string body;
    };
    // AA takes the centre and a signed sweep in degrees, counterclockwise positive; whole sweeps
    // have no decimals, others four. From 350 to 10 degrees the sweep is 20, across zero, and
    // equal angles mean a full turn. A bulge b sweeps 4·atan(b): -1 gives -180. For -1e-7 on a 20
    // mm chord the sweep is about -0.00002 degrees, and the centre lies 5e7 mm away, which is the
    // -2000000000 units expected.
    std::vector<Case> cases{
        {vm::make<vm::Arc>(Pt{0, 0}, 10.0, 0.0, 90.0), "PU400,0;PD;AA0,0,90;"},
        {vm::make<vm::Arc>(Pt{0, 0}, 10.0, 350.0, 10.0), "PU394,-69;PD;AA0,0,20;"},
        {vm::make<vm::Arc>(Pt{0, 0}, 10.0, 0.0, 45.25), "PU400,0;PD;AA0,0,45.2500;"},
        {vm::make<vm::Arc>(Pt{0, 0}, 10.0, 0.0, 0.0), "PU400,0;PD;AA0,0,360;"},
        {vm::make<vm::Polyline>(std::vector<vm::Vertex>{{0, 0, -1}, {20, 0, 0}}, false), "PU0,0;PD;AA400,0,-180;"},
        {vm::make<vm::Polyline>(std::vector<vm::Vertex>{{0, 0, 0}, {20, 0, 1}, {20, 20, 0}}, true),
         "PU0,0;PD800,0;AA800,400,180;PD0,0;"},
        // A sweep that rounds to zero at four decimals is 0, never -0.
        {vm::make<vm::Polyline>(std::vector<vm::Vertex>{{0, 0, -1e-7}, {20, 0, 0}}, false),
         "PU0,0;PD;AA400,-2000000000,0;"},
        // Below 1e-12 a bulge is straight; on a segment of no length it is nothing.
        {vm::make<vm::Polyline>(std::vector<vm::Vertex>{{0, 0, 1e-13}, {20, 0, 1}, {20, 0, 0}}, false),
         "PU0,0;PD800,0;"},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.add(c.e);
        EXPECT_EQ(body(doc), c.body);
        EXPECT_EQ(to_hpgl(doc).result.objects, 1);
    }
}

TEST(PltWriter, PenUpBetweenEntitiesAndShortLines) {
    Document doc;
    doc.add(vm::make<vm::Line>(Pt{0, 0}, Pt{10, 0}));
    // It starts where the first line ends, but the writer does not join entities: the pen is
    // lifted and sent to 400,0 again.
    doc.add(vm::make<vm::Line>(Pt{10, 0}, Pt{10, 10}));
    // 50.01 mm is 2000.4 units and rounds to the starting 2000. No PD follows, yet the entity
    // counts as written, unlike the one-vertex polyline below.
    doc.add(vm::make<vm::Line>(Pt{50, 50}, Pt{50.01, 50}));  // ends where it starts
    doc.add(vm::make<vm::Polyline>(std::vector<vm::Vertex>{{1, 1, 0}}, false));  // too few vertices
    EXPECT_EQ(body(doc), "PU0,0;PD400,0;PU400,0;PD400,400;PU2000,2000;");
    EXPECT_EQ(to_hpgl(doc).result.objects, 3);
}

TEST(PltWriter, UnitsRoundHalfToEven) {
    Document doc;
    // Sixteenths are exact in binary, so these are true ties: 2.5 goes down to 2 and 7.5 up to 8.
    // Rounding halves away from zero would give 3, and rounding them upwards would give -7 on the
    // negative side.
    doc.add(vm::make<vm::Line>(Pt{1.0 / 16, 3.0 / 16}, Pt{-1.0 / 16, -3.0 / 16}));
    EXPECT_EQ(body(doc), "PU2,8;PD-2,-8;");
}

TEST(PltWriter, ChoiceOfEntities) {
    Document doc;
    doc.ensure_layer("UKRYTA").visible = false;
    // If the hidden line were included, the size checked below would reach 500 mm.
    doc.add(on(vm::make<vm::Line>(Pt{0, 0}, Pt{500, 500}), "UKRYTA"));      // neither written nor counted
    auto axis = vm::make<vm::Line>(Pt{0, 0}, Pt{1, 0});
    axis->linetype = "CENTER";
    doc.add(axis);                                                         // skipped
    auto text = vm::make<vm::Text>();
    text->text = "A";
    doc.add(text);                                                         // skipped
    doc.add(vm::make<vm::PointEnt>(Pt{3, 3}));                             // skipped
    doc.add(vm::make<vm::Dimension>());                                    // skipped
    doc.add(vm::make<vm::Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5));              // written
    const auto w = to_hpgl(doc);
    // The axis, the text, the point and the dimension; the line on the hidden layer is not among
    // them.
    EXPECT_EQ(w.result.skipped, 4);
    EXPECT_EQ(w.result.objects, 1);
    // The hidden layer takes no pen, since only layers with something written are numbered here.
    EXPECT_EQ(w.result.pens, (vm::plt::PenMap{{"0", 1}}));
    EXPECT_NEAR(w.result.size_mm.first, 20, 1e-9);
    EXPECT_NEAR(w.result.size_mm.second, 10, 1e-6);
    // The ellipse is its flattened outline, closing on its first point.
    EXPECT_TRUE(w.bytes.starts_with("IN;SP1;PU400,0;PD")) << w.bytes;
    const std::string b = body(doc);
    EXPECT_TRUE(b.ends_with("PD400,0;")) << b;
}

TEST(PltWriter, LaserTextWithoutContoursIsCountedAsSkipped) {
    auto lt = vm::make<vm::LaserText>();
    lt->text = "AB";
    lt->height = 10;
    {
        // With no font services the text yields no contours. The block ends this replacement
        // before the check for real fonts below.
        const vm::ScopedFontServices none(nullptr);
        Document doc;
        // Each document gets its own clone, so the two halves of the test share no entity.
        doc.add(lt->clone());
        const auto w = to_hpgl(doc);
        EXPECT_EQ(w.result.objects, 0);
        EXPECT_EQ(w.result.skipped, 1);
        // No SP for a pen appears when nothing is drawn; only the frame is left.
        EXPECT_EQ(w.bytes, "IN;PU;SP0;IN;\r\n");
    }
    if (!vm::font_services()) GTEST_SKIP() << "no fonts installed";
    Document doc;
    doc.add(lt->clone());
    const auto w = to_hpgl(doc);
    EXPECT_EQ(w.result.objects, 1);
    EXPECT_EQ(w.result.skipped, 0);
    EXPECT_NE(w.bytes.find("PD"), std::string::npos);
}

// A value that is not a number, or one past any plotter's reach, was held
// at the limit and the file reported as written: the entity is left out,
// counted and named.
TEST(PltWriter, EntitiesBeyondThePlotterAreLeftOutByName) {
    Document doc;
    doc.add(std::make_shared<vm::Line>(Pt{0, 0}, Pt{10, 0}));
    auto c = std::make_shared<vm::Circle>(Pt{5, 5}, 1.0);
    // Only the radius is bad here. One unusable value, like the single far end of the line below,
    // drops the whole entity.
    c->radius = std::numeric_limits<double>::quiet_NaN();
    doc.add(c);
    doc.add(std::make_shared<vm::Line>(Pt{0, 0}, Pt{1e300, 0}));
    const auto w = to_hpgl(doc);
    EXPECT_EQ(w.result.objects, 1);
    EXPECT_EQ(w.result.skipped, 2);
    // The number is the entity's place in the drawing counted from 1, with the written line
    // included, so the first warning says 2.
    EXPECT_EQ(w.result.warnings,
              (std::vector<std::string>{"nie zapisano obiektu Okrąg nr 2: współrzędne poza zakresem pliku PLT",
                                        "nie zapisano obiektu Linia nr 3: współrzędne poza zakresem pliku PLT"}));
    EXPECT_EQ(w.bytes.find("1000000000000000"), std::string::npos) << w.bytes;
}

TEST(PltWriter, EmptyDrawingAndLongLines) {
    const Document empty;
    const auto w = to_hpgl(empty);
    EXPECT_EQ(w.bytes, "IN;PU;SP0;IN;\r\n");
    EXPECT_EQ(w.result.objects, 0);
    // A drawing without entities has a size of zero, not that of an unset box.
    EXPECT_EQ(w.result.size_mm, (std::pair<double, double>{0.0, 0.0}));

    Document doc;
    // The factors make commands of varied length, up to eight digits for the far lines (i = 299
    // starts at x 14765431), so that lines wrap at many different places.
    for (int i = 0; i < 300; ++i)
        doc.add(vm::make<vm::Line>(Pt{i * 1234.5678, -i * 7.0}, Pt{i * 1000.0 + 0.3, i * 2.5}));
    const std::string s = to_hpgl(doc).bytes;
    ASSERT_TRUE(s.ends_with("\r\n"));
    std::size_t lines = 0;
    // Each round takes one line and steps over its two break characters. The fatal check stops at
    // a tail without a break, where e would be no valid position.
    for (std::size_t a = 0; a < s.size();) {
        const std::size_t e = s.find("\r\n", a);
        ASSERT_NE(e, std::string::npos);
        const std::string line = s.substr(a, e - a);
        EXPECT_LE(line.size(), vm::plt::LINE_CHARS);
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.back(), ';') << line;                     // no command split
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(line[0]))) << line;
        for (char c : line) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-.,;", c)) << c;
        a = e + 2;
        ++lines;
    }
    EXPECT_GT(lines, 100u);
    // A line is ended only when the next command would not fit.
    const std::size_t first = s.find("\r\n");
    // The first line has as many characters as the index of its break. The next command runs from
    // first + 2 to its semicolon: with a line of 70 and a command of 12, LINE_CHARS has to be
    // below 82.
    const std::size_t next_end = s.find(';', first + 2);
    EXPECT_GT(first + (next_end + 1 - (first + 2)), vm::plt::LINE_CHARS);
}

// Lives until the program ends, so the table of refusals can keep its address.
const Document& empty_doc() {
    static const Document d;
    return d;
}

TEST(PltWriter, WritesTheFileAndNamesOneThatCannotBeWritten) {
    // The process number keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("vm_plt_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Document doc;
    doc.add(vm::make<vm::Circle>(Pt{10, 10}, 10.0));
    const fs::path p = dir / "a.plt";
    const auto r = vm::plt::export_hpgl(doc, p.string());
    EXPECT_EQ(r.objects, 1);
    // Binary mode, so that no platform turns CR LF into something else before the comparison.
    std::ifstream f(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, to_hpgl(doc).bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
    // Nothing to plot: no file, the words every output uses; texts only:
    // nothing to cut.
    const fs::path none = dir / "pusty.plt";
    Document texts;
    auto text = vm::make<vm::Text>();
    text->text = "opis";
    texts.add(text);
    const std::pair<const Document*, std::string> refusals[] = {
        {&empty_doc(), "Rysunek jest pusty."},
        {&texts, "Rysunek nie zawiera nic do cięcia (tylko opisy, wymiary albo osie) — plik byłby pusty."},
    };
    for (const auto& [d, message] : refusals) {
        // The failure line is reached only when no error was thrown. An error of another type
        // leaves the test and fails it as well.
        try {
            vm::plt::export_hpgl(*d, none.string());
            ADD_FAILURE() << message;
        } catch (const vm::UserError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_FALSE(fs::exists(none));
    }
    // The drawing has something to cut, so neither refusal above applies and the error comes from
    // saving: the parent directory does not exist and must not be quietly created.
    const std::string bad = (dir / "missing" / "b.plt").string();
    try {
        vm::plt::export_hpgl(doc, bad);
        ADD_FAILURE();
    } catch (const vm::UserError& e) {
        // The safe-save routine's message: the file, then why.
        EXPECT_TRUE(std::string(e.what()).starts_with("Nie można zapisać pliku „" + bad + "”: ")) << e.what();
    }
    fs::remove_all(dir);
}

}  // namespace
