// The properties page when memory runs out showing a selection, in the real
// main window (`vmprobe window`). Select all on a drawing of 1.65 million
// circles, opened under an address-space limit of 2 GiB, used to end in
// the crash handling: the page's refresh threw std::bad_alloc, the user got
// the generic "Wystąpił błąd — polecenie przerwane…" and the selection was
// dropped. A page that finds no memory shows only the count, says why in
// the prompt line, and the selection stays: that path comes from the
// window's fault switch `props-memory`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/address_limit.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"
#include "support/window_under_limit.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

const std::string NO_MEMORY =
    "Za mało pamięci, by pokazać właściwości zaznaczenia — zaznaczenie zostaje, rysunek jest nietknięty. Zaznacz "
    "mniej obiektów albo zamknij inne rysunki.";
const std::string RECOVERED = "Wystąpił błąd — polecenie przerwane, rysunek bez zmian. Zapisz rysunek (Ctrl+S).";

// Texts of the visible controls of a `dump props`, in layout order.
std::vector<std::string> page_texts(const json& rec) {
    std::vector<std::string> out;
    for (const json& c : rec["dump"]["controls"]) out.push_back(c.value("text", c.value("label", "")));
    return out;
}

// The heading's text (the page's first control).
std::string heading(const json& rec) { return rec["dump"]["controls"][0].value("text", ""); }

// The number of selected objects (a large selection is recorded as its count).
std::size_t selected(const json& rec) {
    const json& sel = rec["selection"];
    return sel.is_object() ? sel["count"].get<std::size_t>() : sel.size();
}

// A clipboard drawing of `n` circles in a row.
std::string circles(int n) {
    const fs::path p = fs::path(vm::test::binary_dir()) / "test_ui_probe" / "props_memory_circles.json";
    fs::create_directories(p.parent_path());
    std::string ents;
    for (int i = 0; i < n; ++i)
        ents += (i ? "," : "") + std::string(R"({"cls":"Circle","st":{"center":{"__t":[)") + std::to_string(i * 10) +
                R"(.0,0.0]},"radius":3.0}})";
    std::ofstream(p) << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)" << ents << "]}";
    return p.string();
}

}  // namespace

TEST(PropsMemoryProbe, APageOutOfMemoryShowsTheCountSaysSoAndKeepsTheSelection) {
    const auto r = vm::test::ui_probe("window", circles(5),
                                      "action a_all\n"  // 1: the page runs out of memory
                                      "dump props\n"    // 2
                                      "select 3\n"      // 3: one object is shown whole
                                      "dump props\n"    // 4
                                      "action a_all\n"  // 5
                                      "key Esc\n"       // 6: nothing selected
                                      "dump props\n",   // 7
                                      "", "VM_TEST_FAULT=props-memory");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.records.size(), 8u) << r.err;
    for (const json& rec : r.records) EXPECT_FALSE(rec.contains("errors")) << rec.dump().substr(0, 600);
    const json& all = r.records[1];
    EXPECT_EQ(all["prompt"], NO_MEMORY);
    EXPECT_EQ(selected(all), 5u);
    EXPECT_EQ(selected(r.records[2]), 5u);
    EXPECT_EQ(page_texts(r.records[2]), std::vector<std::string>{"Zaznaczono: 5"});
    // A selection the page can show is shown whole again.
    EXPECT_EQ(heading(r.records[4]), "Okrąg");
    EXPECT_GT(page_texts(r.records[4]).size(), 5u);
    EXPECT_EQ(r.records[5]["prompt"], NO_MEMORY);
    EXPECT_EQ(selected(r.records[6]), 0u);
    EXPECT_EQ(heading(r.records[7]), "Brak zaznaczenia\nObiektów w rysunku: 5");
}

// The same selection under the same limit, where the page once ran out of
// memory: the chords of the highlight are now made once for all its bands
// and the page fits beside them, so the page shows the selection whole; the
// page that finds no memory is the fault switch's case above.
TEST(PropsMemoryProbe, SelectAllOfAMillionAndAHalfCirclesUnderTwoGiBIsShownAndKept) {
    if (vm::test::SANITIZED) GTEST_SKIP() << vm::test::SANITIZED_SKIP;
    const fs::path plt = vm::test::huge_circles_plt();
    ASSERT_TRUE(fs::exists(plt));
    const vm::test::LimitedRun r =
        vm::test::window_under_limit(2LL << 20, plt, "action a_all\ndump props\nkey Esc\ndump props\n");
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 3000);
    const std::vector<json>& recs = r.records;
    ASSERT_EQ(recs.size(), 5u) << r.out.substr(0, 3000);
    EXPECT_EQ(recs[0]["prompt"], "HPGL: wczytano 1650440 obiektów (okrąg×1650440)");
    for (const json& rec : recs) {
        EXPECT_FALSE(rec.contains("errors")) << rec.dump().substr(0, 600);
        EXPECT_NE(rec["prompt"], RECOVERED);
        EXPECT_NE(rec["prompt"], NO_MEMORY);
    }
    EXPECT_EQ(selected(recs[1]), 1650440u);
    EXPECT_EQ(selected(recs[2]), 1650440u);
    EXPECT_EQ(heading(recs[2]), "Zaznaczono: 1650440\nOkrąg ×1650440");
    EXPECT_GT(page_texts(recs[2]).size(), 5u);
    EXPECT_EQ(selected(recs[3]), 0u);
    EXPECT_EQ(heading(recs[4]), "Brak zaznaczenia\nObiektów w rysunku: 1650440");
}
