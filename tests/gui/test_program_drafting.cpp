// Drafting in the real program on a virtual display (Xvfb,
// program_on_display.h): values typed on the drawing with their boxes, an
// underlay calibrated by its bar, the unpinned side panel.

#include "program_on_display.h"

namespace vm {
namespace {

using namespace on_display;
using namespace std::chrono_literals;
using test::read_text;

TEST_F(ProgramStart, ALineWithALengthTypedOnTheDrawing) {
    // L in the command line, a click, a move, 5 typed on the drawing: the
    // "Długość" box holds 5 beside the ghost line; Enter adds the line.
    auto p = start_program({});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    const CanvasView v = wait_screen(0, &shot);
    ASSERT_GT(v.canvas.width(), 800);
    keys(w, "L Return");
    const QPoint a = v.canvas.topLeft() + QPoint(300, 400), b = a + QPoint(200, -150);
    xdotool("mousemove " + num::int_text(a.x()) + " " + num::int_text(a.y()) + " click 1");
    xdotool("mousemove " + num::int_text(b.x()) + " " + num::int_text(b.y()));
    keys(w, "5");
    // Between the picked point and the cursor: the ghost line; around them the white value boxes.
    const QRect area = QRect(a, b).normalized().adjusted(-150, -120, 150, 120);
    const QRgb ghost = qRgb(0xE8, 0x5C, 0x1C);
    long long white = 0, ghosts = 0;
    wait_shot(&shot, [&](const QImage& look) {
        white = test::count_near(look, area, qRgb(255, 255, 255), 3);
        ghosts = test::count_near(look, QRect(a, b).normalized(), ghost, 40);
        return white >= 2000 && ghosts >= 50;
    });
    const fs::path png = save_shot(shot, "draw_line_length_field.png");
    EXPECT_GE(white, 2000) << png;  // two boxes of at least 76 × 34 px
    EXPECT_GE(ghosts, 50) << png;   // the ghost line towards the cursor
    keys(w, "Return");
    // The line is one undo step: the window's title marks the drawing changed.
    EXPECT_FALSE(wait_window(*p, " \\* — Vellomar 0\\.53 — Halvern$").empty()) << read_text(dir() / "program.err");
}

// The plate of examples/plate.dxf selected, M, the base point picked at the
// canvas's middle and the cursor moved 240 px right and 180 px up: the move
// waits for its second point. No program when the window never showed.
struct MoveOnThePlate {
    std::unique_ptr<test::Process> p;
    std::string w;
    CanvasView v;
    QPoint a, b;
};

class MoveOnDisplay : public ProgramStart {
protected:
    MoveOnThePlate start_move() {
        MoveOnThePlate m;
        auto p = start_program({(fs::path(test::source_dir()) / "examples" / "plate.dxf").string()});
        m.w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
        QImage shot;
        if (m.w.empty()) return m;
        m.v = wait_screen(3000, &shot);
        if (m.v.canvas.width() <= 800) return m;
        keys(m.w, "W S Z Return");
        keys(m.w, "M Return");
        m.a = m.v.canvas.center(), m.b = m.a + QPoint(240, -180);
        xdotool("mousemove " + num::int_text(m.a.x()) + " " + num::int_text(m.a.y()) + " click 1");
        xdotool("mousemove " + num::int_text(m.b.x()) + " " + num::int_text(m.b.y()));
        // As a person does, the next key waits until the plate's ghost has
        // followed the cursor away from the plate (which then shows in the
        // selection colour beside it): the move has seen the cursor at b.
        // While the program is busy the toolkit reads only the newest of the
        // pointer's waiting moves, so a pointer sent on at once (out of the
        // window, as wait_screen does) would leave the move at its base point.
        QImage look;
        wait_shot(&look, [&](const QImage& s) {
            return test::count_near(s, m.v.canvas, qRgb(0x4A, 0x90, 0xD9), 12) >= 4000;
        });
        m.p = std::move(p);
        return m;
    }
};

TEST_F(MoveOnDisplay, AMoveWithADistanceTypedOnTheDrawing) {
    // The plate selected, M, a base point, the cursor dragged away and 50
    // typed on the drawing: the ghost of the plate 50 mm towards the cursor,
    // the rubber line "Δ …" from the base, the "Odległość" box holding 50;
    // Enter moves the plate.
    const MoveOnThePlate m = start_move();
    ASSERT_TRUE(m.p) << read_text(dir() / "program.err");
    const std::string& w = m.w;
    const QPoint a = m.a, b = m.b;
    keys(w, "5 0");
    // The box stands 30 px off the middle of the rubber line; the ghost is the
    // plate moved; the rubber line is dashed in the snap colour.
    const QRect around = QRect(a, b).normalized().adjusted(-120, -120, 120, 120);
    const QRgb ghost = qRgb(0xE8, 0x5C, 0x1C), snap = qRgb(0xFF, 0xB0, 0x00);
    long long white = 0, ghosts = 0, rubber = 0;
    QImage shot;
    wait_shot(&shot, [&](const QImage& look) {
        white = test::count_near(look, around, qRgb(255, 255, 255), 3);
        ghosts = test::count_near(look, m.v.canvas, ghost, 40);
        rubber = test::count_near(look, QRect(a, b).normalized(), snap, 40);
        return white >= 2000 && ghosts >= 500 && rubber >= 40;
    });
    const fs::path png = save_shot(shot, "move_distance_field.png");
    EXPECT_GE(white, 2000) << png;  // the two boxes, each at least 76 × 34 px
    EXPECT_GE(ghosts, 500) << png;  // the plate's ghost
    EXPECT_GE(rubber, 40) << png;   // the rubber line and its label
    keys(w, "Return");
    // The move is one undo step: the window's title marks the drawing changed.
    EXPECT_FALSE(wait_window(*m.p, " \\* — Vellomar 0\\.53 — Halvern$").empty()) << read_text(dir() / "program.err");
}

TEST_F(MoveOnDisplay, ADistanceRefusedAtTheCursorIsReplacedByTheNextValueTyped) {
    // The plate selected, M, a base point, the cursor dragged away and
    // 3000000000 typed on the drawing: Enter refuses it (beyond the
    // drawing's range) and the "Odległość" box shows it selected at the
    // cursor; Shift pressed alone, as for a shifted character, then 50 and
    // Enter: the 50 replaces the refused text and the plate moves.
    const MoveOnThePlate m = start_move();
    ASSERT_TRUE(m.p) << read_text(dir() / "program.err");
    const std::string& w = m.w;
    const QPoint a = m.a, b = m.b;
    keys(w, "3 0 0 0 0 0 0 0 0 0");
    // Around the middle of the rubber line, where the box stands once the
    // refused text no longer pushes the second point away: the selection
    // colour of its text strip (the selected plate shows in it too, so the
    // strip is what comes on top of the screen before Enter).
    const QRect around = QRect(a, b).normalized().adjusted(-40, -60, 40, 60);
    const QRgb selected = qRgb(0x4A, 0x90, 0xD9);
    QImage typed;
    wait_screen(3000, &typed);
    const long long before = test::count_near(typed, around, selected, 12);
    keys(w, "Return");
    long long strip = 0;
    QImage shot;
    wait_shot(&shot, [&](const QImage& look) {
        strip = test::count_near(look, around, selected, 12) - before;
        return strip >= 600;
    });
    const fs::path png = save_shot(shot, "move_refused_distance_selected.png");
    EXPECT_GE(strip, 600) << png;  // a strip of about 90 × 16 px behind the white digits
    keys(w, "shift");
    keys(w, "5 0 Return");
    // The move is one undo step: the window's title marks the drawing changed.
    EXPECT_FALSE(wait_window(*m.p, " \\* — Vellomar 0\\.53 — Halvern$").empty()) << read_text(dir() / "program.err");
}

// Bright pixels of one colour family in a box: their bounding box.
QRect box_of(const QImage& img, const QRect& r, QRgb want, int tol) {
    int x0 = r.right(), y0 = r.bottom(), x1 = -1, y1 = -1;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - qRed(want)) > tol || std::abs(qGreen(p) - qGreen(want)) > tol ||
                std::abs(qBlue(p) - qBlue(want)) > tol)
                continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

TEST_F(ProgramStart, AnUnderlayCalibratedTo250Millimetres) {
    // A 400 × 200 px scan on a 400 × 200 mm underlay (1 mm a pixel) with a
    // red bar exactly 100 px long (pixels 50–149, world x 50–150 at y 100),
    // framed by a white rectangle of the same size. Calibrated by its bar
    // to 250 mm, the image grows 2.5 times about the bar's start and the
    // view fits it: on the screen the bar is 0.625 of the frame's width
    // instead of 0.25, and the whole image lies in the canvas.
    QImage scan(400, 200, QImage::Format_RGB32);
    scan.fill(qRgb(0x50, 0x50, 0x50));
    for (int y = 90; y < 110; ++y)
        for (int x = 50; x < 150; ++x) scan.setPixel(x, y, qRgb(255, 0, 0));
    const fs::path png = dir() / "scan.png";
    ASSERT_TRUE(scan.save(QString::fromStdString(png.string())));
    const fs::path json = dir() / "scan.json", dxf = dir() / "scan.dxf";
    std::ofstream(json) << R"({"entities":[{"cls":"Polyline","id":1,"st":{"vertices":[[0,0,0],[400,0,0],[400,200,0],)"
                           R"([0,200,0]],"closed":true}}],"underlays":[{"path":")"
                        << png.string()
                        << R"(","x":0.0,"y":0.0,"width":400.0,"px_w":400,"px_h":200,"rotation":0.0,)"
                           R"("opacity":1.0,"visible":true}]})";
    const auto conv = test::run(test::probe() + " convert " + json.string() + " " + dxf.string() + " 2>&1");
    ASSERT_EQ(conv.code, 0) << conv.out;

    auto p = start_program({dxf.string()});
    const std::string w = wait_window(*p, "scan\\.dxf");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage before;
    const CanvasView v0 = wait_screen(1000, &before);
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255), gray = qRgb(0x50, 0x50, 0x50);
    // The frame is a 1 px line: smoothed over two pixel rows at some zooms,
    // it is lighter than the underlay's gray but no longer pure white.
    constexpr int FRAME_TOL = 100;
    const QRect bar0 = box_of(before, v0.canvas, red, 40), frame0 = box_of(before, v0.canvas, white, FRAME_TOL);
    ASSERT_FALSE(bar0.isNull());
    ASSERT_FALSE(frame0.isNull());
    EXPECT_NEAR(double(bar0.width()) / frame0.width(), 0.25, 0.02);

    keys(w, "P K Return");
    for (const char* typed : {"50;100", "150;100", "250"}) {
        xdotool("windowfocus --sync " + w + " type '" + typed + "'");
        keys(w, "Return");
    }
    // One undo step: the title marks the drawing changed.
    EXPECT_FALSE(wait_window(*p, "scan\\.dxf \\*").empty()) << read_text(dir() / "program.err");
    QImage after;
    QRect bar, frame, image;
    wait_shot(&after, [&](const QImage& look) {
        bar = box_of(look, v0.canvas, red, 40);
        frame = box_of(look, v0.canvas, white, FRAME_TOL);
        image = box_of(look, v0.canvas, gray, 6);
        return !frame.isNull() && !bar.isNull() && double(bar.width()) / frame.width() >= 0.5;
    });
    const fs::path shot = save_shot(after, "underlay_calibrated.png");
    ASSERT_FALSE(bar.isNull()) << shot;
    ASSERT_FALSE(frame.isNull()) << shot;
    EXPECT_NEAR(double(bar.width()) / frame.width(), 0.625, 0.03) << shot;
    // Fitted: the grown image lies inside the canvas and fills most of its width or height.
    EXPECT_TRUE(v0.canvas.contains(image)) << shot;
    EXPECT_GT(std::max(double(image.width()) / v0.canvas.width(), double(image.height()) / v0.canvas.height()), 0.85)
        << shot;
    // The image 2.5 times the frame (the frame keeps its size in millimetres).
    EXPECT_NEAR(double(image.width()) / frame.width(), 2.5, 0.08) << shot;
}

