// Two programs on one drawing on a virtual display (Xvfb,
// program_on_display.h): both ask "Nadpisać plik?" at once; the first
// one's "Nadpisz" writes the file, the second one's asks again, about that
// save, instead of replacing it without a word. The same when the other
// program saves while the first one writes (its save held before it puts
// its file in place: VM_TEST_FAULT=hold-save), after Ctrl+S's "Nadpisz"
// and after Save As's "Zastąpić?".

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
    // The line `text` in the programs' error output, waited for while `p` runs.
    bool wait_err(test::Process& p, const std::string& text) const {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end && p.running()) {
            if (read_text(dir() / "program.err").find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // B (another program, the later started) deletes everything in its
    // drawing (ALL, Enter, then Delete in the emptied command line): its
    // save differs from what A writes.
    void empty_drawing(const std::string& window) const {
        xdotool("windowfocus --sync " + window + " type all");
        keys(window, "Return");
        xdotool("windowfocus --sync " + window + " type x");
        keys(window, "BackSpace Delete");
    }
    // The file's stamp once it is no longer `before` (or after 30 s).
    std::optional<backup::FileStamp> wait_rewritten(const fs::path& f,
                                                    const std::optional<backup::FileStamp>& before) const {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (backup::file_stamp(f) == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        return backup::file_stamp(f);
    }
    // Until no window of `p` has a matching name (or 30 s have passed).
    void wait_no_window(test::Process& p, const std::string& name) const {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!windows_of(p, name).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
    }
    // What a program's Ctrl+S answered "Nadpisz" (Enter) wrote: the file's
    // stamp and content; no stamp when it asked nothing or wrote nothing.
    struct Written {
        std::optional<backup::FileStamp> stamp;
        std::string content;
    };
    Written save_over(test::Process& p, const std::string& window, const fs::path& f) const {
        const auto before = backup::file_stamp(f);
        keys(window, "ctrl+s");
        const std::string q = wait_window_of(p, "^Zapisz$");
        if (q.empty()) return {};
        keys(q, "Return");
        const auto after = wait_rewritten(f, before);
        if (after == before) return {};
        return {after, test::read_all(f)};
    }
    // The temporary files of saves left in the folder.
    std::vector<std::string> temporary_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir()))
            if (e.path().filename().string().starts_with("~")) out.push_back(e.path().filename().string());
        return out;
    }
    // A's saves wait while the hold file exists; no .bak copies, so that
    // the one save held is the drawing's.
    std::vector<std::string> held_saves() {
        fs::create_directories(dir() / "config" / "Halvern");
        std::ofstream(dir() / "config" / "Halvern" / "Ostranvelde.conf") << "[backup]\nbak=false\n";
        return {"VM_TEST_FAULT=hold-save", "VM_TEST_SAVE_HOLD=" + hold().string()};
    }
    fs::path hold() const { return dir() / "trzymaj"; }
    static constexpr const char* HELD = "VM_TEST_SAVE_HOLD: zapis czeka";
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
    // B deletes everything: its save would differ from A's.
    empty_drawing(wb);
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
    const auto a_saved = wait_rewritten(f, read_stamp);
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
    wait_no_window(*b, "^Zapisz$");
    EXPECT_TRUE(windows_of(*b, "^Zapisz$").empty());
    EXPECT_FALSE(windows_of(*b, "^plyta\\.dxf \\* — Vellomar").empty());
    EXPECT_TRUE(test::read_all(f) == theirs);
    EXPECT_EQ(backup::file_stamp(f), a_saved);
    EXPECT_TRUE(a->running());
    EXPECT_TRUE(b->running());
}

