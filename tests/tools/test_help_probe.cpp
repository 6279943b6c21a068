// The shortcuts window through `vmprobe window`: the typed help command and
// F1 show it, a search fills its table and count, a section chosen while
// searching does not narrow, and closing only hides it.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/ui_probe.h"

using nlohmann::json;

namespace {

// The key cells of a dumped table, header rows as "# TITLE".
std::vector<std::string> table_keys(const json& dump) {
    std::vector<std::string> out;
    for (const json& c : dump["controls"])
        if (c.value("kind", "") == "table")
            for (const json& row : c["items"]) {
                const json& cells = row["cells"];
                const std::string second = cells.size() > 1 ? cells[1].get<std::string>() : std::string();
                out.push_back(second.empty() ? "# " + cells[0].get<std::string>() : cells[0].get<std::string>());
            }
    return out;
}

TEST(HelpProbe, TheShortcutsWindowSearchedAndKept) {
    const auto r = vm::test::ui_records("window", "none",
                                        "cmd POMOC\n"                           // 1
                                        "dump help\n"                           // 2
                                        "ui set help/#help_search fasolka\n"    // 3
                                        "ui choose help \"Kalkulator  (6)\"\n"  // 4
                                        "dump help\n"                           // 5
                                        "ui click help/Zamknij\n"               // 6
                                        "ui focus cmd\n"                        // 7
                                        "key F1\n"                              // 8
                                        "dump help\n"                           // 9
                                        "ui set help/#help_search qqqq\n"       // 10
                                        "dump help\n");                         // 11
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r[1]["prompt"].get<std::string>().find("jeszcze nie ma"), std::string::npos);
    EXPECT_EQ(r[2]["dump"]["title"], "Skróty i polecenia");
    EXPECT_EQ(r[2]["dump"]["rows"], 169);
    EXPECT_EQ(r[2]["dump"]["headers"], 17);
    EXPECT_EQ(r[2]["dump"]["count"], "Pozycji: 169");
    EXPECT_EQ(table_keys(r[2]["dump"]).size(), 186u);

    // A section chosen while searching does not narrow the search.
    EXPECT_EQ(r[5]["dump"]["count"], "Znaleziono: 3");
    EXPECT_EQ(table_keys(r[5]["dump"]), (std::vector<std::string>{"# RYSOWANIE", "FS", "FŁ", "# EDYCJA", "SCAL"}));

    // Closed, then F1: the same window with the same search and section.
    EXPECT_EQ(r[9]["dump"]["count"], "Znaleziono: 3");
    bool kept = false;
    for (const json& c : r[9]["dump"]["controls"])
        if (c.value("kind", "") == "edit" && c.value("text", "") == "fasolka") kept = true;
    EXPECT_TRUE(kept) << r[9]["dump"].dump();
    EXPECT_EQ(r[11]["dump"]["count"], "Nic nie znaleziono — spróbuj innego słowa.");
    EXPECT_TRUE(table_keys(r[11]["dump"]).empty());
    EXPECT_EQ(r[11]["dump"]["rows"], 0);
}

}  // namespace
