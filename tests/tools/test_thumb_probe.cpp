// `vmprobe thumb`: one line per answer of the loader, in arrival order, with
// where it came from, then the jobs started; the cache is the data folder's.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::vector<json> lines(const std::string& out) {
    std::vector<json> r;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) r.push_back(json::parse(l));
    return r;
}

}  // namespace

TEST(ThumbProbe, AnswersFromJobsThenFromTheDiskAndSaysSo) {
    vm::test::TempFolder tmp;
    const fs::path a = tmp.path() / "a.dxf", b = tmp.path() / "b.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", a);
    fs::copy_file(a, b);
    vm::test::write_file(tmp.path() / "c.dwg", "AC1027");
    const std::string run = "OSTRV_DATA=" + (tmp.path() / "data").string() + " " + vm::test::probe() + " thumb ";
    const std::string files = a.string() + " " + a.string() + " " + (tmp.path() / "c.dwg").string() + " " + b.string();
    const auto first = vm::test::run(run + files + " --threads 1 --front 4");
    ASSERT_EQ(first.code, 0);
    const auto r = lines(first.out);
    ASSERT_EQ(r.size(), 3u) << first.out;  // a once, b; nothing for the DWG file
    EXPECT_EQ(r[0]["path"], a.string());
    EXPECT_EQ(r[0]["from"], "job");
    EXPECT_EQ(r[0]["image"], json::parse("[480,345]"));
    EXPECT_EQ(r[0]["info"]["version"], "R2000");
    EXPECT_EQ(r[0]["key"].get<std::string>().size(), 40u);
    EXPECT_EQ(r[1]["path"], b.string());
    EXPECT_EQ(r[2]["jobs"], 2);
    EXPECT_TRUE(r[2]["ms"].is_number());
    const auto again = lines(vm::test::run(run + files).out);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[0]["from"], "disk");
    EXPECT_EQ(again[1]["from"], "memory");  // the second request of the same file
    EXPECT_EQ(again[2]["from"], "disk");
    EXPECT_EQ(again[0]["key"], r[0]["key"]);
    EXPECT_EQ(again[3]["jobs"], 0);
    const auto bad = vm::test::run(run + a.string() + " --front 0 2>&1");
    EXPECT_EQ(bad.code, 1);
}