// A's Ctrl+S "Nadpisz" writes while B saves the same file: A's save is not
// put in place over B's, and A asks again ("Plik zmienił się na dysku…").
TEST_F(TwoPrograms, ASaveMadeWhileCtrlSWritesIsNotReplacedAndAskedAbout) {
    const fs::path f = dir() / "plyta.dxf";
    fs::copy_file(fs::path(test::source_dir()) / "examples" / "plate.dxf", f);
    const std::string title = "^plyta\\.dxf — Vellomar";
    auto b = start_program({f.string()});
    const std::string wb = wait_window_of(*b, title);
    ASSERT_FALSE(wb.empty()) << read_text(dir() / "program.err");
    auto a = start_program({f.string()}, held_saves());
    const std::string wa = wait_window_of(*a, title);
    ASSERT_FALSE(wa.empty()) << read_text(dir() / "program.err");
    empty_drawing(wb);
    ASSERT_FALSE(wait_window_of(*b, "^plyta\\.dxf \\* — Vellomar").empty()) << "B's drawing is not changed";

    // A's "Nadpisz" (Enter): its save waits before the rename.
    test::write_file(hold(), "");
    keys(wa, "ctrl+s");
    const std::string qa = wait_window_of(*a, "^Zapisz$");
    ASSERT_FALSE(qa.empty()) << read_text(dir() / "program.err");
    keys(qa, "Return");
    ASSERT_TRUE(wait_err(*a, HELD)) << read_text(dir() / "program.err");

    // Meanwhile B saves ("Nadpisz" too).
    const Written b_wrote = save_over(*b, wb, f);
    ASSERT_TRUE(b_wrote.stamp) << "B did not write; " << read_text(dir() / "program.err");
    const auto b_saved = b_wrote.stamp;
    const std::string& theirs = b_wrote.content;

    // A goes on: B's save stays, A asks again (its default now "Zapisz jako…").
    fs::remove(hold());
    const std::string again = wait_window_of(*a, "^Zapisz$", qa, [&] { return backup::file_stamp(f) == b_saved; });
    const fs::path png = save_shot(settled_screen(), "overwrite_during_write_asked_again_xvfb.png");
    ASSERT_FALSE(again.empty()) << "A wrote over B's save made while A wrote; " << png;
    EXPECT_TRUE(test::read_all(f) == theirs);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
    // Esc is "Anuluj": nothing written.
    keys(again, "Escape");
    wait_no_window(*a, "^Zapisz$");
    EXPECT_TRUE(windows_of(*a, "^Zapisz$").empty());
    EXPECT_EQ(backup::file_stamp(f), b_saved);
    EXPECT_TRUE(a->running());
    EXPECT_TRUE(b->running());
}

// A's Save As over an existing file, "Zastąpić?" answered Yes, writes while
// B saves that file: A's file is not put in place, and the browser asks
// "Zastąpić?" again.
TEST_F(TwoPrograms, ASaveMadeWhileSaveAsWritesIsNotReplacedAndAskedAbout) {
    const fs::path f = dir() / "plyta.dxf";
    // Save As offers plyta_edycja.dxf for a drawing read from plyta.dxf.
    const fs::path target = dir() / "plyta_edycja.dxf";
    fs::copy_file(fs::path(test::source_dir()) / "examples" / "plate.dxf", f);
    fs::copy_file(f, target);
    auto b = start_program({target.string()});
    const std::string wb = wait_window_of(*b, "^plyta_edycja\\.dxf — Vellomar");
    ASSERT_FALSE(wb.empty()) << read_text(dir() / "program.err");
    auto a = start_program({f.string()}, held_saves());
    const std::string wa = wait_window_of(*a, "^plyta\\.dxf — Vellomar");
    ASSERT_FALSE(wa.empty()) << read_text(dir() / "program.err");
    empty_drawing(wb);
    ASSERT_FALSE(wait_window_of(*b, "^plyta_edycja\\.dxf \\* — Vellomar").empty()) << "B's drawing is not changed";

    // A: Save As, Enter on the offered name, Enter on "Zastąpić?" (Yes):
    // its save waits before the rename.
    test::write_file(hold(), "");
    keys(wa, "ctrl+shift+s");
    const std::string dialog = wait_window_of(*a, "^Zapisz jako$");
    ASSERT_FALSE(dialog.empty()) << read_text(dir() / "program.err");
    keys(dialog, "Return");
    const std::string qa = wait_window_of(*a, "^Plik istnieje$");
    ASSERT_FALSE(qa.empty()) << "no question; " << save_shot(settled_screen(), "save_as_no_question_xvfb.png");
    keys(qa, "Return");
    ASSERT_TRUE(wait_err(*a, HELD)) << read_text(dir() / "program.err");

    // Meanwhile B saves its file.
    const Written b_wrote = save_over(*b, wb, target);
    ASSERT_TRUE(b_wrote.stamp) << "B did not write; " << read_text(dir() / "program.err");
    const auto b_saved = b_wrote.stamp;
    const std::string& theirs = b_wrote.content;

    // A goes on: B's save stays, and "Zastąpić?" comes again.
    fs::remove(hold());
    const std::string again =
        wait_window_of(*a, "^Plik istnieje$", qa, [&] { return backup::file_stamp(target) == b_saved; });
    const fs::path png = save_shot(settled_screen(), "save_as_during_write_asked_again_xvfb.png");
    ASSERT_FALSE(again.empty()) << "A's Save As wrote over B's save made while A wrote; " << png;
    EXPECT_TRUE(test::read_all(target) == theirs);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
    // Esc is No: nothing written, the Save As window still open.
    keys(again, "Escape");
    wait_no_window(*a, "^Plik istnieje$");
    EXPECT_TRUE(windows_of(*a, "^Plik istnieje$").empty());
    EXPECT_FALSE(windows_of(*a, "^Zapisz jako$").empty());
    EXPECT_EQ(backup::file_stamp(target), b_saved);
    EXPECT_FALSE(windows_of(*a, "^plyta\\.dxf — Vellomar").empty());  // A's tab still on its own file
    EXPECT_TRUE(a->running());
    EXPECT_TRUE(b->running());
}

}  // namespace
}  // namespace vm
