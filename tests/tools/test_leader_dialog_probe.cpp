// The leader dialog through `vmprobe dialog leader`: tables of a user's
// steps (quick links inserting at the cursor, typing, line feeds around the
// text, Ctrl+Enter, OK and Anuluj, an unknown mark) and what the dialog
// returns after each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/dialog_cases.h"
#include "support/paths.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

TEST(LeaderDialogProbe, StepsAndWhatTheDialogReturns) {
    struct Case {
        vm::test::DialogCase steps;
        const char* text;
        const char* mark;
        const char* result;  // null: still open
    };
    const Case cases[] = {
        {{"ui click \"gwint M\"", "type 10"}, "gwint M10", "arrow", nullptr},
        {{"ui click 2×"}, "2× ", "arrow", nullptr},  // the link shows "2×", inserts its blank too
        {{"ui click 2×", "ui click gr.", "type 3"}, "2× gr. 3", "arrow", nullptr},
        {{"type otwory", "key Home", "ui click Ø"}, "Øotwory", "arrow", nullptr},  // at the cursor
        {{"type \"\\n\\nA\\n\\n\""}, "A", "arrow", nullptr},
        {{"type \"\\n A \\n\""}, " A ", "arrow", nullptr},
        {{"type a", "key Enter", "type b"}, "a\nb", "arrow", nullptr},  // Enter starts a line
        {{"type M8", "key Enter +ctrl"}, "M8", "arrow", "accepted"},
        {{"type M8", "ui check kropka on", "key Enter +ctrl"}, "M8", "dot", "accepted"},  // from a radio button
        {{"ui check \"bez zakończenia\" on"}, "", "none", nullptr},
        {{"ui click OK"}, "", "arrow", "accepted"},  // an empty text is accepted
        {{"type x", "ui click Anuluj"}, "x", "arrow", "rejected"},
    };
    std::vector<vm::test::DialogCase> steps;
    for (const Case& c : cases) steps.push_back(c.steps);
    const auto runs = vm::test::dialog_cases("leader none", steps);
    ASSERT_EQ(runs.size(), std::size(cases));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const json& last = runs[i].back();
        SCOPED_TRACE(last["line"].dump());
        EXPECT_EQ(runs[i].front()["title"], "Odnośnik — tekst");
        EXPECT_EQ(last["results"]["text"], cases[i].text);
        EXPECT_EQ(last["results"]["mark"], cases[i].mark);
        EXPECT_EQ(last["result"], cases[i].result ? json(cases[i].result) : json(nullptr));
        EXPECT_EQ(last["open"], cases[i].result == nullptr);
    }
}

TEST(LeaderDialogProbe, EditingATextWithAnUnknownMark) {
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_leader.png";
    fs::create_directories(png.parent_path());
    const auto runs = vm::test::dialog_cases("leader none", {{"state", "png " + png.string()}, {"type nowy"}},
                                             "--text \"stary\\ntekst\" --mark wavy --edit");
    ASSERT_EQ(runs.size(), 2u);
    const json& opened = runs[0][1];
    EXPECT_EQ(opened["title"], "Odnośnik — zmiana tekstu");
    EXPECT_EQ(opened["results"], json::parse(R"({"text":"stary\ntekst","mark":"arrow"})"));
    const json* arrow = vm::test::state_field(opened, "mark_arrow");
    ASSERT_TRUE(arrow);
    EXPECT_EQ((*arrow)["text"], "strzałka");
    EXPECT_EQ((*arrow)["checked"], true) << "an unknown mark chooses the arrow";
    EXPECT_EQ((*vm::test::state_field(opened, "text"))["focus"], true) << "the editor has the focus";
    // Every line of the initial text is selected: typing replaces them.
    EXPECT_EQ(runs[1].back()["results"]["text"], "nowy");
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
