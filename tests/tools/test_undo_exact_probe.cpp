// Undo gives back the drawing to the last bit and in its order, from
// outside: on the canvas (`vmprobe canvas`), a move of everything by two
// clicks and a deletion of scattered objects, each undone and redone; in the
// real main window (`vmprobe window`), on the 100 000-object benchmark
// drawing (scripts/dxf/make_bench_input.py), everything selected, moved by
// two clicks and the move undone, the DXF saved is the very file saved
// without the edit, and the tab's mark of changes says so at every step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/canvas_drive.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::string title(const json& rec) { return rec["tabs"][0]["title"]; }

// Twelve objects (lines, arcs, circles) whose coordinates use all their
// digits, as clipboard JSON: ids 1 to 12 in that order.
std::string twelve() {
    json ents = json::array();
    for (int i = 0; i < 12; ++i) {
        const double x = 710.2461768918603 + i * 13.370000000000001, y = -41.17391304347826 + i * 7.1;
        json st;
        std::string cls;
        if (i % 3 == 0) {
            cls = "Line";
            st = {{"p1", {{"__t", {x, y}}}}, {"p2", {{"__t", {x + 9.123456789012345, y + 2.718281828459045}}}}};
        } else if (i % 3 == 1) {
            cls = "Arc";
            st = {{"center", {{"__t", {x, y}}}}, {"radius", 3.3333333333333335}, {"start", 12.5}, {"end", 217.3}};
        } else {
            cls = "Circle";
            st = {{"center", {{"__t", {x, y}}}}, {"radius", 2.2222222222222223}};
        }
        ents.push_back({{"cls", cls}, {"id", i + 1}, {"st", st}});
    }
    return json{{"format", "Vellomar-clip"}, {"version", 1}, {"base", {0.0, 0.0}}, {"ents", ents}}.dump();
}

}  // namespace

// On the canvas: everything moved by two clicks, undone and redone; four
// scattered objects deleted and the deletion undone. Every undo gives back
// the drawing as read, to the last digit and in its order; the redo gives
// back what the move made.
TEST(UndoExactProbe, CanvasUndoGivesBackTheDrawingInItsOrder) {
    const auto r = vm::test::canvas_drive("test_undo_exact_probe", twelve(),
                                          "doc\n"
                                          "run all\n"
                                          "cmd M\n"
                                          "click 600.123,-300.456\n"
                                          "click 1911.987,345.678\n"
                                          "doc\n"
                                          "run undo\n"
                                          "doc\n"
                                          "run redo\n"
                                          "doc\n"
                                          "run undo\n"
                                          "select 2 5 9 11\n"
                                          "key Delete\n"
                                          "doc\n"
                                          "run undo\n"
                                          "doc\n");
    ASSERT_EQ(r.size(), 17u);
    const json& read = r[1]["doc"];
    ASSERT_EQ(read["entities"].size(), 12u);
    EXPECT_EQ(r[5]["undo"]["text"], "Przesuń (12)");
    const json& moved = r[6]["doc"];
    EXPECT_NE(moved, read);
    EXPECT_EQ(r[8]["doc"], read) << "the move's undo";
    EXPECT_EQ(r[10]["doc"], moved) << "the move's redo";
    EXPECT_EQ(r[14]["doc"]["entities"].size(), 8u);
    EXPECT_EQ(r[16]["doc"], read) << "the deletion's undo";
}

TEST(UndoExactProbe, MoveOfEverythingUndoneSavesTheSameBytes) {
    vm::test::TempFolder tmp;
    const auto gen = vm::test::run("/usr/bin/python3 " + vm::test::source_dir() + "/scripts/dxf/make_bench_input.py " +
                                   tmp.path().string() + " --entities 100000");
    ASSERT_EQ(gen.code, 0) << gen.out;
    const fs::path src = tmp.path() / "bench_r2000.dxf";
    const fs::path plain = tmp.path() / "plain.dxf", edited = tmp.path() / "edited.dxf";
    fs::copy_file(src, plain);
    fs::copy_file(src, edited);

    // Saved as read.
    const auto saved = vm::test::ui_records("window", plain.string(), "cmd ZAPISZ\nanswer Nadpisz\n");
    ASSERT_EQ(saved.size(), 3u);
    ASSERT_EQ(title(saved[2]), "plain.dxf");

    // Saved after everything was moved by two clicks and the move undone.
    const auto r = vm::test::ui_records("window", edited.string(),
                                        "action a_all\n"
                                        "cmd M\n"
                                        "click -1234.5,777.25\n"
                                        "click 2345.75,-1111.125\n"
                                        "action a_undo\n"
                                        "action a_redo\n"
                                        "action a_undo\n"
                                        "cmd ZAPISZ\n"
                                        "answer Nadpisz\n");
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(r[1]["selection"].size(), 100000u);
    EXPECT_EQ(r[4]["undo"]["text"], "Przesuń (100000)");
    EXPECT_EQ(title(r[3]), "edited.dxf");
    EXPECT_EQ(title(r[4]), "edited.dxf *") << r[4].dump();
    EXPECT_EQ(title(r[5]), "edited.dxf");
    EXPECT_EQ(title(r[6]), "edited.dxf *");
    EXPECT_EQ(title(r[7]), "edited.dxf");
    EXPECT_EQ(title(r[9]), "edited.dxf");
    const std::string want = vm::test::read_all(plain), got = vm::test::read_all(edited);
    EXPECT_GT(want.size(), 10'000'000u);
    EXPECT_TRUE(got == want) << "the DXF after the undo differs from the one saved without the edit";
}
