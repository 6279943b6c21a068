// The pens, brushes and marks the renderer hands to the painter, recorded by a
// paint device of its own: caps, joins, widths, cosmetic or not, and which
// kind of mark each entity becomes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/hatch.h"
#include "render/fonts.h"
#include "render/renderer.h"

using namespace vm;

namespace {

// Draws entities through the renderer onto a device that keeps a log instead of pixels, then
// checks the log. The record() helper opens a painter on the device; the painter reports pen and
// brush changes to the engine, and each later drawing call stores a mark holding the latest ones.
// Marks stay in drawing order, which the hatch and text tests depend on. Geometry is not kept, so
// the tests can judge kind, style and order but not position.
enum class Op { Polyline, Polygon, Lines, Points, Path, Text };

// RecordingEngine::mark() fills this by position, so the order of the fields must match its
// initializer list. Pen and brush are values, so later state changes leave earlier marks as they
// were.
struct Mark {
    Op op;
    QPen pen;
    QBrush brush;
    int count = 0;  // points, lines or text characters
    QFont font;     // of a text
    QString text;
};

// Records every mark with the pen and brush it was made with.
class RecordingEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating what an engine lacks, which would turn
    // one call into other kinds of mark.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<Mark> marks;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Qt sends only what changed, flagged in state(). A pen set once therefore has to be
    // remembered for all the marks that follow until the next change.
    void updateState(const QPaintEngineState& s) override {
        if (s.state() & QPaintEngine::DirtyPen) pen_ = s.pen();
        if (s.state() & QPaintEngine::DirtyBrush) brush_ = s.brush();
    }
    // Open polylines and closed polygons arrive through the same call, and only the mode tells
    // them apart. The dimension test relies on this to separate lines from arrowheads.
    void drawPolygon(const QPointF*, int n, PolygonDrawMode mode) override {
        mark(mode == PolylineMode ? Op::Polyline : Op::Polygon, n);
    }
    void drawLines(const QLineF*, int n) override { mark(Op::Lines, n); }
    void drawPoints(const QPointF*, int n) override { mark(Op::Points, n); }
    void drawPath(const QPainterPath&) override { mark(Op::Path, 1); }
    void drawTextItem(const QPointF&, const QTextItem& item) override {
        mark(Op::Text, static_cast<int>(item.text().size()), item.font(), item.text());
    }
    // Pure virtual in QPaintEngine, so it must exist; a pixmap leaves no mark.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

private:
    void mark(Op op, int count, const QFont& font = {}, const QString& text = {}) {
        marks.push_back(Mark{op, pen_, brush_, count, font, text});
    }

    QPen pen_;
    QBrush brush_;
};

class RecordingDevice : public QPaintDevice {
public:
    // QPaintDevice declares this const yet wants a non-const engine, hence the mutable member.
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<Mark>& marks() { return engine_.marks; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
            case PdmHeight:
                return 400;
            case PdmWidthMM:
            case PdmHeightMM:
                return 100;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            // Qt reads this as the pixel ratio times a fixed scale, so returning the bare scale
            // means a ratio of 1, in agreement with the case above.
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default:
                return 32;
        }
    }

private:
    mutable RecordingEngine engine_;
};

// Draws with y pointing up at 4 pixels per unit: x becomes 4x + 20 and y becomes 300 - 4y, so (50,
// 0) lands on (220, 300). A null doc is accepted, and most tests here pass one.
std::vector<Mark> record(const std::vector<EntityPtr>& ents, const Document* doc, const RenderStyle& st,
                         const DrawOverrides& ov = {}) {
    RecordingDevice dev;
    {
        // The inner block ends the painter before the marks are read. The return then copies them
        // out, since the device owns the originals.
        QPainter p(&dev);
        Renderer r;
        r.draw(p, doc, ents, QTransform(4.0, 0.0, 0.0, -4.0, 20.0, 300.0), st, ov);
    }
    return dev.marks();
}

class RendererPenTest : public ::testing::Test {};

}  // namespace

