#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/services/backup.h"
#include "core/services/own_files.h"
#include "core/services/path_json.h"
#include "core/services/recent.h"
#include "support/data_folder.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using recent::RecentFiles;

std::string read_recent(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void write_recent(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(DataFolder, EnvironmentThenAppdataThenHome) {
    const test::TempFolder tmp;
    {
        // Used as given, nested folders created.
        const test::ScopedEnv data("OSTRV_DATA", (tmp.path() / "a b" / "$(x)").string());
        EXPECT_EQ(recent::data_dir(), tmp.path() / "a b" / "$(x)");
        EXPECT_TRUE(fs::is_directory(tmp.path() / "a b" / "$(x)"));
    }
    {
        const test::ScopedEnv data("OSTRV_DATA", "");
        const test::ScopedEnv app("APPDATA", (tmp.path() / "roaming").string());
        EXPECT_EQ(recent::data_dir(), tmp.path() / "roaming" / "Halvern" / "Ostranvelde");
        EXPECT_TRUE(fs::is_directory(tmp.path() / "roaming" / "Halvern" / "Ostranvelde"));
    }
    {
        const test::ScopedEnv data("OSTRV_DATA", std::nullopt);
        const test::ScopedEnv app("APPDATA", "");
        const test::ScopedEnv home("HOME", (tmp.path() / "dom").string());
        EXPECT_EQ(recent::data_dir(), tmp.path() / "dom" / ".config" / "Halvern" / "Ostranvelde");
    }
    {
        // A file where the folder should be: the folder cannot be made.
        write_recent(tmp.path() / "plik", "x");
        const test::ScopedEnv data("OSTRV_DATA", (tmp.path() / "plik" / "dane").string());
        EXPECT_THROW(recent::data_dir(), fs::filesystem_error);
    }
}

TEST(RecentFiles, FileFormatKeyOrderIndentAndText) {
    const test::ScopedDataFolder data;
    const fs::path list = data.path() / "ostatnie_pliki.json";
    write_recent(
        list,
        R"({"files":[{"pinned":true,"time":1765700000.25,"path":"/rys/żółw „A”.dxf"},)"
        R"({"path":"/rys/b.dxf","time":1765600000,"pinned":false},{"path":"/rys/c.dxf","time":1.5,"pinned":false}]})");
    RecentFiles r;
    EXPECT_EQ(r.path(), list);
    r.remove("/rys/b.dxf");
    EXPECT_EQ(read_recent(list),
              "{\n"
              " \"files\": [\n"
              "  {\n"
              "   \"path\": \"/rys/żółw „A”.dxf\",\n"
              "   \"time\": 1765700000.25,\n"
              "   \"pinned\": true\n"
              "  },\n"
              "  {\n"
              "   \"path\": \"/rys/c.dxf\",\n"
              "   \"time\": 1.5,\n"
              "   \"pinned\": false\n"
              "  }\n"
              " ]\n"
              "}");
    EXPECT_FALSE(fs::exists(data.path() / "ostatnie_pliki.json.tmp"));
    EXPECT_EQ(r.last_time("/rys/c.dxf"), 1.5);
    EXPECT_EQ(r.last_time("/rys/b.dxf"), std::nullopt);
}

TEST(RecentFiles, AddMovesToFrontKeepsPinAndRenewsTime) {
    const test::ScopedDataFolder data;
    RecentFiles r;
    r.add("/rys/a.dxf");
    r.add("/rys/b.dxf");
    r.set_pinned("/rys/a.dxf", true);
    const double before = *r.last_time("/rys/a.dxf");
    r.add("/rys/a.dxf");
    EXPECT_EQ(r.recent(), (std::vector<std::string>{"/rys/a.dxf", "/rys/b.dxf"}));
    EXPECT_TRUE(r.is_pinned("/rys/a.dxf"));
    EXPECT_GE(*r.last_time("/rys/a.dxf"), before);
    // A second instance reads what the first one saved.
    RecentFiles again;
    EXPECT_EQ(again.recent(), r.recent());
    EXPECT_EQ(again.pinned(), (std::vector<std::string>{"/rys/a.dxf"}));
}

TEST(RecentFiles, RelativeAndAbsoluteFormsAreOneEntry) {
    const test::ScopedDataFolder data;
    RecentFiles r;
    r.add("rysunek.dxf");
    r.add((fs::current_path() / "x" / ".." / "rysunek.dxf").string());
    ASSERT_EQ(r.recent().size(), 1u);
    EXPECT_EQ(r.recent()[0], (fs::current_path() / "rysunek.dxf").string());
    EXPECT_TRUE(fs::path(r.recent()[0]).is_absolute());
}

TEST(RecentFiles, CapCountsUnpinnedOnlyAndKeepsPinsInPlace) {
    const test::ScopedDataFolder data;
    RecentFiles r;
    for (int i = 0; i < 30; ++i) r.add("/rys/" + std::to_string(i) + ".dxf");
    r.set_pinned("/rys/0.dxf", true);  // last in the list
    r.set_pinned("/rys/15.dxf", true);
    r.set_pinned("/rys/przypiety.dxf", true);  // not listed: appended at the end
    ASSERT_EQ(r.recent().size(), 31u);
    EXPECT_EQ(r.recent().back(), "/rys/przypiety.dxf");

    // 28 unpinned now; three more adds drop the oldest unpinned ones.
    r.add("/rys/n1.dxf");
    r.add("/rys/n2.dxf");
    r.add("/rys/n3.dxf");
    const auto list = r.recent();
    std::size_t unpinned = 0;
    for (const auto& e : r.items()) unpinned += e.pinned ? 0 : 1;
    EXPECT_EQ(unpinned, 30u);
    EXPECT_EQ(list.size(), 33u);
    EXPECT_EQ(list.front(), "/rys/n3.dxf");
    EXPECT_EQ(r.last_time("/rys/1.dxf"), std::nullopt);  // the oldest unpinned went
    EXPECT_NE(r.last_time("/rys/2.dxf"), std::nullopt);
    // Pinned entries stay where they were: 0.dxf after the unpinned 2.dxf, the
    // appended pin last.
    EXPECT_EQ(list[list.size() - 2], "/rys/0.dxf");
    EXPECT_EQ(list[list.size() - 3], "/rys/2.dxf");
    EXPECT_EQ(list.back(), "/rys/przypiety.dxf");
    EXPECT_EQ(r.pinned(), (std::vector<std::string>{"/rys/15.dxf", "/rys/0.dxf", "/rys/przypiety.dxf"}));
    EXPECT_EQ(RecentFiles().recent(), list);
}

TEST(RecentFiles, UnpinningAnUnlistedPathWritesNothing) {
    const test::ScopedDataFolder data;
    RecentFiles r;
    r.set_pinned("/rys/nieznany.dxf", false);
    r.remove("/rys/nieznany.dxf");
    EXPECT_FALSE(fs::exists(data.path() / "ostatnie_pliki.json"));
    EXPECT_TRUE(r.recent().empty());
}

TEST(RecentFiles, ClearMissingDropsGoneFiles) {
    const test::ScopedDataFolder data;
    write_recent(data.path() / "jest.dxf", "0\nEOF\n");
    RecentFiles r;
    r.add((data.path() / "jest.dxf").string());
    r.add((data.path() / "nie_ma.dxf").string());
    r.set_pinned((data.path() / "tez_nie_ma.dxf").string(), true);
    EXPECT_EQ(r.clear_missing(), 2);
    EXPECT_EQ(r.recent(), (std::vector<std::string>{(data.path() / "jest.dxf").string()}));
    EXPECT_EQ(r.clear_missing(), 0);
    EXPECT_EQ(RecentFiles().recent(), r.recent());
}

TEST(RecentFiles, CorruptOrHostileFilesLoadEmptyOrCleaned) {
    struct Case {
        std::string text;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"nie json", {}},
        {R"([{"path":"/a.dxf"}])", {}},
        {R"({"files":{"path":"/a.dxf"}})", {}},
        {R"({"files":"/a.dxf"})", {}},
        {R"({"files":[1,"x",null,[],{"path":""},{"path":5},{"time":3},{"path":"/a.dxf","time":"wczoraj","pinned":"tak"}]})",
         {"/a.dxf"}},
        {R"({"files":[{"path":"/a\u0000b.dxf"},{"path":"/b.dxf"}]})", {"/b.dxf"}},
        {R"({"files":[{"path":"/a.dxf"}]} śmieci)", {}},
        {std::string(200000, '[') + std::string(200000, ']'), {}},
        {"{\"files\":[{\"path\":\"/a.dxf\"}" + std::string(5u << 20, ' ') + "]}", {}},  // far too large to be ours
    };
    const test::ScopedDataFolder data;
    for (const Case& c : cases) {
        write_recent(data.path() / "ostatnie_pliki.json", c.text);
        RecentFiles r;
        EXPECT_EQ(r.recent(), c.paths) << c.text.substr(0, 80);
        for (const auto& e : r.items()) {
            EXPECT_EQ(e.time, 0);
            EXPECT_FALSE(e.pinned);
        }
    }
}

TEST(RecentFiles, FailedSaveKeepsTheListInMemoryAndTheFileAsItWas) {
    const test::TempFolder tmp;
    const fs::path list = tmp.path() / "ostatnie_pliki.json";
    write_recent(list, R"({"files":[{"path":"/a.dxf","time":1,"pinned":false}]})");
    const std::string before = read_recent(list);
    RecentFiles r(list);
    // A folder in place of this process's temporary file makes the write
    // fail; the window will say once that the data folder keeps nothing.
    fs::create_directory(backup::temp_path(list));
    r.add("/b.dxf");
    EXPECT_EQ(r.recent(), (std::vector<std::string>{"/b.dxf", "/a.dxf"}));
    EXPECT_EQ(read_recent(list), before);
    EXPECT_NE(own_files::unwritable_note().find("nie przyjmuje zapisu"), std::string::npos);
    fs::remove(backup::temp_path(list));
    r.add("/c.dxf");
    EXPECT_EQ(own_files::unwritable_note(), "");
    EXPECT_EQ(RecentFiles(list).recent(), (std::vector<std::string>{"/c.dxf", "/b.dxf", "/a.dxf"}));
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

namespace fs = std::filesystem;
using recent::RecentFiles;
using Json = nlohmann::ordered_json;

TEST(PathJson, PathsThatAreNotUtf8KeepTheirBytes) {
    const struct {
        std::optional<std::string> path;
        Json written;
    } cases[] = {
        {"/rys/żółw.dxf", Json{{"p", "/rys/żółw.dxf"}}},
        {std::nullopt, Json{{"p", nullptr}}},
        // Latin-2 "łódź": shown with replacement characters, kept as bytes.
        {"/rys/\xB3\xF3\x64\xBC.dxf",
         Json{{"p", "/rys/\uFFFD\uFFFDd\uFFFD.dxf"}, {"p_bytes", "2f7279732fb3f364bc2e647866"}}},
        {"\xC5", Json{{"p", "\uFFFD"}, {"p_bytes", "c5"}}},
    };
    for (const auto& c : cases) {
        Json obj = Json::object();
        obj["p_bytes"] = "stale";
        path_json::put(obj, "p", c.path);
        EXPECT_EQ(obj, c.written) << obj.dump();
        const std::string text = obj.dump();  // valid UTF-8: no replacement needed
        EXPECT_EQ(path_json::get(Json::parse(text), "p"), c.path) << text;
    }
    // Bytes that are not whole hex pairs, or hold a NUL, leave the text.
    for (const char* bad : {"2f7", "2g", "2f00", "", "xx"})
        EXPECT_EQ(path_json::get(Json{{"p", "/a.dxf"}, {"p_bytes", bad}}, "p"), "/a.dxf") << bad;
    EXPECT_EQ(path_json::get(Json{{"p", 5}}, "p"), std::nullopt);
    EXPECT_EQ(path_json::get(Json::array(), "p"), std::nullopt);
}

TEST(RecentFiles, ALatin2NameIsStoredWithoutLossAndFoundAgain) {
    const test::ScopedDataFolder data;
    const std::string name = (data.path() / "\xB3\xF3\x64\xBC.dxf").string();
    write_recent(name, "0\nEOF\n");
    {
        RecentFiles r;
        r.add(name);
        r.set_pinned(name, true);
    }
    const Json file = Json::parse(read_recent(data.path() / "ostatnie_pliki.json"));
    EXPECT_EQ(file["files"][0]["path_bytes"].get<std::string>().size(), name.size() * 2);
    RecentFiles again;
    EXPECT_EQ(again.recent(), std::vector<std::string>{name});
    EXPECT_TRUE(again.is_pinned(name));
    EXPECT_EQ(again.clear_missing(), 0);  // the file is found under its own name
}

// Two programs' lists: each change is merged into what the other wrote.
TEST(RecentFiles, EveryChangeIsMergedIntoWhatOtherProgramsWrote) {
    const test::ScopedDataFolder data;
    RecentFiles a;
    RecentFiles b;  // both read the list before either wrote
    a.add("/rys/a1.dxf");
    b.set_pinned("/rys/b_pin.dxf", true);
    b.add("/rys/b1.dxf");
    a.set_pinned("/rys/a1.dxf", true);
    a.add("/rys/a2.dxf");
    EXPECT_EQ(a.recent(), (std::vector<std::string>{"/rys/a2.dxf", "/rys/b1.dxf", "/rys/a1.dxf", "/rys/b_pin.dxf"}));
    EXPECT_EQ(a.pinned(), (std::vector<std::string>{"/rys/a1.dxf", "/rys/b_pin.dxf"}));
    // b's removal and unpinning reach a's entries too, and a's survive b's write.
    b.remove("/rys/b1.dxf");
    EXPECT_EQ(b.recent(), (std::vector<std::string>{"/rys/a2.dxf", "/rys/a1.dxf", "/rys/b_pin.dxf"}));
    b.set_pinned("/rys/b_pin.dxf", false);
    EXPECT_EQ(RecentFiles().recent(), b.recent());
    EXPECT_EQ(RecentFiles().pinned(), std::vector<std::string>{"/rys/a1.dxf"});
    // The lock file is gone once each change is made.
    EXPECT_FALSE(fs::exists(data.path() / "ostatnie_pliki.json.lock"));
}

}  // namespace
}  // namespace vm
