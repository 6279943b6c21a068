// The point-picking inquiries (distance, point, area by points) and the
// underlay tools (calibrate, move) as engine tools without a window: their
// prompts, answers, previews, refusals and undo steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/model/document.h"
#include "core/model/finite_entity.h"
#include "core/model/underlay.h"
#include "engine/inquiry/meas_tool.h"
#include "engine/ultools/ul_tool.h"
#include "support/tool_run.h"

using namespace vm;
using inquiry::MeasMode;
using inquiry::MeasTool;
using ultools::UlMode;
using ultools::UnderlayTool;

namespace {

const std::string END = "  ·  Esc — koniec";

void meas(test::ToolRun& t, MeasMode m) { t.start(std::make_unique<MeasTool>(m)); }

const MeasTool& meas_of(const test::ToolRun& t) { return static_cast<const MeasTool&>(*t.tool); }

Underlay image(double x, double y, double width, int px_w = 200, int px_h = 100) {
    Underlay u;
    u.path = "/nonexistent/scan.png";
    u.x = x;
    u.y = y;
    u.width = width;
    u.px_w = px_w;
    u.px_h = px_h;
    return u;
}

}  // namespace

TEST(Inquiry, DistReport) {
    struct Case {
        Pt a, b;
        std::string want;
    };
    const Case cases[] = {
        {{0, 0}, {3, 4}, "Odległość = 5 mm  ·  ΔX = 3  ·  ΔY = 4  ·  kąt 53,13°"},
        {{1, 1}, {1, 1}, "Odległość = 0 mm  ·  ΔX = 0  ·  ΔY = 0  ·  kąt 0°"},
        {{0, 0}, {0, -2}, "Odległość = 2 mm  ·  ΔX = 0  ·  ΔY = -2  ·  kąt 270°"},
        {{0, 0}, {-1.23456, 0}, "Odległość = 1,235 mm  ·  ΔX = -1,235  ·  ΔY = 0  ·  kąt 180°"},
    };
    for (const Case& c : cases) EXPECT_EQ(inquiry::dist_report(c.a, c.b), c.want);
    EXPECT_EQ(inquiry::point_report({10.0005, 0}), "Punkt: X = 10,001  ·  Y = 0");
}

TEST(Inquiry, DistanceAndPoint) {
    test::ToolRun d;
    meas(d, MeasMode::Dist);
    EXPECT_EQ(d.last(), "ODLEGŁOŚĆ: wskaż pierwszy punkt (albo wpisz x,y)" + END);
    EXPECT_EQ(d.tool->name(), "meas");
    EXPECT_TRUE(d.tool->cursor_rule(d.cx()).snap);
    d.click({0, 0});
    EXPECT_EQ(d.last(), "ODLEGŁOŚĆ: wskaż drugi punkt (albo x,y · @dx,dy)" + END);
    d.move({3, 4});
    const tool::Preview pv = d.preview();
    ASSERT_EQ(pv.rubbers.size(), 1u);
    EXPECT_EQ(pv.rubbers[0].label, "L=5.000");
    d.click({3, 4});
    EXPECT_TRUE(d.done);
    EXPECT_EQ(d.last(), "Odległość = 5 mm  ·  ΔX = 3  ·  ΔY = 4  ·  kąt 53,13°");
    EXPECT_EQ(d.stack.count(), 0u);

    // Typed: an absolute first point, then one relative to it.
    test::ToolRun r;
    meas(r, MeasMode::Dist);
    r.text("1;1");
    r.text("@3,4");  // x,y: without ";" the comma separates
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.last(), "Odległość = 5 mm  ·  ΔX = 3  ·  ΔY = 4  ·  kąt 53,13°");

    test::ToolRun p;
    meas(p, MeasMode::Id);
    EXPECT_EQ(p.last(), "WSPÓŁRZĘDNE: wskaż punkt" + END);
    p.click({10.0005, 0});
    EXPECT_TRUE(p.done);
    EXPECT_EQ(p.last(), "Punkt: X = 10,001  ·  Y = 0");

    // "@" without a point is absolute; an unreadable text keeps waiting.
    test::ToolRun q;
    meas(q, MeasMode::Id);
    q.text("abc");
    EXPECT_FALSE(q.done);
    EXPECT_EQ(q.last(), "Wskaż punkt myszą albo wpisz x,y (x;y z przecinkiem dziesiętnym).");
    q.text("@2,5;1");
    EXPECT_EQ(q.last(), "Punkt: X = 2,5  ·  Y = 1");

    // An empty Enter ends with "Zakończono.".
    test::ToolRun e;
    meas(e, MeasMode::Dist);
    e.click({0, 0});
    e.text("");
    EXPECT_TRUE(e.done);
    EXPECT_EQ(e.last(), "Zakończono.");
}

