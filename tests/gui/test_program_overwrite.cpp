// Two programs on one drawing on a virtual display (Xvfb,
// program_on_display.h): both ask "Nadpisać plik?" at once; the first
// one's "Nadpisz" writes the file, the second one's asks again, about that
// save, instead of replacing it without a word.

#include <sstream>

#include "core/services/backup.h"
#include "program_on_display.h"
#include "support/files.h"

namespace vm {
namespace {

using namespace on_display;
using namespace std::chrono_literals;
using test::read_text;

class TwoPrograms : public ProgramStart {
protected:
    // The visible windows of one process whose name matches.
    std::vector<std::string> windows_of(test::Process& p, const std::string& name) const {
        std::istringstream ids(
            xdotool("search --all --onlyvisible --pid " + num::int_text(p.pid()) + " --name '" + name + "'"));
        std::vector<std::string> out;
        for (std::string id; std::getline(ids, id);)
            if (!id.empty()) out.push_back(id);
        return out;
    }
    // Such a window other than `other`, waited for while `go_on` holds.
    std::string wait_window_of(
        test::Process& p, const std::string& name, const std::string& other = {},
        const std::function<bool()>& go_on = [] { return true; }) const {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end && p.running() && go_on()) {
            for (const std::string& id : windows_of(p, name))
                if (id != other) return id;
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
    // The screen once it shows the same picture on two looks in a row.
    QImage settled_screen() const {
        xdotool("mousemove 1599 999");
        QImage last;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(250ms);
            const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0");
            if (!img) continue;
            if (*img == last) break;
            last = *img;
        }
        return last;
    }
};

TEST_F(TwoPrograms, TheLaterNadpiszOfTwoQuestionsAsksAgainAboutTheEarlierSave) {
    const fs::path f = dir() / "plyta.dxf";
    fs::copy_file(fs::path(test::source_dir()) / "examples" / "plate.dxf", f);
    const std::string title = "^plyta\\.dxf — Vellomar";
    auto a = start_program({f.string()});
    const std::string wa = wait_window_of(*a, title);
    ASSERT_FALSE(wa.empty()) << read_text(dir() / "program.err");
    auto b = start_program({f.string()});
    const std::string wb = wait_window_of(*b, title);
    ASSERT_FALSE(wb.empty()) << read_text(dir() / "program.err");
    // B deletes everything (ALL, Enter, then Delete in the emptied command
    // line): its save would differ from A's.
    xdotool("windowfocus --sync " + wb + " type all");
    keys(wb, "Return");
    xdotool("windowfocus --sync " + wb + " type x");
    keys(wb, "BackSpace Delete");
    ASSERT_FALSE(wait_window_of(*b, "^plyta\\.dxf \\* — Vellomar").empty()) << "B's drawing is not changed";

    // Both ask.
    keys(wa, "ctrl+s");
    const std::string qa = wait_window_of(*a, "^Zapisz$");
    ASSERT_FALSE(qa.empty()) << read_text(dir() / "program.err");
    keys(wb, "ctrl+s");
    const std::string qb = wait_window_of(*b, "^Zapisz$");
    ASSERT_FALSE(qb.empty()) << read_text(dir() / "program.err");

    // A's Enter is "Nadpisz": the file is A's.
    const auto read_stamp = backup::file_stamp(f);
    keys(qa, "Return");
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (backup::file_stamp(f) == read_stamp && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    const auto a_saved = backup::file_stamp(f);
    ASSERT_NE(a_saved, read_stamp) << "A did not write";
    const std::string theirs = test::read_all(f);

    // B's Enter, "Nadpisz" too, asks again (its default now "Zapisz jako…")
    // instead of writing over A's save.
    keys(qb, "Return");
    const std::string again = wait_window_of(*b, "^Zapisz$", qb, [&] { return backup::file_stamp(f) == a_saved; });
    const fs::path png = save_shot(settled_screen(), "overwrite_asked_again_xvfb.png");
    ASSERT_FALSE(again.empty()) << "B wrote over A's save without asking again; " << png;
    EXPECT_TRUE(test::read_all(f) == theirs);
    // Esc is "Anuluj": nothing written, B's drawing still unsaved.
    keys(again, "Escape");
    const auto closed_by = std::chrono::steady_clock::now() + 30s;
    while (!windows_of(*b, "^Zapisz$").empty() && std::chrono::steady_clock::now() < closed_by)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(windows_of(*b, "^Zapisz$").empty());
    EXPECT_FALSE(windows_of(*b, "^plyta\\.dxf \\* — Vellomar").empty());
    EXPECT_TRUE(test::read_all(f) == theirs);
    EXPECT_EQ(backup::file_stamp(f), a_saved);
    EXPECT_TRUE(a->running());
    EXPECT_TRUE(b->running());
}

}  // namespace
}  // namespace vm
