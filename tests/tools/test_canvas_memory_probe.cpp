// A drawing at the edge of what the readers admit, drawn by the canvas in a
// process whose address space is limited (`vmprobe canvas` under `ulimit
// -v`): 1.9 million circles of a plotter file (31 MB) are read and drawn at
// the fitted view and zoomed in, and the process ends as it should. Before,
// the drawing kept the flattened path of every circle it drew (121 points
// each) and died of memory running out past 4 GB.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QColor>
#include <QImage>

#include <nlohmann/json.hpp>

#include "support/address_limit.h"
#include "support/canvas_drive.h"
#include "support/paths.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Address space of the drawing process, in KiB: 2.375 GiB. On eight
// processors, with jemalloc on huge pages, the drawing passed in every run
// from 2.125 GiB, and in most from 2 GiB (the C library's allocator: from
// 1.8 GiB); the 12 % above are room for other fonts and library versions,
// so that what fails it is a real loss.
constexpr long long LIMIT_KB = 2432LL << 10;

// Processors the drawing process may use. Each one adds a thread that
// splits loops, with its stack and its share of the allocator's memory (on
// two processors the drawing passes from 1.65 GiB, on four from 1.9), so
// on a larger machine the same drawing would need more than the limit.
constexpr int PROCESSORS = 8;

// 1400 × 1360 circles 10 mm apart, radii of 2.5 to 4.5 mm, in plotter units
// (40 to the millimetre).
void write_circles(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("IN;SP1;", f);
    for (int row = 0; row < 1360; ++row)
        for (int col = 0; col < 1400; ++col)
            std::fprintf(f, "PU%d,%d;CI%d;", col * 400, row * 400, 100 + (row * 7 + col * 3) % 81);
    std::fclose(f);
}

long long ink(const QImage& img) {
    const QColor bg = img.pixelColor(0, 0);
    long long n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) != bg ? 1 : 0;
    return n;
}

}  // namespace

TEST(CanvasMemory, AMillionCirclesAreDrawnWithinALimitedAddressSpace) {
    if (vm::test::SANITIZED) GTEST_SKIP() << vm::test::SANITIZED_SKIP;
    const fs::path dir = vm::test::canvas_scratch("test_canvas_memory_probe");
    const fs::path plt = dir / "kola.plt";
    write_circles(plt);
    ASSERT_GT(fs::file_size(plt), 30u << 20);
    const fs::path script = dir / "kola.txt";
    const fs::path fit = dir / "kola_fit.png";
    const fs::path near = dir / "kola_near.png";
    const fs::path back = dir / "kola_back.png";
    std::ofstream(script) << "png " << fit.string() << "\nwheel 24\npng " << near.string() << "\nwheel -12\npng "
                          << back.string() << "\n";
    const vm::test::FewerProcessors fewer(PROCESSORS);
    const vm::test::Ran r = vm::test::run(vm::test::under_address_limit(
        LIMIT_KB, vm::test::probe() + " canvas '" + plt.string() + "' '" + script.string() + "' 2>&1"));
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 2000);
    int records = 0;
    std::size_t from = 0;
    for (std::size_t at = r.out.find('\n'); at != std::string::npos; from = at + 1, at = r.out.find('\n', from)) {
        const nlohmann::json rec = nlohmann::json::parse(r.out.substr(from, at - from), nullptr, false);
        ASSERT_FALSE(rec.is_discarded()) << r.out.substr(from, at - from);
        EXPECT_EQ(rec["prompt"].get<std::string>().find("Za mało pamięci"), std::string::npos) << rec.dump();
        ++records;
    }
    EXPECT_EQ(records, 6);
    for (const fs::path& png : {fit, near, back}) {
        const QImage img(QString::fromStdString(png.string()));
        ASSERT_FALSE(img.isNull()) << png;
        EXPECT_GT(ink(img), img.width() * img.height() / 100) << png;
    }
}