TEST(Inquiry, AreaPointByPoint) {
    test::ToolRun t;
    meas(t, MeasMode::Area);
    EXPECT_EQ(t.last(), "POLE: wskaż pierwszy punkt obrysu (albo zaznacz kontury i POLE)" + END);
    t.text("U");  // nothing to take back: the prompt again
    EXPECT_EQ(t.last(), "POLE: wskaż pierwszy punkt obrysu (albo zaznacz kontury i POLE)" + END);
    t.click({0, 0});
    t.click({0, 0});  // a repeat is no corner
    EXPECT_EQ(meas_of(t).points().size(), 1u);
    t.click({10, 0});
    EXPECT_EQ(t.last(), "POLE: następny punkt (2 pkt) · Enter — policz · U — cofnij punkt" + END);
    t.click({10, 10});
    EXPECT_EQ(t.last(),
              "POLE: następny punkt (3 pkt) · Enter — policz · U — cofnij punkt  ·  teraz: pole 50 mm², "
              "obwód 34,14 mm" +
                  END);
    t.text("cofnij");
    EXPECT_EQ(meas_of(t).points().size(), 2u);
    t.text("@0;10");  // relative to (10, 0)
    t.click({0, 10});
    // The preview: the polygon with the cursor, dashed, filled at alpha 40,
    // and its figures with a decimal point.
    t.move({-5, 5});
    const tool::Preview pv = t.preview();
    ASSERT_EQ(pv.polygons.size(), 1u);
    EXPECT_EQ(pv.polygons[0].pts.size(), 5u);
    EXPECT_EQ(pv.polygons[0].pen, tool::Pen::Dash);
    EXPECT_EQ(pv.polygons[0].fill_alpha, 40);
    ASSERT_EQ(pv.notes.size(), 1u);
    EXPECT_EQ(pv.notes[0].text, "Pole 125.00 mm²   obwód 44.14");
    t.text("");
    EXPECT_TRUE(t.done);
    EXPECT_EQ(t.last(), "Pole = 100 mm²  ·  obwód = 40 mm  (4 punktów)");

    // Two points and Enter: no area.
    test::ToolRun two;
    meas(two, MeasMode::Area);
    two.click({0, 0});
    two.click({5, 0});
    two.text("");
    EXPECT_TRUE(two.done);
    EXPECT_EQ(two.last(), "Zakończono.");
}

TEST(UnderlayTools, RefusedWithoutAVisibleUnderlay) {
    test::ToolRun t;
    Underlay hidden = image(0, 0, 100);
    hidden.visible = false;
    t.doc.underlays.push_back(hidden);
    t.start(std::make_unique<UnderlayTool>(UlMode::Cal));
    EXPECT_TRUE(t.done);
    EXPECT_EQ(t.last(), "Brak obrazu podkładowego — najpierw OBRAZ (Rysuj → Obraz podkładowy…).");
}

