// A save that finds no memory, in the real window. Ctrl+S and Save As ask
// whether to free the tab's undo history to make room, free it on yes and
// write once more; what still fails says so in Polish. The file on disk
// stays whole, and a freed history leaves the tab as it was: unsaved while
// it was, its title marked, its autosave copy current, a running tool unable
// to take back a step that is gone. The shortage is injected into the save
// through the safe save's seam; the real one is under an address-space
// limit in tests/tools/test_save_memory_probe.cpp.
#include <QThread>

#include <functional>
#include <new>
#include <optional>

#include "core/services/backup.h"
#include "engine/qt/undo_bound.h"
#include "gui/widgets/save_room.h"
#include "gui/mainwindow/window_fixture.h"

namespace vm::test {
namespace {

class SaveMemory : public FileFlowsTest {
protected:
    void TearDown() override {
        backup::testing::set_fault_hook({});
        FileFlowsTest::TearDown();
    }
};

const QString FREE = "Usuń historię i zapisz";

// Every save made on the window's thread runs out of memory while `short_of`
// holds, before anything is written (the thumbnails' saves on the pool's
// threads pass by).
void saves_short_while(std::function<bool()> short_of) {
    backup::testing::set_fault_hook([short_of = std::move(short_of)](backup::testing::Step s, std::uint64_t) -> int {
        if (s == backup::testing::Step::Create && QThread::currentThread() == qApp->thread() && short_of())
            throw std::bad_alloc();
        return 0;
    });
}

QString question(const fs::path& p, int steps) {
    return "Za mało pamięci, by zapisać plik:\n\n" + QString::fromStdString(p.string()) +
           "\n\nMiejsce zajmuje historia cofania tego rysunku. Usunąć ją (kroki: " + QString::number(steps) +
           ") i zapisać ponownie? Rysunek zostaje bez zmian, ale tych kroków nie będzie można już cofnąć.";
}

void expect_question(const boxes::Shown& box, const fs::path& p, int steps) {
    EXPECT_EQ(box.title, "Za mało pamięci");
    EXPECT_EQ(box.text, question(p, steps));
    EXPECT_EQ(box.buttons, QStringList({FREE, "Anuluj"}));
    EXPECT_EQ(box.default_button, FREE);
    EXPECT_EQ(box.escape_button, "Anuluj");
}

// Ctrl+S of an opened DXF after three steps (`undone` of them undone again).
// The file stays as it was unless written; a freed history leaves the tab
// unsaved with its autosave copy, which holds the drawing still; a kept one
// is as it was.
TEST_F(SaveMemory, CtrlSThatFindsNoMemoryOffersToFreeTheHistoryAndWritesOnceMore) {
    struct Case {
        const char* name;
        int steps;     // lines drawn, each a step
        int undone;    // of them undone again (steps to redo)
        bool short_without_history;      // memory short also with no history to free
        std::optional<QString> answer;  // to the question; none: the box closed
        bool written;
    };
    const Case cases[] = {
        {"freed.dxf", 3, 1, false, FREE, true},
        {"kept.dxf", 3, 1, false, "Anuluj", false},
        {"closed.dxf", 3, 0, false, std::nullopt, false},
        {"no_history.dxf", 0, 0, true, std::nullopt, false},
        {"still_short.dxf", 3, 0, true, FREE, false},
    };
    const std::string before = read_all(fs::path(source_dir()) / "examples" / "plate.dxf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = plate_copy(c.name);
        w->open_file(p);
        w->finish_reads();
        DocTab* t = w->tab();
        for (int i = 0; i < c.steps; ++i) draw_line(t, 20.0 * i);
        for (int i = 0; i < c.undone; ++i) t->undo()->undo();
        const std::size_t objects = t->doc().entities.size();
        const bool unsaved = t->unsaved();
        if (unsaved) {
            w->autosave_now();
            ASSERT_TRUE(t->has_autosave);
        }
        saves_short_while([&] { return c.short_without_history || t->undo()->count() > 0; });
        shown.clear();
        answers = {"Nadpisz"};
        if (c.answer) answers.push_back(*c.answer);
        w->save();
        backup::testing::set_fault_hook({});

        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Zapisz");  // "Nadpisać plik?"
        const bool asked = c.steps > 0;
        if (asked) {
            ASSERT_GE(shown.size(), 2u);
            expect_question(shown[1], p, c.steps);
        }
        const bool freed = asked && c.answer == FREE;
        EXPECT_EQ(t->undo()->count(), freed ? 0 : c.steps);
        EXPECT_EQ(t->undo()->index(), freed ? 0 : c.steps - c.undone);
        EXPECT_EQ(t->doc().entities.size(), objects) << "the drawing stays as it is";
        if (c.written) {
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(ezdxf_view(p), "AC1015 " + std::to_string(objects));
            EXPECT_TRUE(prompt().startsWith("Zapisano: " + QString::fromStdString(p.string()))) << prompt().toStdString();
            EXPECT_FALSE(t->unsaved());
            EXPECT_EQ(tab_texts().back(), QString(c.name));
            EXPECT_FALSE(t->has_autosave);
            continue;
        }
        // The failure in Polish, the file untouched.
        ASSERT_EQ(shown.size(), asked ? 3u : 2u);
        EXPECT_EQ(shown.back().title, "Błąd zapisu");
        EXPECT_EQ(shown.back().text, "Nie udało się zapisać pliku:\n" + QString::fromStdString(p.string()) + "\n\n" +
                                         qs(save_room::NO_MEMORY));
        EXPECT_TRUE(read_all(p) == before);
        EXPECT_EQ(t->unsaved(), unsaved);
        EXPECT_EQ(tab_texts().back(), QString(c.name) + (unsaved ? " *" : ""));
        EXPECT_EQ(t->has_autosave, unsaved);
        if (unsaved) {
            EXPECT_EQ(t->autosaved_gen, t->gen) << "the copy holds the drawing as it is";
            EXPECT_EQ(w->autosave_now(), 0) << "nothing new to copy";
        }
    }
    // The history freed in vain: undoing back to where it began is not the
    // file's state, the changes it held being in the drawing still.
    DocTab* t = w->tab();
    draw_line(t, 100);
    t->undo()->undo();
    EXPECT_TRUE(t->undo()->isClean());
    EXPECT_TRUE(t->unsaved());
    EXPECT_EQ(tab_texts().back(), "still_short.dxf *");
    // Memory back: it saves as any other tab and is clean.
    answers = {"Nadpisz"};
    w->save();
    EXPECT_FALSE(t->unsaved());
    EXPECT_EQ(tab_texts().back(), "still_short.dxf");
}

// Save As writes the file itself: the same question, and the dialog stays
// open after the failure box when the answer is no.
TEST_F(SaveMemory, SaveAsThatFindsNoMemoryOffersToFreeTheHistoryToo) {
    struct Case {
        const char* name;
        const char* format;
        QString answer;
        bool written;
    };
    const Case cases[] = {
        {"kept.dxf", "dxf", "Anuluj", false},
        {"kept.png", "png", "Anuluj", false},
        {"freed.dxf", "dxf", FREE, true},
    };
    DocTab* t = w->tab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_line(t, double(t->doc().entities.size()) * 20);
        const int steps = t->undo()->count();
        saves_short_while([&] { return t->undo()->count() > 0; });
        const fs::path p = dir() / c.name;
        shown.clear();
        answers = {c.answer};
        bool stayed_open = false;
        answer_save_as(nullptr, [&](dialogs::SaveAsDialog& d) {
            save_as_file(p, c.format)(d);
            stayed_open = d.isVisible();
            if (stayed_open) d.reject();
        });
        w->save_as();
        backup::testing::set_fault_hook({});
        ASSERT_GE(shown.size(), 1u);
        expect_question(shown[0], p, steps);
        EXPECT_EQ(fs::exists(p), c.written);
        EXPECT_EQ(stayed_open, !c.written);
        if (c.written) {
            EXPECT_EQ(shown.size(), 1u);
            EXPECT_EQ(ezdxf_view(p), "AC1024 " + std::to_string(t->doc().entities.size()));
            EXPECT_EQ(t->save_path, p);
            EXPECT_EQ(t->undo()->count(), 0);
            EXPECT_FALSE(t->unsaved());
        } else {
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1].title, "Błąd zapisu");
            EXPECT_EQ(shown[1].text, "Nie udało się zapisać:\n" + QString::fromStdString(p.string()) + "\n\n" +
                                         qs(save_room::NO_MEMORY));
            EXPECT_EQ(t->undo()->count(), steps);
            EXPECT_TRUE(t->unsaved());
        }
    }
}

