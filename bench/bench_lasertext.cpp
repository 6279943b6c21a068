// Laser texts of 200 characters built with the system's fonts: an Arial
// stencil with bridges (the entity's defaults: 20 mm, bold, vertical
// bridges), the same with automatic bridges in four lines, an outline text
// in DejaVu Sans, an italic stencil in a family that is not installed (the
// system substitutes one) and a plain outline text with Polish letters.
//
// Each iteration builds a text the build memo has not seen (the last three
// characters count the iterations), as the text dialog does on every key
// and the thumbnails do for every drawing: "new_text" with the letters of
// the font, style and size already known, "cold" after every memo and
// letter cache was dropped (the fonts' own caches of glyph shapes stay).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_app.h"
#include "core/model/entities.h"
#include "core/model/lasertext.h"

namespace {

using namespace vm;

constexpr const char* PANGRAM =
    "Pchnąć w tę łódź jeża lub ośm skrzyń fig. Zażółć gęślą jaźń! ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 "
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore "
    "et dolore magna";

struct Case {
    const char* name;
    const char* font;
    bool bold;
    bool italic;
    LaserMode mode;
    BridgeDir dir;
    int lines;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"arial_stencil", "Arial", true, false, LaserMode::Stencil, BridgeDir::Vertical, 1},
        {"arial_stencil_4_lines_auto", "Arial", true, false, LaserMode::Stencil, BridgeDir::Auto, 4},
        {"dejavu_outline", "DejaVu Sans", false, false, LaserMode::Outline, BridgeDir::Vertical, 1},
        {"substitute_italic_stencil", "No Such Family Xq", false, true, LaserMode::Stencil, BridgeDir::Vertical, 1},
        {"arial_plain_outline", "Arial", false, false, LaserMode::Outline, BridgeDir::Vertical, 1},
    };
    return c;
}

// Exactly 200 characters (code points) whose last three count `n`, split
// into `lines` lines of equal length by line feeds in place of blanks.
std::string text_of(int n, int lines) {
    std::u32string t;
    const std::string base = PANGRAM;
    for (std::size_t i = 0; i < base.size();) {
        const auto b = static_cast<unsigned char>(base[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = len == 1 ? b : (b & (0xFF >> (len + 1)));
        for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(base[i + k]) & 0x3F);
        t.push_back(c);
        i += len;
    }
    t.resize(200, U'x');
    for (int k = 0; k < 3; ++k, n /= 26) t[197 + static_cast<std::size_t>(k)] = U'a' + static_cast<char32_t>(n % 26);
    for (int l = 1; l < lines; ++l) {
        std::size_t at = t.size() * static_cast<std::size_t>(l) / static_cast<std::size_t>(lines);
        while (at < t.size() && t[at] != U' ') ++at;
        if (at < t.size()) t[at] = U'\n';
    }
    std::string out;
    for (char32_t c : t) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

lasertext::Request request_of(const Case& c, int n) {
    LaserText t;  // the entity's defaults
    t.text = text_of(n, c.lines);
    t.font = c.font;
    t.bold = c.bold;
    t.italic = c.italic;
    t.mode = c.mode;
    t.bridge_dir = c.dir;
    return t.request();
}

void run(benchmark::State& state, bool cold) {
    bench::ensure_app();
    const Case& c = cases()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(c.name);
    static int counter = 0;
    lasertext::clear_memo();
    lasertext::build(request_of(c, counter++));  // the fonts' caches and the letters as after one text
    std::size_t rings = 0;
    for (auto _ : state) {
        lasertext::Request r = request_of(c, counter++);
        if (cold) lasertext::clear_memo();
        rings += lasertext::build(r)->rings.size();
    }
    benchmark::DoNotOptimize(rings);
}

void BM_LaserTextNewText(benchmark::State& state) { run(state, false); }
void BM_LaserTextCold(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_LaserTextNewText)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaserTextCold)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