// The done-when case: measured 100 mm, typed 250: 2.5 times larger about
// the first point, one undo step, the view to be fitted.
TEST(UnderlayTools, CalibrationScalesAboutTheFirstPoint) {
    test::ToolRun t;
    t.doc.underlays.push_back(image(0, 0, 200));
    t.selection = {42};
    t.start(std::make_unique<UnderlayTool>(UlMode::Cal));
    EXPECT_TRUE(t.selection.empty());
    EXPECT_EQ(t.tool->name(), "ul");
    EXPECT_FALSE(t.tool->cursor_rule(t.cx()).snap);
    EXPECT_EQ(t.last(), "KALIBRUJ PODKŁAD: wskaż początek znanego wymiaru na obrazie (np. krawędź, otwór)" + END);
    t.click({10, 10});
    EXPECT_EQ(t.last(), "KALIBRUJ PODKŁAD: wskaż koniec tego wymiaru" + END);
    t.click({10, 10});
    EXPECT_EQ(t.last(), "To ten sam punkt — wskaż koniec wymiaru gdzie indziej.");
    t.move({60, 10});
    EXPECT_EQ(t.preview().rubbers.at(0).label, "L=50,00");
    t.click({110, 10});
    EXPECT_EQ(t.last(),
              "KALIBRUJ PODKŁAD: zmierzono 100,000 mm — wpisz prawdziwą długość w mm i Enter  ·  Esc — anuluj");
    const std::size_t shown = t.shown.size();
    t.click({300, 300});  // after two points further clicks do nothing
    EXPECT_EQ(t.shown.size(), shown);
    t.move({500, 500});  // with both points the rubber line keeps their distance
    EXPECT_EQ(t.preview().rubbers.at(0).b, Pt(110, 10));
    EXPECT_EQ(t.preview().rubbers.at(0).label, "L=100,00");
    for (const char* bad : {"", "abc", "0", "-5"}) {
        if (!*bad) continue;
        t.text(bad);
        EXPECT_EQ(t.last(), "Podaj prawdziwą długość w mm, np. 250 albo 12,5.") << bad;
    }
    EXPECT_EQ(t.stack.count(), 0u);
    t.text("250");
    EXPECT_TRUE(t.done);
    EXPECT_TRUE(static_cast<const UnderlayTool&>(*t.tool).fit_view());
    EXPECT_EQ(t.last(), "Podkład przeskalowany ×2,5 — odcinek ma teraz 250 mm. Rysuj po nim (L, PL, O…).");
    ASSERT_EQ(t.doc.underlays.size(), 1u);
    EXPECT_DOUBLE_EQ(t.doc.underlays[0].width, 500);
    EXPECT_DOUBLE_EQ(t.doc.underlays[0].x, -15);
    EXPECT_DOUBLE_EQ(t.doc.underlays[0].y, -15);
    EXPECT_EQ(t.stack.count(), 1u);
    EXPECT_EQ(t.stack.undo_text(), "Kalibruj podkład");
    t.stack.undo();
    EXPECT_EQ(t.doc.underlays[0], image(0, 0, 200));
}

// A point outside both visible images scales both; inside one, that one.
TEST(UnderlayTools, TargetsByTheFirstPoint) {
    Document doc;
    doc.underlays = {image(0, 0, 100), image(200, 0, 100)};
    EXPECT_EQ(ultools::underlay_at(doc, {50, 20}), 0u);
    EXPECT_EQ(ultools::underlay_at(doc, {250, 20}), 1u);
    EXPECT_FALSE(ultools::underlay_at(doc, {150, 20}));
    EXPECT_EQ(ultools::ul_targets(doc, std::nullopt), (std::vector<std::size_t>{0, 1}));
    doc.underlays[0].visible = false;
    EXPECT_EQ(ultools::underlay_at(doc, {150, 20}), 1u);  // the only visible one
    // Overlapping: the later one lies on top.
    doc.underlays = {image(0, 0, 100), image(50, 0, 100)};
    EXPECT_EQ(ultools::underlay_at(doc, {75, 10}), 1u);

    test::ToolRun t;
    t.doc.underlays = {image(0, 0, 100), image(200, 0, 100)};
    t.start(std::make_unique<UnderlayTool>(UlMode::Cal));
    t.click({150, 0});
    t.click({160, 0});
    t.text("=20");  // not expanded here: refused; the canvas expands "=" first
    t.text("20");
    EXPECT_TRUE(t.done);
    EXPECT_DOUBLE_EQ(t.doc.underlays[0].width, 200);
    EXPECT_DOUBLE_EQ(t.doc.underlays[0].x, -150);
    EXPECT_DOUBLE_EQ(t.doc.underlays[1].width, 200);
    EXPECT_DOUBLE_EQ(t.doc.underlays[1].x, 250);
}

