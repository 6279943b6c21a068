// A name that holds a named pipe (mkfifo a.png) is refused at once wherever
// a file is read by name: opened in the window (dropped, or named as the
// program's argument), its thumbnail, a library part, an underlay drawn
// under a drawing. No one ever writes into the pipes, so a read that waited
// on one would wait for ever: every run is a process of its own that the
// test waits for at most a minute (`timeout`), and a run killed at the time
// limit fails its case.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

constexpr const char* LIMIT = "timeout 60";
constexpr int KILLED = 124;  // timeout's code for a process it had to end

class FifoProbe : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.png", "b.dxf"}) ASSERT_EQ(::mkfifo((dir() / name).c_str(), 0600), 0) << name;
    }
    fs::path dir() const { return tmp_.path(); }
    std::string data() const { return "OSTRV_DATA=" + (dir() / "data").string() + " "; }
    vm::test::TempFolder tmp_;
};

// The boxes a window run showed, from every record.
std::vector<json> boxes(const vm::test::UiRun& r) {
    std::vector<json> out;
    for (const json& rec : r.records)
        if (rec.contains("dialogs"))
            for (const json& d : rec["dialogs"]) out.push_back(d);
    return out;
}

TEST_F(FifoProbe, TheWindowRefusesAPipeDroppedOrNamedOnItsCommandLine) {
    struct Case {
        const char* in;
        std::string script;
        const char* says;
    };
    const std::string png = (dir() / "a.png").string(), dxf = (dir() / "b.dxf").string();
    const Case cases[] = {
        {"a.png", "", "Nie udało się wczytać obrazu:\n"},
        {"none", "drop " + png + "\n", "Nie udało się wczytać obrazu:\n"},
        {"none", "drop " + dxf + "\n", "Nie udało się wczytać pliku:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string in = std::string(c.in) == "none" ? "none" : png;
        const vm::test::UiRun r = vm::test::ui_probe("window", in, c.script, "", data() + LIMIT);
        ASSERT_NE(r.code, KILLED) << "the window waited on the pipe";
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<json> shown = boxes(r);
        ASSERT_EQ(shown.size(), 1u) << r.lines.back();
        EXPECT_EQ(shown[0].value("title", ""), "Błąd odczytu") << shown[0];
        EXPECT_EQ(shown[0].value("text", "").rfind(c.says, 0), 0u) << shown[0];
        // Nothing opened: the one new drawing.
        ASSERT_EQ(r.records.back()["tabs"].size(), 1u);
        EXPECT_EQ(r.records.back()["tabs"][0]["title"], "Nowy 1");
    }
}

TEST_F(FifoProbe, ThumbnailsLibraryPartsAndUnderlaysRefuseAPipe) {
    // The thumbnail loader answers for the pipe (and ends its jobs).
    const auto thumb = vm::test::run(data() + LIMIT + " " + vm::test::probe() + " thumb " + (dir() / "a.png").string());
    ASSERT_NE(thumb.code, KILLED) << "the thumbnail waited on the pipe";
    ASSERT_EQ(thumb.code, 0) << thumb.out;
    const json first = json::parse(thumb.out.substr(0, thumb.out.find('\n')));
    EXPECT_TRUE(first["image"].is_null()) << first;
    EXPECT_NE(first["info"].dump().find("nie można odczytać"), std::string::npos) << first;

    // A library part named like a drawing.
    const auto part = vm::test::run(LIMIT + std::string(" ") + vm::test::probe() + " library dxf " +
                                    (dir() / "b.dxf").string() + " 2>&1");
    ASSERT_NE(part.code, KILLED) << "the part waited on the pipe";
    EXPECT_EQ(part.code, 2) << part.out;
    EXPECT_NE(part.out.find("Nie można odczytać pliku"), std::string::npos) << part.out;

    // A drawing whose underlay's file is the pipe, painted on the canvas:
    // drawn as the missing picture's outline.
    const fs::path drawing = dir() / "podklad.json";
    std::ofstream(drawing) << json{{"entities", json::array()},
                                   {"underlays", json::array({json{{"path", (dir() / "a.png").string()},
                                                                   {"x", 0},
                                                                   {"y", 0},
                                                                   {"width", 100},
                                                                   {"px_w", 100},
                                                                   {"px_h", 50},
                                                                   {"rotation", 0},
                                                                   {"opacity", 0.5},
                                                                   {"visible", true}}})}}
                                  .dump();
    std::ofstream(dir() / "maluj.txt") << "png " << (dir() / "podklad.png").string() << "\n";
    const auto paint = vm::test::run(LIMIT + std::string(" ") + vm::test::probe() + " canvas " + drawing.string() +
                                     " " + (dir() / "maluj.txt").string() + " 2>&1");
    ASSERT_NE(paint.code, KILLED) << "the canvas waited on the pipe";
    EXPECT_EQ(paint.code, 0) << paint.out;
    EXPECT_TRUE(fs::exists(dir() / "podklad.png"));
}

}  // namespace