TEST_F(RendererPenTest, GeometryPensFollowTheOverridesAndTheDrawingMode) {
    struct Case {
        const char* name;
        bool fast;
        // Without a value the entity's own linetype decides, which shows up as a custom dash
        // pattern; with one, that pen style replaces it.
        std::optional<Qt::PenStyle> pen_style;
        double width;
        Qt::PenStyle style;
        Qt::PenCapStyle cap;
        Qt::PenJoinStyle join;
        bool cosmetic;
        double pen_width;
    };
    const Case cases[] = {
        {"full, own linetype", false, std::nullopt, 2.0, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin, false, 2.0},
        {"full, override", false, Qt::DashLine, 2.0, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin, false, 2.0},
        {"fast, own linetype", true, std::nullopt, 2.0, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin, true, 2.0},
        {"fast, override", true, Qt::DashLine, 2.0, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin, true, 2.0},
        {"fast, thin override", true, Qt::DotLine, 1.5, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin, true, 1.0},
    };
    auto l = make<Line>(Pt{0, 0}, Pt{50, 0});
    l->linetype = "HIDDEN";
    auto c = make<Circle>(Pt{25, 20}, 10.0);
    c->linetype = "HIDDEN";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RenderStyle st;
        st.fast = k.fast;
        DrawOverrides ov;
        ov.width_px = k.width;
        ov.color = QColor(10, 20, 30);
        ov.pen_style = k.pen_style;
        // Both entities must come out as one polyline each, so the circle may not reach the engine
        // as an ellipse, which Qt would pass on as a path.
        const std::vector<Mark> marks = record({l, c}, nullptr, st, ov);
        ASSERT_EQ(marks.size(), 2u);
        for (const Mark& m : marks) {
            EXPECT_EQ(m.op, Op::Polyline);
            EXPECT_EQ(m.pen.style(), k.style);
            EXPECT_EQ(m.pen.capStyle(), k.cap);
            EXPECT_EQ(m.pen.joinStyle(), k.join);
            EXPECT_EQ(m.pen.isCosmetic(), k.cosmetic);
            EXPECT_DOUBLE_EQ(m.pen.widthF(), k.pen_width);
            EXPECT_EQ(m.pen.color(), QColor(10, 20, 30));
        }
        if (k.style == Qt::CustomDashLine) {
            // HIDDEN at 2.4 units per mm in pen widths.
            const QList<qreal> d = marks[0].pen.dashPattern();
            // A dash and a gap. Qt measures them in pen widths, so at width 2 the dash is 3.0 *
            // 2.4 / 2 = 3.6, or 7.2 pixels.
            ASSERT_EQ(d.size(), 2);
            EXPECT_DOUBLE_EQ(d[0], 3.0 * 2.4 / k.pen_width);
        }
    }
}

TEST_F(RendererPenTest, DimensionLinesArrowheadsAndLabel) {
    Document doc;
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {0, 0};
    d->p2 = {40, 0};
    d->loc = {20, 10};
    d->color = 1;
    doc.add(d);
    d->linetype = "HIDDEN";  // plays no part
    d->invalidate();
    RenderStyle st;
    // The two widths differ so that the marks reveal which one was used.
    st.pen_px = 1.0;
    st.dim_pen_px = 2.5;
    const std::vector<Mark> marks = record({d}, &doc, st);
    int lines = 0, arrows = 0, texts = 0;
    for (const Mark& m : marks) {
        switch (m.op) {
            case Op::Polyline:
                ++lines;
                EXPECT_EQ(m.pen.style(), Qt::SolidLine);
                EXPECT_EQ(m.pen.capStyle(), Qt::FlatCap);
                EXPECT_EQ(m.pen.joinStyle(), Qt::MiterJoin);
                EXPECT_DOUBLE_EQ(m.pen.widthF(), 2.5);
                EXPECT_EQ(m.pen.color(), QColor(255, 0, 0));
                break;
            case Op::Polygon:
                ++arrows;
                EXPECT_EQ(m.brush.style(), Qt::SolidPattern);
                EXPECT_EQ(m.brush.color(), QColor(255, 0, 0));
                // The arrowhead outline is half of dim_pen_px: 2.5 / 2 = 1.25.
                EXPECT_DOUBLE_EQ(m.pen.widthF(), 1.25);
                EXPECT_EQ(m.pen.color(), QColor(255, 0, 0));
                break;
            case Op::Text:
                ++texts;
                EXPECT_EQ(m.pen.color(), QColor(255, 0, 0));
                break;
            default:
                ADD_FAILURE() << "unexpected mark";
        }
    }
    EXPECT_EQ(lines, 3);  // the dimension line and two extension lines
    EXPECT_EQ(arrows, 2);
    EXPECT_EQ(texts, 1);
}

