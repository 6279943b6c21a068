// Every writer goes through the one safe-save routine: a failure injected
// at any step of any of them leaves the target byte for byte and no
// temporary file; read-only targets are refused, links written through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/services/backup.h"
#include "fileio/backup_dxf.h"
#include "fileio/dxf/options.h"
#include "fileio/qt/export_image.h"
#include "fileio/qt/pdf_export.h"
#include "support/data_folder.h"
#include "support/files.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using Step = backup::testing::Step;

using test::read_all;
using test::write_file;
using test::names_in;
struct ScopedHook {
    explicit ScopedHook(backup::testing::FaultHook h) { backup::testing::set_fault_hook(std::move(h)); }
    ~ScopedHook() { backup::testing::set_fault_hook({}); }
};

// Large enough that the DXF is written in several pieces.
std::unique_ptr<Document> drawing() {
    auto doc = std::make_unique<Document>();
    for (int i = 0; i < 8000; ++i)
        doc->add(std::make_shared<Line>(Pt{double(i % 200), double(i / 200)}, Pt{double(i % 200) + 0.5, double(i / 200) + 3.0}));
    doc->add(std::make_shared<Circle>(Pt{10.0, 10.0}, 4.0));
    return doc;
}

struct Writer {
    std::string kind;
    std::function<void(Document&, const std::string&)> write;
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> w{
        {"dxf", [](Document& d, const std::string& p) { backup::safe_export(d, p, "R2010"); }},
        {"pdf", [](Document& d, const std::string& p) { sheets::export_pdf(d, p, sheets::SheetSettings{}); }},
        {"svg", [](Document& d, const std::string& p) { export_image::export_svg(d, p); }},
        {"png", [](Document& d, const std::string& p) { export_image::export_png(d, p); }},
    };
    return w;
}

TEST(SafeSaveWriters, EveryInjectedFailureLeavesTheTarget) {
    const test::TempFolder tmp;
    auto doc = drawing();
    const std::string old = "stary plik\n";
    for (const Writer& w : writers()) {
        const fs::path target = tmp.path() / ("cel." + w.kind);
        int writes = 0;
        {
            const ScopedHook h([&](Step s, std::uint64_t) {
                writes += s == Step::Write;
                return 0;
            });
            w.write(*doc, target.string());
        }
        ASSERT_GE(writes, 1) << w.kind;
        if (w.kind == "dxf") {
            EXPECT_GE(writes, 2);  // streamed in pieces
        }
        std::vector<std::pair<Step, int>> cases{{Step::Create, 0}, {Step::Sync, 0}, {Step::Replace, 0}};
        for (int i = 0; i < writes; ++i) cases.emplace_back(Step::Write, i);
        for (const auto& [step, nth] : cases) {
            write_file(target, old);
            int seen = 0;
            const ScopedHook h([&, step = step, nth = nth](Step s, std::uint64_t) {
                return s == step && seen++ == nth ? ENOSPC : 0;
            });
            EXPECT_THROW(w.write(*doc, target.string()), UserError) << w.kind << " " << int(step) << " " << nth;
            EXPECT_EQ(read_all(target), old) << w.kind << " " << int(step) << " " << nth;
            EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{target.filename().string()}) << w.kind;
        }
        fs::remove(target);
    }
    // An unsupported version fails before any file is touched.
    const fs::path dxf = tmp.path() / "wersja.dxf";
    write_file(dxf, old);
    try {
        backup::safe_export(*doc, dxf.string(), "R13");
        ADD_FAILURE();
    } catch (const dxf::DxfError& e) {
        EXPECT_EQ(std::string(e.what()), "Nieobsługiwana wersja DXF: R13");
    }
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"wersja.dxf"});
    EXPECT_EQ(read_all(dxf), old);
}

// A read-only target is refused with the routine's message by every writer;
// a link is written through and the file it names keeps its mode.
TEST(SafeSaveWriters, ReadOnlyTargetsAndLinks) {
    const test::TempFolder tmp;
    auto doc = std::make_unique<Document>();
    doc->add(std::make_shared<Line>(Pt{0.0, 0.0}, Pt{40.0, 20.0}));
    for (const Writer& w : writers()) {
        const fs::path ro = tmp.path() / ("tylko." + w.kind);
        write_file(ro, "OLD");
        ::chmod(ro.c_str(), 0444);
        try {
            w.write(*doc, ro.string());
            ADD_FAILURE() << w.kind;
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()), "Nie można zapisać pliku „" + ro.string() + "”: plik jest tylko do odczytu.")
                << w.kind;
        }
        EXPECT_EQ(read_all(ro), "OLD");

        const fs::path real = tmp.path() / ("prawdziwy." + w.kind);
        write_file(real, "OLD");
        ::chmod(real.c_str(), 0640);
        const fs::path link = tmp.path() / ("skrót." + w.kind);
        fs::create_symlink(real.filename(), link);
        w.write(*doc, link.string());
        EXPECT_TRUE(fs::is_symlink(link)) << w.kind;
        EXPECT_GT(read_all(real).size(), 100u) << w.kind;
        struct stat st{};
        ::stat(real.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << w.kind;
    }
    EXPECT_EQ(names_in(tmp.path()).size(), 12u);
}

}  // namespace
}  // namespace vm