TEST(UnderlayTools, MoveByTwoPoints) {
    test::ToolRun t;
    t.doc.underlays = {image(0, 0, 100), image(200, 0, 100)};
    t.start(std::make_unique<UnderlayTool>(UlMode::Move));
    EXPECT_EQ(t.last(), "PRZESUŃ PODKŁAD: wskaż punkt bazowy na obrazie" + END);
    t.text("zzz");
    EXPECT_EQ(t.last(), "Wskaż punkt myszą albo wpisz x,y.");
    t.click({210, 10});
    EXPECT_EQ(t.last(), "PRZESUŃ PODKŁAD: wskaż nowe położenie (albo wpisz x,y)" + END);
    t.move({215.5, 7});
    EXPECT_EQ(t.preview().rubbers.at(0).label, "Δ 5,50; -3,00");
    t.text("220,25;10");
    EXPECT_TRUE(t.done);
    EXPECT_FALSE(static_cast<const UnderlayTool&>(*t.tool).fit_view());
    EXPECT_EQ(t.last(), "Przesunięto podkład o (10,25; 0,00).");
    EXPECT_DOUBLE_EQ(t.doc.underlays[0].x, 0);
    EXPECT_DOUBLE_EQ(t.doc.underlays[1].x, 210.25);
    EXPECT_EQ(t.stack.undo_text(), "Przesuń podkład");

    // An empty Enter ends without a change.
    test::ToolRun e;
    e.doc.underlays = {image(0, 0, 100)};
    e.start(std::make_unique<UnderlayTool>(UlMode::Move));
    e.text("");
    EXPECT_TRUE(e.done);
    EXPECT_EQ(e.last(), "Zakończono.");
    EXPECT_EQ(e.stack.count(), 0u);
}

// A length beyond the drawing's range is refused with the range's message,
// a move that would put the image beyond the finite range with the stage's
// message; nothing is pushed and the tool waits.
TEST(UnderlayTools, ResultsBeyondTheFiniteRangeAreRefused) {
    test::ToolRun c;
    c.doc.underlays = {image(0, 0, 200)};
    c.start(std::make_unique<UnderlayTool>(UlMode::Cal));
    c.click({10, 10});
    c.click({10.001, 10});
    for (const char* huge : {"1e300", "1e308"}) {
        c.text(huge);
        EXPECT_EQ(c.last(), std::string(BEYOND_RANGE)) << huge;
        EXPECT_FALSE(c.done);
    }
    EXPECT_EQ(c.stack.count(), 0u);
    EXPECT_EQ(c.doc.underlays[0], image(0, 0, 200));
    c.text("0,002");
    EXPECT_TRUE(c.done);
    EXPECT_NEAR(c.doc.underlays[0].width, 400, 1e-6);

    test::ToolRun m;
    m.doc.underlays = {image(0, 0, 200)};
    m.start(std::make_unique<UnderlayTool>(UlMode::Move));
    m.text("-1e308;0");
    m.text("1e308;0");
    EXPECT_EQ(m.last(), "Wskaż punkt myszą albo wpisz x,y.");
    EXPECT_FALSE(m.done);
    EXPECT_EQ(m.stack.count(), 0u);
    EXPECT_EQ(m.doc.underlays[0], image(0, 0, 200));
}