TEST_F(RendererPenTest, PointsAndPatternHatches) {
    struct Case {
        double pen_px;
        std::optional<double> width_px;
        double cross_w;
        double dot_w;
    };
    // The dot widths fit 2.2 times the line width with a floor of 2.0: 1.0 gives 2.2, 3.0 gives
    // 6.6, while 0.5 would give 1.1 and is raised to 2.0.
    for (const Case& k : {Case{1.0, std::nullopt, 1.0, 2.2}, Case{0.5, std::nullopt, 0.5, 2.0},
                          Case{1.0, 3.0, 3.0, 6.6}}) {
        SCOPED_TRACE(k.pen_px);
        RenderStyle st;
        st.pen_px = k.pen_px;
        DrawOverrides ov;
        ov.width_px = k.width_px;
        auto pt = make<PointEnt>(Pt{5, 5});
        auto h = make<Hatch>(Paths{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}}, "ANSI31");
        // The point precedes the hatch in the list, so finding its marks at the end shows that the
        // renderer reorders them.
        const std::vector<Mark> marks = record({pt, h}, nullptr, st, ov);
        // Three marks of the point and at least three hatch lines. Stopping here also keeps the
        // unsigned size() - 3 below from wrapping around.
        ASSERT_GE(marks.size(), 6u);
        // The hatch comes first: its pattern lines in round-capped solid
        // pens; the point's cross of two lines and its dot come last.
        const std::size_t i = marks.size() - 3;
        // Runs over the hatch lines and both cross lines, which share one pen. With six marks, i
        // is 3, so 0 to 4 are lines and 5 is the dot.
        for (std::size_t j = 0; j < i + 2; ++j) {
            EXPECT_EQ(marks[j].op, Op::Lines) << j;
            EXPECT_DOUBLE_EQ(marks[j].pen.widthF(), k.cross_w) << j;
            EXPECT_EQ(marks[j].pen.capStyle(), Qt::RoundCap) << j;
            EXPECT_EQ(marks[j].pen.style(), Qt::SolidLine) << j;
            EXPECT_FALSE(marks[j].pen.isCosmetic()) << j;
        }
        EXPECT_EQ(marks[i + 2].op, Op::Points);
        EXPECT_DOUBLE_EQ(marks[i + 2].pen.widthF(), k.dot_w);
    }
}

TEST_F(RendererPenTest, TextFontsAreSizedByTheirCapHeight) {
    // At 4 units per mm: the family of the text or of the style, bold and
    // italic as the text's, pixel size nearest to cap / cap ratio.
    struct Case {
        std::string font;
        bool bold;
        bool italic;
        double height;
    };
    const Case cases[] = {{"", false, false, 3.5}, {"DejaVu Sans", true, false, 2.5},
                          {"DejaVu Serif", false, true, 10.0}, {"", true, true, 0.6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.font + (k.bold ? " bold" : "") + (k.italic ? " italic" : ""));
        auto t = make<Text>();
        // The line break splits the text into two marks, one per line, in reading order.
        t->text = "AB\nC";
        t->font = k.font;
        t->bold = k.bold;
        t->italic = k.italic;
        t->height = k.height;
        RenderStyle st;
        st.font_family = "DejaVu Sans Mono";
        const std::vector<Mark> marks = record({t}, nullptr, st);
        ASSERT_EQ(marks.size(), 2u);
        const std::string family = k.font.empty() ? st.font_family : k.font;
        const QFont want = fonts::make_font(family, k.bold, k.italic);
        const double cap = k.height * 4.0;
        // A height of 3.5 gives a cap of 14 pixels, which is divided by the font's cap ratio to
        // get the pixel size. The lower bound of 1 matters for tiny text, as Qt does not accept a
        // pixel size of 0.
        const int px = std::max(1, static_cast<int>(std::nearbyint(cap / fonts::cap_ratio(family, k.bold, k.italic))));
        for (const Mark& m : marks) {
            EXPECT_EQ(m.op, Op::Text);
            // Compared with the family that make_font() reports, so the renderer has to arrive at
            // the same font as that helper.
            EXPECT_EQ(m.font.family(), want.family());
            EXPECT_EQ(m.font.bold(), k.bold);
            EXPECT_EQ(m.font.italic(), k.italic);
            EXPECT_EQ(m.font.pixelSize(), px);
        }
        EXPECT_EQ(marks[0].text, QString("AB"));
        EXPECT_EQ(marks[1].text, QString("C"));
    }
}
