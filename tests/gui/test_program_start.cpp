// The program a user starts, run for real on a virtual display (Xvfb): its
// window is found with xdotool, the screen is read back from Xvfb's frame
// buffer file (its -fbdir, an XWD image), the drawing must be on it, and the
// close shortcut must end the program cleanly with the closing log line. A
// window that cannot be built must end the program with exit code 1 after
// its box.
//
// Xvfb and xdotool come from scripts/install-deps.sh; the tests skip only
// where that script cannot install them (no apt-get).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "core/num.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

// An XWD frame buffer as an image.
std::optional<QImage> read_xwd(const fs::path& file) {
    const auto x = test::read_xwd(file);
    if (!x) return std::nullopt;
    QImage img(x->width, x->height, QImage::Format_RGB32);
    for (int y = 0; y < x->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int i = 0; i < x->width; ++i) line[i] = 0xFF000000u | x->at(i, y);
    }
    return img;
}

// What the screen shows of the drawing: the canvas is the box of the dark
// background (#121212); drawing pixels are the bright ones inside it.
struct CanvasView {
    QRect canvas;
    long long bright = 0;
    QRect bright_box;
};

CanvasView look_at(const QImage& img) {
    const QRgb bg = qRgb(0x12, 0x12, 0x12);
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (bg & 0xFFFFFF)) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    CanvasView v;
    if (x1 < 0) return v;
    v.canvas = QRect(QPoint(x0, y0), QPoint(x1, y1));
    int bx0 = x1, by0 = y1, bx1 = -1, by1 = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) < 128) continue;
            ++v.bright;
            bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
        }
    if (bx1 >= 0) v.bright_box = QRect(QPoint(bx0, by0), QPoint(bx1, by1));
    return v;
}

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = test::xvfb_missing()) {
            if (missing->installable) FAIL() << "Xvfb or xdotool is missing: run scripts/install-deps.sh";
            GTEST_SKIP() << "Xvfb or xdotool is missing and cannot be installed here";
        }
        xdotool_ = test::on_path("xdotool");
        for (const char* sub : {"data", "config", "runtime"}) fs::create_directories(dir() / sub);
        fs::permissions(dir() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::string error;
        ASSERT_TRUE(screen_.start(dir(), &error)) << error;
        display_ = screen_.display();
    }

    const fs::path& dir() const { return tmp_.path(); }

    std::unique_ptr<test::Process> start_program(const std::vector<std::string>& args,
                                                 std::vector<std::string> env = {}) {
        std::vector<std::string> argv{test::program()};
        argv.insert(argv.end(), args.begin(), args.end());
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.insert(env.end(), {
                                  "DISPLAY=" + display_,
                                  "QT_QPA_PLATFORM=xcb",
                                  "OSTRV_DATA=" + (dir() / "data").string(),
                                  "XDG_CONFIG_HOME=" + (dir() / "config").string(),
                                  "XDG_RUNTIME_DIR=" + (dir() / "runtime").string(),
                                  // The X client libraries keep their allocations to the end.
                                  std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0",
                              });
        return std::make_unique<test::Process>(argv, env, dir() / "program.out", dir() / "program.err");
    }

    std::string xdotool(const std::string& args) const {
        return test::run("DISPLAY=" + display_ + " " + xdotool_->string() + " " + args + " 2>/dev/null").out;
    }

    // The program's visible window (by the name pattern), waited for.
    std::string wait_window(test::Process& p, const std::string& name) const {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end && p.running()) {
            std::string w = xdotool("search --onlyvisible --name '" + name + "'");
            if (const auto nl = w.find('\n'); nl != std::string::npos) return w.substr(0, nl);
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    // The screen once the whole window is painted: the canvas is at least
    // 800 x 500 with `bright` drawing pixels, the same on two looks in a
    // row; or the last screen after the time is up.
    CanvasView wait_screen(long long bright, QImage* shot) const {
        // The pointer (drawn into the frame buffer) away from the window.
        xdotool("mousemove 1599 999");
        CanvasView v;
        long long before = -1;
        const auto end = std::chrono::steady_clock::now() + 20s;
        do {
            if (const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0")) {
                v = look_at(*img);
                *shot = *img;
                const bool whole = v.canvas.width() > 800 && v.canvas.height() > 500 && v.bright >= bright;
                if (whole && v.bright == before) break;
                before = whole ? v.bright : -1;
            }
            std::this_thread::sleep_for(250ms);
        } while (std::chrono::steady_clock::now() < end);
        return v;
    }

    void keys(const std::string& window, const std::string& key) const {
        // Without a window manager nothing has the focus until it is given.
        xdotool("windowfocus --sync " + window + " key " + key);
    }

    std::string log() const { return read_text(dir() / "data" / "vellomar_log.txt"); }

    test::TempFolder tmp_;
    std::optional<fs::path> xdotool_;
    test::VirtualDisplay screen_;
    std::string display_;
};