// A line tool that has drawn two segments remembers its last step to take
// it back (U). Once the history is freed to save, that step is gone: U
// takes nothing back, the drawing keeps both segments, and the history
// and its bound start afresh.
TEST_F(SaveMemory, AFreedHistoryLeavesNothingForARunningToolToTakeBack) {
    DocTab* t = w->tab();
    canvas::Canvas& c = w->canvas();
    c.command("L");
    for (const char* p : {"0,0", "40,0", "40,30"}) c.command(p);
    ASSERT_EQ(t->undo()->count(), 2);
    ASSERT_FALSE(c.idle());
    t->save_path = dir() / "linie.dxf";
    saves_short_while([&] { return t->undo()->count() > 0; });
    answers = {FREE};
    w->save();
    backup::testing::set_fault_hook({});
    ASSERT_EQ(shown.size(), 1u);
    expect_question(shown[0], dir() / "linie.dxf", 2);
    EXPECT_EQ(ezdxf_view(dir() / "linie.dxf"), "AC1024 2");
    EXPECT_EQ(t->history()->held(), 0u);

    c.command("U");
    EXPECT_EQ(c.last_prompt().rfind("Nie ma czego cofnąć.", 0), 0u) << c.last_prompt();
    EXPECT_EQ(t->doc().entities.size(), 2u);
    EXPECT_EQ(t->undo()->count(), 0);
    // The tool goes on, and its next segment is a step it can take back.
    c.command("0,30");
    ASSERT_EQ(t->undo()->count(), 1);
    c.command("U");
    EXPECT_EQ(c.last_prompt(), "Cofnięto odcinek.");
    EXPECT_EQ(t->doc().entities.size(), 2u);
}

}  // namespace
}  // namespace vm::test
