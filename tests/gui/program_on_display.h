// The real program on a virtual display (Xvfb), shared by the tests that
// start it: its window found with xdotool, the screen read back from Xvfb's
// frame buffer file (its -fbdir, an XWD image), keys given with xdotool.
//
// Xvfb and xdotool come from scripts/install-deps.sh; the tests skip only
// where that script cannot install them (no apt-get).
#pragma once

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
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "core/geom/num.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/pixels.h"
#include "support/process.h"
#include "support/settings_store.h"
#include "support/xvfb.h"

namespace vm::on_display {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

// A screenshot kept where a person can look at it after the run
// (build/test_output/NAME); the path, for the assertions' messages.
inline fs::path save_shot(const QImage& shot, const std::string& name) {
    const fs::path png = fs::path(test::binary_dir()) / "test_output" / name;
    fs::create_directories(png.parent_path());
    shot.save(QString::fromStdString(png.string()));
    return png;
}

// An XWD frame buffer as an image.
inline std::optional<QImage> read_xwd(const fs::path& file) {
    const auto x = test::read_xwd(file);
    if (!x) return std::nullopt;
    return test::to_image(*x);
}

// Runs until `file` holds `text` (or 30 s have passed); whether it does.
inline bool wait_for_text(const fs::path& file, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (read_text(file).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// What the screen shows of the drawing: the canvas is the box of the dark
// background (#121212); drawing pixels are the bright ones inside it.
struct CanvasView {
    QRect canvas;
    long long bright = 0;
    QRect bright_box;
};

inline CanvasView look_at(const QImage& img) {
    const QColor bg(0x12, 0x12, 0x12);
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!test::is_ink(img, x, y, bg)) {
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
        VM_REQUIRE_XVFB();
        xdotool_ = test::on_path("xdotool");
        for (const char* sub : {"data", "config", "runtime"}) fs::create_directories(dir() / sub);
        fs::permissions(dir() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        // The program never asks the maker's site from a test: no update check at start.
        fs::create_directories(dir() / "config" / "halvern");
        std::ofstream(dir() / "config" / "halvern" / "VELLOMAR.conf") << "[update]\nauto=false\n";
        std::string error;
        ASSERT_TRUE(screen_.start(dir(), &error, screen_size())) << error;
        display_ = screen_.display();
    }

    const fs::path& dir() const { return tmp_.path(); }
    // The virtual screen, as Xvfb writes it.
    virtual std::string screen_size() const { return "1600x1000x24"; }

    // The program with `args`; `env` comes after the test's own variables
    // and so may replace them; `prefix` runs it through another program
    // (setpriv for an unprivileged user).
    std::unique_ptr<test::Process> start_program(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& env = {},
                                                 const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> argv = prefix;
        argv.push_back(test::program());
        argv.insert(argv.end(), args.begin(), args.end());
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> all{
            "DISPLAY=" + display_,
            "QT_QPA_PLATFORM=xcb",
            "OSTRV_DATA=" + (dir() / "data").string(),
            "XDG_CONFIG_HOME=" + (dir() / "config").string(),
            "XDG_RUNTIME_DIR=" + (dir() / "runtime").string(),
            // The X client libraries keep their allocations to the end.
            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0",
        };
        all.insert(all.end(), env.begin(), env.end());
        return std::make_unique<test::Process>(argv, all, dir() / "program.out", dir() / "program.err");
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

    // The screen, looked at every 250 ms until `done` holds for the look
    // (or `limit` has passed): the last look in `shot`; whether it held.
    bool wait_shot(QImage* shot, const std::function<bool(const QImage&)>& done,
                   std::chrono::seconds limit = 20s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            std::this_thread::sleep_for(250ms);
            if (const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0")) {
                *shot = *img;
                if (done(*shot)) return true;
            }
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    // The window's place and size on the screen, as xdotool reads them.
    QRect window_rect(const std::string& window) const {
        const std::string g = xdotool("getwindowgeometry --shell " + window);
        const auto value = [&](const std::string& key) {
            const auto at = g.find(key + "=");
            return at == std::string::npos ? -1 : std::stoi(g.substr(at + key.size() + 1));
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }

    // The screen once the window (a dialog or a box of the program) is
    // painted: its four corners in the theme's face (#F5F2ED), the same
    // picture on two looks in a row; or the last screen after 20 s. Whether
    // it was painted.
    bool wait_painted(const std::string& window, QImage* shot) const {
        xdotool("mousemove 1599 999");
        const QRect r = window_rect(window).adjusted(4, 4, -4, -4);
        const QColor face(0xF5, 0xF2, 0xED);
        QImage before;
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            if (const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0")) {
                *shot = *img;
                const bool faced = r.isValid() && img->rect().contains(r) &&
                                   test::rgb_near(img->pixel(r.topLeft()), face.rgb()) &&
                                   test::rgb_near(img->pixel(r.topRight()), face.rgb()) &&
                                   test::rgb_near(img->pixel(r.bottomLeft()), face.rgb()) &&
                                   test::rgb_near(img->pixel(r.bottomRight()), face.rgb());
                if (faced && *img == before) return true;
                before = faced ? *img : QImage();
            }
            std::this_thread::sleep_for(250ms);
        }
        return false;
    }

    // Until no visible window has a name that matches (or 30 s have
    // passed); whether they went.
    bool wait_gone(const std::string& name) const {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!xdotool("search --onlyvisible --name '" + name + "'").empty()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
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

}  // namespace vm::on_display