TEST_F(ProgramStart, OpensTheExampleDrawingFittedAndClosesCleanlyOnCtrlQ) {
    auto p = start_program({(fs::path(test::source_dir()) / "examples" / "plate.dxf").string()});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    const CanvasView v = wait_screen(3000, &shot);
    const fs::path png = fs::path(test::binary_dir()) / "test_output" / "program_start_plate.png";
    fs::create_directories(png.parent_path());
    shot.save(QString::fromStdString(png.string()));
    // The window's drawing area, the plate's lines and texts over most of it.
    ASSERT_GT(v.canvas.width(), 800) << png;
    ASSERT_GT(v.canvas.height(), 500) << png;
    EXPECT_GE(v.bright, 3000) << png;
    EXPECT_GT(v.bright_box.width(), v.canvas.width() / 2) << png;
    EXPECT_GT(v.bright_box.height(), v.canvas.height() / 2) << png;

    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
    const std::string l = log();
    EXPECT_NE(l.find("Uruchomienie programu"), std::string::npos) << l;
    EXPECT_NE(l.find("Zamknięcie programu (błędów w sesji: 0)"), std::string::npos) << l;
}

TEST_F(ProgramStart, WithoutAFileTheCanvasIsEmpty) {
    // The other side of the pixel check: an empty drawing shows only the
    // origin mark.
    auto p = start_program({});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    const CanvasView v = wait_screen(0, &shot);
    ASSERT_GT(v.canvas.width(), 800);
    EXPECT_LT(v.bright, 600);
    EXPECT_LT(v.bright_box.width(), v.canvas.width() / 8);
    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

TEST_F(ProgramStart, AWindowThatCannotBeBuiltEndsWithTheBoxAndExitCode1) {
    auto p = start_program({}, {"VM_TEST_BROKEN_WINDOW=1"});
    // The box: "Vellomar — błąd uruchomienia".
    const std::string w = wait_window(*p, "uruchomienia$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    keys(w, "Return");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(1)) << read_text(dir() / "program.err");
    const std::string l = log();
    EXPECT_NE(l.find("Błąd przy uruchamianiu programu: "), std::string::npos) << l;
    EXPECT_NE(l.find("okno zepsute na życzenie testu"), std::string::npos) << l;
    EXPECT_EQ(l.find("Zamknięcie programu"), std::string::npos) << l;
}

// Pixels of a colour (each channel within `tol`) inside a rectangle.
long long count_color(const QImage& img, const QRect& r, QRgb want, int tol) {
    long long n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - qRed(want)) <= tol && std::abs(qGreen(p) - qGreen(want)) <= tol &&
                std::abs(qBlue(p) - qBlue(want)) <= tol)
                ++n;
        }
    return n;
}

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
    const auto end = std::chrono::steady_clock::now() + 20s;
    do {
        std::this_thread::sleep_for(250ms);
        if (const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0")) {
            shot = *img;
            white = count_color(shot, area, qRgb(255, 255, 255), 3);
            ghosts = count_color(shot, QRect(a, b).normalized(), ghost, 40);
        }
    } while ((white < 2000 || ghosts < 50) && std::chrono::steady_clock::now() < end);
    const fs::path png = fs::path(test::binary_dir()) / "test_output" / "draw_line_length_field.png";
    fs::create_directories(png.parent_path());
    shot.save(QString::fromStdString(png.string()));
    EXPECT_GE(white, 2000) << png;  // two boxes of at least 76 × 34 px
    EXPECT_GE(ghosts, 50) << png;   // the ghost line towards the cursor
    keys(w, "Return");
    // The line is one undo step: the window's title marks the drawing changed.
    EXPECT_FALSE(wait_window(*p, " \\* — Vellomar 0\\.53 — Halvern$").empty()) << read_text(dir() / "program.err");
}

TEST(ProgramStartNoDisplay, SaysSoInOneLine) {
    // No DISPLAY and no platform chosen: one line instead of the toolkit's
    // platform error, and nothing written.
    const test::TempFolder tmp;
    const test::Ran r =
        test::run("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM OSTRV_DATA=" + tmp.path().string() + " " +
                  test::program() + " 2>&1");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "Vellomar: brak ekranu (zmienne DISPLAY i WAYLAND_DISPLAY są puste) — program potrzebuje pulpitu "
              "graficznego.\n");
}

}  // namespace
}  // namespace vm