TEST_F(ProgramStart, TheUnpinnedPanelSlidesOutFromTheStripAndHidesAgain) {
    // Stored unpinned: the strip of page icons stands at the window's right
    // edge, the drawing beside it; pointing at an icon slides the panel out
    // over the drawing, moving away hides it after 0,6 s, Ctrl+1 brings it back.
    fs::create_directories(dir() / "config" / "Halvern");
    std::ofstream(dir() / "config" / "Halvern" / "Ostranvelde.conf") << "[General]\npanel_locked=false\n";
    auto p = start_program({});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    const CanvasView v = wait_screen(0, &shot);
    ASSERT_GT(v.canvas.width(), 800);
    const std::string geometry = xdotool("getwindowgeometry " + w);
    const auto pos = geometry.find("Position: "), size = geometry.find("Geometry: ");
    ASSERT_TRUE(pos != std::string::npos && size != std::string::npos) << geometry;
    const int win_x = std::stoi(geometry.substr(pos + 10));
    const int win_w = std::stoi(geometry.substr(size + 10));
    // The strip (#EEEBE4) between the drawing and the window's right edge.
    const QRect strip(v.canvas.right() + 1, v.canvas.top(), win_x + win_w - 1 - v.canvas.right(), v.canvas.height());
    const fs::path png = save_shot(shot, "panel_strip_xvfb.png");
    EXPECT_EQ(strip.width(), 28) << geometry << " " << png;
    EXPECT_GT(test::count_near(shot, strip, qRgb(0xEE, 0xEB, 0xE4), 3), strip.width() * strip.height() / 2);

    // The drawing's dark pixels: the overlay covers a band of it.
    auto dark = [](const test::Xwd& img) {
        long long n = 0;
        for (const std::uint32_t px : img.pixels) n += px == 0x121212;
        return n;
    };
    const auto first = test::read_xwd(dir() / "fb" / "Xvfb_screen0");
    ASSERT_TRUE(first);
    const long long all_dark = dark(*first);
    const long long band = 240LL * v.canvas.height();  // the narrowest overlay
    auto look = [&](const std::string& name, auto wanted) {
        long long seen = 0;
        const QImage img = test::poll_screen(
            screen_, [&] { return p->running(); }, [] { return true; },
            [&](const test::Xwd& x) {
                seen = dark(x);
                return wanted(seen);
            },
            10s);
        save_shot(img, name);
        return seen;
    };
    const QPoint icon = strip.topLeft() + QPoint(14, 18);
    xdotool("mousemove " + num::int_text(icon.x()) + " " + num::int_text(icon.y()));
    EXPECT_LT(look("panel_slid_out_xvfb.png", [&](long long d) { return d < all_dark - band; }), all_dark - band)
        << png.parent_path() / "panel_slid_out_xvfb.png";
    const QPoint away = v.canvas.topLeft() + QPoint(100, v.canvas.height() / 2);
    xdotool("mousemove " + num::int_text(away.x()) + " " + num::int_text(away.y()));
    EXPECT_GT(look("panel_hidden_again_xvfb.png", [&](long long d) { return d > all_dark - 2000; }), all_dark - 2000)
        << png.parent_path() / "panel_hidden_again_xvfb.png";
    keys(w, "ctrl+1");
    EXPECT_LT(look("panel_ctrl1_xvfb.png", [&](long long d) { return d < all_dark - band; }), all_dark - band)
        << png.parent_path() / "panel_ctrl1_xvfb.png";

    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

}  // namespace
}  // namespace vm
