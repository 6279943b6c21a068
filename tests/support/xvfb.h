// A virtual display for the tests that need a real one: Xvfb picks a free
// display number (-displayfd) and keeps its screen in a file (-fbdir, an XWD
// image) that the tests read back. Xvfb and xdotool come from
// scripts/install-deps.sh; a test skips only where that script cannot
// install them (no apt-get), and fails where it could have.
#pragma once

#include <QImage>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/pixels.h"

namespace vm::test {

inline std::optional<std::filesystem::path> on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A process started directly (no shell) with extra environment variables,
// its output into files; ended with SIGTERM (then SIGKILL) if still running.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::filesystem::path& out,
            const std::filesystem::path& err) {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int r = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o >= 0) ::dup2(o, 1);
            if (r >= 0) ::dup2(r, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Process() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!wait_for(std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            wait_for(std::chrono::seconds(5));
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running() { return pid_ > 0 && !poll(); }
    // The exit code once ended within `limit` (-signal when killed); none while running.
    std::optional<int> wait_for(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            if (poll()) break;
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return status_;
    }

private:
    bool poll() {
        int st = 0;
        const pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r != pid_) return false;
        pid_ = -1;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -WTERMSIG(st) : -1;
        return true;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// An XWD frame buffer (Xvfb -fbdir): pixels as 0xRRGGBB, row by row.
struct Xwd {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

inline std::optional<Xwd> read_xwd(const std::filesystem::path& file) {
    const std::string d = read_text(file);
    if (d.size() < 100) return std::nullopt;
    auto u32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
    };
    const std::uint32_t header = u32(0), format = u32(8), width = u32(16), height = u32(20), byte_order = u32(28),
                        bpp = u32(44), bpl = u32(48), red = u32(56), green = u32(60), blue = u32(64), ncolors = u32(76);
    if (format != 2 || bpp != 32 || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF) return std::nullopt;
    const std::size_t start = header + std::size_t(ncolors) * 12;
    if (d.size() < start + std::size_t(bpl) * height) return std::nullopt;
    Xwd img;
    img.width = int(width);
    img.height = int(height);
    img.pixels.resize(std::size_t(width) * height);
    const auto* bytes = reinterpret_cast<const unsigned char*>(d.data()) + start;
    std::uint32_t* out = img.pixels.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* p = bytes + std::size_t(y) * bpl;
        for (std::uint32_t x = 0; x < width; ++x, p += 4)
            *out++ = byte_order == 0 ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                     : std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16;
    }
    return img;
}

// The frame buffer as a picture.
inline QImage to_image(const Xwd& x) {
    QImage img(x.width, x.height, QImage::Format_RGB32);
    for (int y = 0; y < x.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int i = 0; i < x.width; ++i) line[i] = 0xFF000000u | x.at(i, y);
    }
    return img;
}

// Why the virtual display cannot run here: nothing when Xvfb and xdotool
// are there; `installable` when scripts/install-deps.sh could have put them
// there (the test then fails instead of skipping).
struct XvfbMissing {
    bool installable = false;
};
inline std::optional<XvfbMissing> xvfb_missing() {
    if (on_path("Xvfb") && on_path("xdotool")) return std::nullopt;
    XvfbMissing m;
    m.installable =
        read_text(std::filesystem::path(source_dir()) / "scripts" / "install-deps.sh").find("xvfb xdotool") !=
            std::string::npos &&
        on_path("apt-get").has_value();
    return m;
}

// At the start of a test (or its SetUp) that needs the virtual display: it
// fails when the project's install script could have provided Xvfb and
// xdotool, else it skips.
#define VM_REQUIRE_XVFB()                                                                                          \
    do {                                                                                                           \
        if (const auto vm_xvfb_missing = ::vm::test::xvfb_missing()) {                                             \
            if (vm_xvfb_missing->installable) FAIL() << "Xvfb or xdotool is missing: run scripts/install-deps.sh"; \
            GTEST_SKIP() << "Xvfb or xdotool is missing and cannot be installed here";                             \
        }                                                                                                          \
    } while (false)

// Xvfb on a free display with a 1600 x 1000 screen (or `screen`, as Xvfb
// writes it: "1280x720x24"), its frame buffer in `dir`/fb; ended with the
// object. The display is private to the test and takes no network
// connections, so its access control is off (-ac): a program started as
// another user reaches it whatever host list the machine gives Xvfb. The
// server never resets (-noreset): by default it resets each time its last
// client leaves, and a program that connects during that reset (the next
// start of a test, on a loaded machine) cannot open the display.
class VirtualDisplay {
public:
    // Starts the server; false (with Xvfb's error output) when no display came.
    bool start(const std::filesystem::path& dir, std::string* error, const std::string& screen = "1600x1000x24") {
        namespace fs = std::filesystem;
        dir_ = dir;
        fs::create_directories(dir / "fb");
        const fs::path number = dir / "display.txt";
        server_ = std::make_unique<Process>(
            std::vector<std::string>{on_path("Xvfb")->string(), "-displayfd", "1", "-screen", "0", screen, "-fbdir",
                                     (dir / "fb").string(), "-nolisten", "tcp", "-ac", "-noreset"},
            std::vector<std::string>{}, number, dir / "xvfb.err");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const std::string t = read_text(number);
            if (!t.empty() && t.back() == '\n') {
                display_ = ":" + t.substr(0, t.size() - 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (error) *error = read_text(dir / "xvfb.err");
        return false;
    }
    const std::string& display() const { return display_; }
    std::optional<Xwd> screen() const { return read_xwd(dir_ / "fb" / "Xvfb_screen0"); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<Process> server_;
    std::string display_;
};

// The screen looked at every 250 ms while `running` holds, for at most
// `limit`: each frame that comes while `ready` holds goes to `wanted`, and
// the first it accepts ends the looking. The last frame looked at, as a
// picture (null when none came).
inline QImage poll_screen(const VirtualDisplay& screen, const std::function<bool()>& running,
                          const std::function<bool()>& ready, const std::function<bool(const Xwd&)>& wanted,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QImage shot;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (!ready()) continue;
        const auto img = screen.screen();
        if (!img) continue;
        shot = to_image(*img);
        if (wanted(*img)) break;
    }
    return shot;
}

// The environment of a Qt program shown on `screen`: the display, the xcb
// platform, a private runtime folder made in `dir`, and leak reports off
// under AddressSanitizer (the test ends the program while it runs).
inline std::vector<std::string> display_env(const VirtualDisplay& screen, const std::filesystem::path& dir) {
    const std::filesystem::path runtime = dir / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {"DISPLAY=" + screen.display(), "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime.string(),
            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"};
}

}  // namespace vm::test
