// Opening and saving in the real window: Ctrl+S's question and its answers,
// the .bak copy kept once per path and tab, a failed write leaving file and
// tab as they were, the version of a source that cannot be written, where
// Save As starts and what its results make of the tab, the export of the
// selection; opening images as underlays, a file already open under
// another spelling, unreadable files; the recent-files submenu; the
// underlay commands. Saved files are read back with python3-ezdxf.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include "core/geom/num.h"
#include "core/services/backup.h"
#include "core/services/recent.h"
#include "fileio/qt/svg/svg_reader.h"
#include "gui/dialogs/export_dialog.h"
#include "gui/dialogs/file_browser.h"
#include "gui/dialogs/save_dialog.h"
#include "gui/dialogs/underlay_dialog.h"
#include "gui/mainwindow/window_fixture.h"
#include "gui/panels/parts_panel.h"

namespace vm::test {
namespace {

class OpenSave : public FileFlowsTest {};

std::string original_plate() { return read_all(fs::path(source_dir()) / "examples" / "plate.dxf"); }

// A part of 47 × 184 drawn in inches: a DXF 2000 whose header says so ($INSUNITS 1).
std::string inch_part() {
    std::vector<std::pair<int, std::string>> tags = {{0, "SECTION"}, {2, "HEADER"},    {9, "$ACADVER"},
                                                     {1, "AC1015"},  {9, "$INSUNITS"}, {70, "1"},
                                                     {0, "ENDSEC"},  {0, "SECTION"},   {2, "ENTITIES"}};
    const std::pair<std::string, std::string> corners[] = {{"0", "0"}, {"47", "0"}, {"47", "184"}, {"0", "184"}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& [x1, y1] = corners[i];
        const auto& [x2, y2] = corners[(i + 1) % 4];
        tags.insert(tags.end(), {{0, "LINE"}, {8, "0"}, {10, x1}, {20, y1}, {30, "0"}, {11, x2}, {21, y2}, {31, "0"}});
    }
    tags.insert(tags.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    std::string s;
    for (const auto& [code, value] : tags) s += num::int_text(code) + "\n" + value + "\n";
    return s;
}

// $INSUNITS of DXF files as python3-ezdxf reads them, one each ("None" when
// the header has none).
std::vector<std::string> ezdxf_units(const std::vector<fs::path>& files) {
    std::string cmd =
        "/usr/bin/python3 -c \"import ezdxf,sys\nfor f in sys.argv[1:]: "
        "print(ezdxf.readfile(f).header.get('\\$INSUNITS'))\"";
    for (const fs::path& f : files) cmd += " '" + f.string() + "'";
    std::vector<std::string> out;
    std::istringstream lines(run(cmd + " 2>&1").out);
    for (std::string l; std::getline(lines, l);) out.push_back(l);
    return out;
}

// ---- saving ----------------------------------------------------------------

TEST_F(OpenSave, TheFirstCtrlSOfAnOpenedDxfAsksAndEachAnswerDoesWhatItSays) {
    struct Case {
        const char* name;
        std::optional<QString> bak_setting;  // backup/bak as stored; none: never set
        std::optional<QString> answer;       // none: the box is closed
        bool fail = false;                   // every write fails (a full disk)
        bool written;
        bool bak;
    };
    const Case cases[] = {
        {"over.dxf", std::nullopt, "Nadpisz", false, true, true},
        {"over_true.dxf", "TRUE", "Nadpisz", false, true, true},
        {"over_one.dxf", "1", "Nadpisz", false, true, true},
        {"no_bak.dxf", "false", "Nadpisz", false, true, false},
        {"no_bak_0.dxf", "0", "Nadpisz", false, true, false},
        {"cancel.dxf", std::nullopt, "Anuluj", false, false, false},
        {"closed.dxf", std::nullopt, std::nullopt, false, false, false},
        {"full.dxf", std::nullopt, "Nadpisz", true, false, false},
    };
    const std::string before = original_plate();
    std::vector<fs::path> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bak_setting)
            w->settings().setValue("backup/bak", *c.bak_setting);
        else
            w->settings().remove("backup/bak");
        const fs::path p = plate_copy(c.name);
        w->open_file(p);
        w->finish_reads();
        DocTab* t = w->tab();
        draw_line(t);
        shown.clear();
        if (c.answer) answers.push_back(*c.answer);
        if (c.fail)
            backup::testing::set_fault_hook(
                [](backup::testing::Step s, std::uint64_t) { return s == backup::testing::Step::Write ? ENOSPC : 0; });
        w->save();
        backup::testing::set_fault_hook({});

        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Zapisz");
        EXPECT_EQ(shown[0].text, "Nadpisać plik?\n\n" + QString::fromStdString(p.string()) + "\n\nWersja: DXF 2000");
        EXPECT_TRUE(shown[0].buttons.contains("Nadpisz"));
        EXPECT_TRUE(shown[0].buttons.contains("Zapisz jako…"));
        EXPECT_TRUE(shown[0].buttons.contains("Anuluj"));
        EXPECT_EQ(shown[0].default_button, "Nadpisz");
        EXPECT_EQ(shown[0].escape_button, "Anuluj");

        const fs::path bak = dir() / (fs::path(c.name).stem().string() + ".bak");
        EXPECT_EQ(fs::exists(bak), c.bak);
        if (c.bak) {
            EXPECT_TRUE(read_all(bak) == before) << "the .bak is the file as it was";
        }
        if (c.written) {
            written.push_back(p);
            EXPECT_TRUE(t->undo()->isClean());
            EXPECT_EQ(t->save_path, std::optional<fs::path>(p));
            EXPECT_EQ(t->save_version, std::optional<std::string>("R2000"));
            EXPECT_EQ(w->recent_files().recent().front(), p.string());
            EXPECT_EQ(prompt(), "Zapisano: " + QString::fromStdString(p.string()) + "  (DXF 2000)" +
                                    (c.bak ? " · poprzednia wersja: " + QString::fromStdString(bak.filename().string())
                                           : QString()));
            EXPECT_EQ(shown.size(), 1u);
        } else {
            EXPECT_TRUE(read_all(p) == before) << "the file is as it was";
            EXPECT_FALSE(t->undo()->isClean());
            EXPECT_FALSE(t->save_path);
            EXPECT_EQ(t->save_version, std::optional<std::string>("R2000"));
            EXPECT_TRUE(w->doc_bar().tabText(w->tab_index(t)).endsWith(" *"));
        }
        if (c.fail) {
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1].title, "Błąd zapisu");
            EXPECT_TRUE(shown[1].text.startsWith("Nie udało się zapisać pliku:\n" + QString::fromStdString(p.string()) +
                                                 "\n\n"))
                << shown[1].text.toStdString();
        }
    }
    // The plate's twelve objects and the new line, in the source's version.
    for (const std::string& v : ezdxf_views(written)) EXPECT_EQ(v, "AC1015 13");
}

TEST_F(OpenSave, TheNextSaveWritesWithoutAskingAndKeepsTheFirstBak) {
    const fs::path p = plate_copy();
    w->open_file(p);
    w->finish_reads();
    draw_line(w->tab());
    answers.push_back("Nadpisz");
    w->save();
    const std::string first_save = read_all(p);
    draw_line(w->tab(), 50);
    shown.clear();
    w->save();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ezdxf_view(p), "AC1015 14");
    EXPECT_TRUE(read_all(dir() / "plate.bak") == original_plate()) << "not the first save's file";
    EXPECT_FALSE(read_all(p) == first_save);
    EXPECT_EQ(prompt(), "Zapisano: " + QString::fromStdString(p.string()) + "  (DXF 2000)");
    EXPECT_EQ(tab_texts(), QStringList{"plate.dxf"});
}

// Two programs on one drawing: another program (a real second process, the
// window driver) saves the file this window has open. This window's next
// Ctrl+S says that the file changed on disk instead of overwriting it
// quietly, both before its first save and after it; a file nobody else
// touched is written without the question.
TEST_F(OpenSave, AFileAnotherProgramSavedMeanwhileIsNotOverwrittenWithoutAWord) {
    const fs::path p = plate_copy();
    w->open_file(p);
    w->finish_reads();
    DocTab* t = w->tab();
    // The other program: opens the plate, deletes an object, saves it.
    const auto other = [&] {
        const test::Ran r =
            test::run(test::probe() + " window '" + p.string() +
                      "' - >/dev/null 2>&1 <<'EOF'\nselect 2\nui key cmd Delete\nanswer Nadpisz\ncmd ZAPISZ\nEOF");
        ASSERT_EQ(r.code, 0);
    };
    other();
    const std::string theirs = read_all(p);
    ASSERT_EQ(ezdxf_view(p), "AC1015 11");

    const QString path = QString::fromStdString(p.string());
    draw_line(t);
    shown.clear();
    answers.push_back("Anuluj");
    w->save();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Zapisz");
    EXPECT_EQ(shown[0].text, "Plik zmienił się na dysku od otwarcia — zapisał go inny program albo inne okno:\n\n" +
                                 path + "\n\nNadpisanie usunie tamte zmiany. Nadpisać plik?\n\nWersja: DXF 2000");
    EXPECT_EQ(shown[0].default_button, "Zapisz jako…");
    EXPECT_EQ(shown[0].escape_button, "Anuluj");
    EXPECT_TRUE(read_all(p) == theirs) << "the other program's save stays";
    EXPECT_FALSE(t->undo()->isClean());

    // Overwritten when the user says so; the next save asks nothing.
    answers.push_back("Nadpisz");
    w->save();
    EXPECT_EQ(ezdxf_view(p), "AC1015 13");
    EXPECT_TRUE(t->undo()->isClean());
    draw_line(t, 20);
    shown.clear();
    w->save();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ezdxf_view(p), "AC1015 14");

    // The other program saves again over this tab's save.
    other();
    draw_line(t, 40);
    shown.clear();
    answers.push_back("Anuluj");
    w->save();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(
        shown[0].text.startsWith("Plik zmienił się na dysku od ostatniego zapisu w tej zakładce — zapisał go "
                                 "inny program albo inne okno:\n\n" +
                                 path))
        << shown[0].text.toStdString();
    EXPECT_EQ(ezdxf_view(p), "AC1015 13");
}

// Two windows at "Nadpisać plik?" about one file: the other one (a real
// second process, the window driver) saves while this window's question
// waits. This window's "Nadpisz" then asks again, about that save, instead
// of replacing it without a word; answered "Nadpisz" once more, it writes.
TEST_F(OpenSave, AFileSavedWhileTheQuestionWaitedIsAskedAboutAgain) {
    const fs::path p = plate_copy();
    w->open_file(p);
    w->finish_reads();
    DocTab* t = w->tab();
    draw_line(t);
    std::string theirs;
    std::vector<QString> answers_given{"Nadpisz", "Anuluj", "Nadpisz"};
    boxes::testing::set_answerer([&](const boxes::Shown& s) -> boxes::Answer {
        shown.push_back(s);
        if (shown.size() == 1) {
            // The other window: deletes an object and answers its own question.
            const test::Ran r =
                test::run(test::probe() + " window '" + p.string() +
                          "' - >/dev/null 2>&1 <<'EOF'\nselect 2\nui key cmd Delete\nanswer Nadpisz\ncmd ZAPISZ\nEOF");
            EXPECT_EQ(r.code, 0);
            theirs = read_all(p);
        }
        if (shown.size() > answers_given.size()) return std::nullopt;
        return answers_given[shown.size() - 1];
    });
    const QString path = QString::fromStdString(p.string());
    w->save();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Nadpisać plik?\n\n" + path + "\n\nWersja: DXF 2000");
    EXPECT_EQ(shown[1].text, "Plik zmienił się na dysku od otwarcia — zapisał go inny program albo inne okno:\n\n" +
                                 path + "\n\nNadpisanie usunie tamte zmiany. Nadpisać plik?\n\nWersja: DXF 2000");
    EXPECT_EQ(shown[1].default_button, "Zapisz jako…");
    EXPECT_TRUE(read_all(p) == theirs) << "the other window's save stays";
    EXPECT_EQ(ezdxf_view(p), "AC1015 11");
    EXPECT_FALSE(t->undo()->isClean());
    EXPECT_FALSE(t->save_path);

    // Asked again by the next Ctrl+S, and written when the user says so.
    w->save();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].text, shown[1].text);
    EXPECT_EQ(ezdxf_view(p), "AC1015 13");
    EXPECT_TRUE(t->undo()->isClean());
}

// A folder that lets the file be rewritten but refuses new files (the
// refusal stands in for its permissions): the save writes in place, and
// says that it could keep no .bak; the old content's copy in the autosave
// folder is gone once the new file is whole, the tab's own copy too.
TEST_F(OpenSave, ASaveInAFolderThatRefusesNewFilesSaysItKeptNoBak) {
    const fs::path p = plate_copy();
    w->open_file(p);
    w->finish_reads();
    draw_line(w->tab());
    w->autosave_now();
    answers.push_back("Nadpisz");
    backup::testing::set_fault_hook(
        [](backup::testing::Step s, std::uint64_t) { return s == backup::testing::Step::Create ? EACCES : 0; });
    w->save();
    backup::testing::set_fault_hook({});
    EXPECT_EQ(prompt(), "Zapisano: " + QString::fromStdString(p.string()) +
                            "  (DXF 2000) · folder nie pozwala tworzyć nowych plików, więc rysunek zapisano wprost do "
                            "pliku, bez kopii .bak");
    EXPECT_FALSE(fs::exists(dir() / "plate.bak"));
    EXPECT_EQ(ezdxf_view(p), "AC1015 13");
    EXPECT_TRUE(w->tab()->undo()->isClean());
    std::vector<std::string> left;
    for (const std::string& n : names_in(autosave_dir()))
        if (!n.ends_with(".lock")) left.push_back(n);
    EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(OpenSave, ASourceInAReleaseThatCannotBeWrittenIsSavedAsDxf2010) {
    const fs::path p = plate_copy();
    w->open_file(p);
    w->finish_reads();
    w->doc().dxf_version = "R14";  // as a reader reports an AC1014 file
    w->tab()->save_version.reset();
    EXPECT_EQ(w->current_version(*w->tab()), "R2010");
    draw_line(w->tab());
    answers.push_back("Nadpisz");
    w->save();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.endsWith("Wersja: DXF 2010"));
    EXPECT_EQ(ezdxf_view(p), "AC1024 13");
    EXPECT_EQ(w->tab()->save_version, std::optional<std::string>("R2010"));
}

TEST_F(OpenSave, SaveAsStartsBesideTheSourceAndAnythingButAnOpenedDxfGoesThere) {
    svg::install();
    write_file(dir() / "plan.svg",
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50">)"
               R"(<line x1="0" y1="0" x2="100" y2="50" stroke="black"/></svg>)");
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.save(QString::fromStdString((dir() / "foto.png").string()));
    plate_copy("PLAN.DXF");
    fs::create_directories(dir() / "rysunki");
    w->settings().setValue("last_dir", QString::fromStdString((dir() / "rysunki").string()));
    struct Case {
        std::optional<std::string> open;  // none: a new drawing
        fs::path start;
        bool asks;  // Ctrl+S asks "Nadpisać plik?" first
    };
    const Case cases[] = {
        {std::nullopt, dir() / "rysunki" / "rysunek.dxf", false},  // before an opening sets last_dir
        {"plan.svg", dir() / "plan.dxf", false},
        {"foto.png", dir() / "foto.dxf", false},
        {"PLAN.DXF", dir() / "PLAN_edycja.dxf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open.value_or("new"));
        if (c.open) {
            w->open_file(dir() / *c.open);
            w->finish_reads();
        } else {
            w->new_file();
        }
        draw_line(w->tab());
        EXPECT_EQ(w->save_as_start(*w->tab()), c.start);
        shown.clear();
        w->show_prompt("");
        if (c.asks) answers.push_back("Zapisz jako…");
        std::optional<QString> start;
        answer_save_as(&start);
        w->save();
        EXPECT_EQ(shown.size(), c.asks ? 1u : 0u);
        // The dialog offers the start path; cancelled, the drawing stays
        // unsaved and marked.
        EXPECT_EQ(start, QString::fromStdString(c.start.string()));
        EXPECT_EQ(prompt(), "");
        EXPECT_FALSE(w->undo().isClean());
        EXPECT_FALSE(w->tab()->save_path);
    }
    // A tab with a save path starts Save As from it.
    w->tab()->save_path = dir() / "gdzie.dxf";
    EXPECT_EQ(w->save_as_start(*w->tab()), dir() / "gdzie.dxf");
}

TEST_F(OpenSave, SaveAsMakesAWholeDxfTheTabsFileAndReportsAnythingElseAsExported) {
    DocTab* t = w->tab();
    draw_line(t);
    w->autosave_now();
    ASSERT_TRUE(t->has_autosave);
    struct Case {
        const char* name;
        const char* format;
        bool contours;
        QString says;  // before the path
        QString info;  // in the brackets
        bool in_recent;
    };
    const Case cases[] = {
        {"kopia.png", "png", false, "Wyeksportowano: ", "PNG", false},
        {"kopia.svg", "svg", false, "Wyeksportowano: ", "SVG", false},
        {"kopia.plt", "plt", false, "Wyeksportowano: ", "PLT", true},
        {"kontury.dxf", "dxf", true, "Wyeksportowano: ", "DXF 2010", true},
        {"rysunek.dxf", "dxf", false, "Zapisano: ", "DXF 2010", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool whole = c.format == std::string("dxf") && !c.contours;
        const fs::path p = dir() / "zapis" / c.name;
        fs::create_directories(p.parent_path());
        answer_save_as(nullptr, save_as_file(p, c.format, c.contours));
        w->save_as();
        ASSERT_TRUE(fs::exists(p));
        EXPECT_TRUE(prompt().startsWith(c.says + QString::fromStdString(p.string()) + "  (" + c.info))
            << prompt().toStdString();
        EXPECT_EQ(w->settings().value("last_dir").toString(), QString::fromStdString(p.parent_path().string()));
        const auto list = w->recent_files().recent();
        EXPECT_EQ(std::find(list.begin(), list.end(), p.string()) != list.end(), c.in_recent);
        EXPECT_EQ(w->undo().isClean(), whole);
        EXPECT_EQ(t->save_path, whole ? std::optional<fs::path>(p) : std::nullopt);
        EXPECT_EQ(t->has_autosave, !whole);
        EXPECT_EQ(tab_texts()[0], whole ? "rysunek.dxf" : "Nowy 1 *");
    }
    EXPECT_EQ(t->save_version, std::optional<std::string>("R2010"));
    EXPECT_EQ(ezdxf_view(dir() / "zapis" / "rysunek.dxf"), "AC1024 1");
    // The next Ctrl+S writes there without asking.
    draw_line(t, 20);
    shown.clear();
    w->save();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ezdxf_view(dir() / "zapis" / "rysunek.dxf"), "AC1024 2");
}

// Another program saves the file Ctrl+S is writing, after "Nadpisz": that
// save is not replaced, and "Plik zmienił się na dysku…" comes. "Nadpisz"
// again writes the drawing, the .bak keeping that program's save (the tab
// had not replaced the file yet); "Anuluj" leaves the file theirs and the
// drawing unsaved.
TEST_F(OpenSave, AFileSavedWhileCtrlSWritesItIsAskedAboutAgain) {
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "Nadpisz" : "Anuluj");
        const fs::path p = plate_copy(again ? "plate.dxf" : "plate2.dxf");
        w->open_file(p);
        w->finish_reads();
        DocTab* t = w->tab();
        draw_line(t);
        bool saved_by_them = false;
        backup::testing::set_fault_hook([&](backup::testing::Step s, std::uint64_t) {
            if (QThread::currentThread() != qApp->thread()) return 0;
            if (s == backup::testing::Step::Replace && !saved_by_them && fs::exists(backup::temp_path(p))) {
                saved_by_them = true;
                write_file(dir() / "~ich.tmp", "ICH");
                fs::rename(dir() / "~ich.tmp", p);
            }
            return 0;
        });
        shown.clear();
        answers = {"Nadpisz", again ? "Nadpisz" : "Anuluj"};
        w->save();
        backup::testing::set_fault_hook({});
        const QString path = QString::fromStdString(p.string());
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, "Nadpisać plik?\n\n" + path + "\n\nWersja: DXF 2000");
        EXPECT_EQ(shown[1].text, "Plik zmienił się na dysku od otwarcia — zapisał go inny program albo inne okno:\n\n" +
                                     path + "\n\nNadpisanie usunie tamte zmiany. Nadpisać plik?\n\nWersja: DXF 2000");
        EXPECT_EQ(shown[1].default_button, "Zapisz jako…");
        for (const std::string& n : names_in(dir())) EXPECT_FALSE(n.starts_with("~")) << n;
        EXPECT_EQ(read_all(backup::bak_path(p)), again ? "ICH" : original_plate());
        EXPECT_EQ(t->undo()->isClean(), again);
        if (again) {
            EXPECT_EQ(ezdxf_view(p), "AC1015 13");
            EXPECT_EQ(t->save_path, p);
        } else {
            EXPECT_EQ(read_all(p), "ICH");
            EXPECT_FALSE(t->save_path);
        }
    }
}

// Another program saves the file Save As is writing, in any format, after
// its "Zastąpić?" was answered Yes: that save is not replaced, and the
// question comes again; answered Yes once more, the file is written (a
// DXF's .bak then keeps that program's save), and No leaves it theirs.
TEST_F(OpenSave, AFileSavedWhileSaveAsWritesItIsAskedAboutAgain) {
    DocTab* t = w->tab();
    draw_line(t);
    struct Case {
        const char* name;
        const char* format;
        bool again;  // the second "Zastąpić?" answered Yes
    };
    const Case cases[] = {
        {"cel.dxf", "dxf", true}, {"cel.plt", "plt", true},   {"cel.svg", "svg", true},
        {"cel.png", "png", true}, {"cel2.dxf", "dxf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir() / "cudze" / c.name;
        fs::create_directories(p.parent_path());
        write_file(p, "STARY");
        // The other program's save: a new file renamed into the place, at
        // the last step of this save (the thumbnails' saves on the pool's
        // threads pass by).
        bool saved_by_them = false;
        backup::testing::set_fault_hook([&](backup::testing::Step s, std::uint64_t) {
            if (QThread::currentThread() != qApp->thread()) return 0;
            if (s == backup::testing::Step::Replace && !saved_by_them && fs::exists(backup::temp_path(p))) {
                saved_by_them = true;
                write_file(dir() / "cudze" / "~ich.tmp", "ICH");
                fs::rename(dir() / "cudze" / "~ich.tmp", p);
            }
            return 0;
        });
        shown.clear();
        answers = {"yes", c.again ? "yes" : "no"};
        w->show_prompt("");
        answer_save_as(nullptr, [&](dialogs::SaveAsDialog& d) {
            save_as_file(p, c.format)(d);
            if (d.isVisible()) d.reject();  // No: the dialog stayed open
        });
        w->save_as();
        backup::testing::set_fault_hook({});
        EXPECT_TRUE(saved_by_them);
        const QString question = "Plik już istnieje:\n" + QString::fromStdString(p.string()) + "\n\nZastąpić?";
        ASSERT_EQ(shown.size(), 2u);
        for (const boxes::Shown& box : shown) {
            EXPECT_EQ(box.title, "Plik istnieje");
            EXPECT_EQ(box.text, question);
        }
        EXPECT_EQ(read_all(p) == "ICH", !c.again);
        for (const std::string& n : names_in(p.parent_path())) EXPECT_FALSE(n.starts_with("~")) << n;
        if (c.again && c.format == std::string("dxf")) {
            EXPECT_EQ(read_all(backup::bak_path(p)), "ICH");
        }
        EXPECT_EQ(prompt().isEmpty(), !c.again) << prompt().toStdString();
    }
    // Only the whole DXF written on the second Yes became the tab's file.
    EXPECT_EQ(t->save_path, dir() / "cudze" / "cel.dxf");
}

// A part drawn in inches, read unscaled: the units warning is in the
// history (F2) besides the prompt line, which cuts it in a narrow window;
// every file the window writes of the drawing says inches again: the
// autosave copy, Ctrl+S, Save As and the export of the selection.
TEST_F(OpenSave, AnInchDrawingSaysInchesInEveryFileTheWindowWrites) {
    const fs::path p = dir() / "cale.dxf";
    write_file(p, inch_part());
    w->open_file(p);
    w->finish_reads();
    const QString warning = "UWAGA: plik deklaruje jednostki: cale — przyjęto mm bez przeliczania";
    EXPECT_EQ(prompt(), "Wczytano 4 obiektów (Linia×4); " + warning);
    const auto& log = w->command_log();
    EXPECT_NE(std::find(log.begin(), log.end(), std::pair<QString, QString>{"msg", "cale.dxf — " + warning}),
              log.end());
    DocTab* t = w->tab();
    draw_line(t);
    ASSERT_EQ(w->autosave_now(), 1);
    const fs::path copy = autosave_dir() / (w->autosave_session()->id() + "_" + num::int_text(t->key) + ".dxf");
    EXPECT_EQ(ezdxf_units({copy}), std::vector<std::string>{"1"});

    answers.push_back("Nadpisz");
    w->save();
    ASSERT_TRUE(t->undo()->isClean());
    const fs::path as = dir() / "kopia.dxf";
    answer_save_as(nullptr, save_as_file(as, "dxf"));
    w->save_as();
    const fs::path part = dir() / "detal.dxf";
    when_shown<dialogs::ExportSelectionDialog>([&](dialogs::ExportSelectionDialog& d) {
        d.findChild<QLineEdit*>("name")->setText("detal");
        d.findChild<QLineEdit*>("folder")->setText(QString::fromStdString(dir().string()));
        d.accept();
    });
    w->canvas().set_selection({(*w->doc().entities.begin())->id});
    w->export_selection_dialog();
    EXPECT_EQ(ezdxf_views({p, as, part}), (std::vector<std::string>{"AC1015 5", "AC1015 5", "AC1024 1"}));
    EXPECT_EQ(ezdxf_units({p, as, part}), (std::vector<std::string>{"1", "1", "1"}));
}

// ---- opening ---------------------------------------------------------------

TEST_F(OpenSave, AnImageAt254DpiOpensAsACleanUnderlayTabTheAutosaveNeverCopies) {
    QImage img(2000, 1000, QImage::Format_RGB32);
    img.fill(Qt::gray);
    img.setDotsPerMeterX(10000);  // 254 dpi
    img.setDotsPerMeterY(10000);
    const fs::path p = dir() / "foto.png";
    ASSERT_TRUE(img.save(QString::fromStdString(p.string())));
    w->open_file(p);
    w->finish_reads();
    EXPECT_EQ(tab_texts(), QStringList{"foto.png (podkład)"});
    EXPECT_EQ(prompt(),
              "Obraz 2000×1000 px jako podkład (200.0 × 100.0 mm). PK — kalibruj skalę dwoma punktami, potem obrysuj "
              "(L, PL, O, A…).");
    ASSERT_EQ(w->doc().underlays.size(), 1u);
    const Underlay& u = w->doc().underlays[0];
    EXPECT_EQ(u.path, p.string());
    EXPECT_DOUBLE_EQ(u.x, 0.0);
    EXPECT_DOUBLE_EQ(u.y, 0.0);
    EXPECT_DOUBLE_EQ(u.width, 200.0);
    EXPECT_EQ(u.px_w, 2000);
    EXPECT_EQ(u.px_h, 1000);
    EXPECT_DOUBLE_EQ(u.opacity, 0.5);
    EXPECT_TRUE(u.visible);
    EXPECT_EQ(w->undo().count(), 0);
    EXPECT_TRUE(w->undo().isClean());
    EXPECT_EQ(w->tab()->image_path, std::optional<fs::path>(p));
    EXPECT_EQ(w->settings().value("last_dir").toString(), QString::fromStdString(dir().string()));
    EXPECT_EQ(w->recent_files().recent().front(), p.string());
    EXPECT_EQ(w->autosave_now(true), 0);
    // Opened again: only its tab comes to the front.
    w->new_file();
    w->open_file(p);
    w->finish_reads();
    EXPECT_EQ(tab_texts(), (QStringList{"foto.png (podkład)", "Nowy 2"}));
    EXPECT_EQ(w->doc_bar().currentIndex(), 0);
    EXPECT_EQ(status_text(), "Plik jest już otwarty: foto.png");
}

TEST_F(OpenSave, AFileOpenUnderAnotherSpellingOfItsPathOnlyComesToTheFront) {
    const fs::path p = plate_copy();
    fs::create_directories(dir() / "inny");
    w->open_file(p);
    w->finish_reads();
    w->new_file();
    w->open_file(dir() / "inny" / ".." / "." / "plate.dxf");
    w->finish_reads();
    EXPECT_EQ(tab_texts(), (QStringList{"plate.dxf", "Nowy 2"}));
    EXPECT_EQ(w->doc_bar().currentIndex(), 0);
    EXPECT_EQ(status_text(), "Plik jest już otwarty: plate.dxf");
}

// A PNG of w × h pixels of grey, whole or cut after `keep` bytes (0: whole).
std::string png_of(int w, int h, std::size_t keep = 0) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    std::string s(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return keep ? s.substr(0, keep) : s;
}

TEST_F(OpenSave, UnreadableFilesChangeNoTabAndSaySo) {
    struct Case {
        const char* name;
        std::string bytes;
        QString title;
        QString says;
        QString why;  // the reason after the path
    };
    // A header of 30 000 × 30 000 pixels (its check sum made again): past
    // any allocation limit.
    std::string huge = png_of(30, 30);
    huge.replace(16, 8, std::string("\x00\x00\x75\x30\x00\x00\x75\x30", 8));
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {  // "IHDR" and its 13 bytes
        crc ^= static_cast<unsigned char>(huge[i]);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k) huge[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
    const Case cases[] = {
        {"zly.png", "to nie jest obraz", "Błąd odczytu", "Nie udało się wczytać obrazu:\n",
         "to nie jest obraz w obsługiwanym formacie (PNG, JPG, BMP, TIFF, GIF, WebP)."},
        {"zly.JPG", "", "Błąd odczytu", "Nie udało się wczytać obrazu:\n", "plik jest pusty."},
        {"uciety.png", png_of(300, 200, 120), "Błąd odczytu", "Nie udało się wczytać obrazu:\n",
         "plik obrazu jest uszkodzony albo ucięty."},
        {"wielki.png", huge, "Błąd odczytu", "Nie udało się wczytać obrazu:\n",
         "obraz jest zbyt duży (30000 × 30000 px, ponad "},
        {"zly.dxf", "AC1015", "Błąd odczytu", "Nie udało się wczytać pliku:\n", ""},
        {"rysunek.DWG", "AC1032", "DWG", "DWG nie jest obsługiwany", ""},
    };
    draw_line(w->tab());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir() / c.name;
        write_file(p, c.bytes);
        shown.clear();
        w->open_file(p);
        w->finish_reads();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, c.title);
        EXPECT_TRUE(shown[0].text.startsWith(c.says)) << shown[0].text.toStdString();
        if (!c.why.isEmpty()) {
            EXPECT_TRUE(shown[0].text.startsWith(c.says + QString::fromStdString(p.string()) + "\n\n" + c.why))
                << shown[0].text.toStdString();
        }
        if (c.title != "DWG") {
            EXPECT_TRUE(shown[0].text.contains(QString::fromStdString(p.string())));
        }
        EXPECT_EQ(tab_texts(), QStringList{"Nowy 1 *"});
        EXPECT_EQ(w->doc().entities.size(), 1u);
    }
    EXPECT_TRUE(w->recent_files().recent().empty());
}

TEST_F(OpenSave, TheDimensionScaleComesFromTheSheetTheDrawingFitsAndAnEmptyDrawingKeepsOne) {
    w->open_file(plate_copy());
    w->finish_reads();
    // The plate with its dimensions and text fits A4 at 1:2.
    EXPECT_DOUBLE_EQ(w->doc().dimscale, 2.0);
    const fs::path big = dir() / "duzy.dxf";
    const fs::path empty = dir() / "pusty.dxf";
    ASSERT_EQ(run("/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.new('R2000'); "
                  "d.modelspace().add_line((0,0),(2000,1000)); d.saveas(sys.argv[1]); "
                  "ezdxf.new('R2000').saveas(sys.argv[2])\" '" +
                  big.string() + "' '" + empty.string() + "'")
                  .code,
              0);
    w->open_file(big);
    w->finish_reads();
    EXPECT_DOUBLE_EQ(w->doc().dimscale, 10.0);  // A4 at 1:10
    w->open_file(empty);
    w->finish_reads();
    EXPECT_DOUBLE_EQ(w->doc().dimscale, 1.0);
    EXPECT_EQ(w->parts_panel().info(), qs(panels::PARTS_INFO_START));
}

// ---- the recent menu -------------------------------------------------------

TEST_F(OpenSave, TheRecentMenuNumbersTenShowsTwelveStarsPinsAndDisablesWhatIsGone) {
    w->fill_recent_menu();
    ASSERT_EQ(w->m_recent->actions().size(), 1);
    EXPECT_EQ(w->m_recent->actions()[0]->text(), "(pusto)");
    EXPECT_FALSE(w->m_recent->actions()[0]->isEnabled());

    // Thirteen files, the first added oldest; one gone, one pinned, one
    // with an ampersand in its name.
    std::vector<fs::path> files;
    for (int i = 1; i <= 13; ++i) {
        const fs::path p = dir() / (i == 12 ? std::string("a&b.dxf") : "f" + std::to_string(i) + ".dxf");
        fs::copy_file(fs::path(source_dir()) / "examples" / "plate.dxf", p);
        files.push_back(p);
        w->recent_files().add(p.string());
    }
    fs::remove(files[10]);                                  // f11, shown third
    w->recent_files().set_pinned(files[8].string(), true);  // f9, shown fifth
    w->fill_recent_menu();
    const QList<QAction*> a = w->m_recent->actions();
    const QStringList want{"&1  f13.dxf", "&2  a&&b.dxf", "&3  f11.dxf", "&4  f10.dxf", "&5  f9.dxf  ★", "&6  f8.dxf",
                           "&7  f7.dxf",  "&8  f6.dxf",   "&9  f5.dxf",  "&0  f4.dxf",  "    f3.dxf",    "    f2.dxf"};
    ASSERT_EQ(a.size(), 15);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(a[i]->text(), want[i]) << i;
        EXPECT_EQ(a[i]->isEnabled(), i != 2) << i;
    }
    EXPECT_EQ(a[1]->toolTip(), QString::fromStdString(files[11].string()));
    EXPECT_EQ(a[1]->statusTip(), QString::fromStdString(files[11].string()));
    EXPECT_TRUE(a[12]->isSeparator());
    EXPECT_EQ(a[13]->text(), "Pokaż wszystkie (Ctrl+O)…");
    EXPECT_EQ(a[14]->text(), "Usuń z listy nieistniejące pliki");

    // An entry opens its file; the last entry forgets the missing file.
    a[0]->trigger();
    w->finish_reads();
    EXPECT_EQ(tab_texts(), QStringList{"f13.dxf"});
    a[14]->trigger();
    EXPECT_EQ(w->recent_files().recent().size(), 12u);
    // A file gone after the menu was filled gets the warning.
    shown.clear();
    w->open_recent(files[10]);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Ostatnie pliki");
    EXPECT_EQ(shown[0].text, "Plik nie istnieje:\n" + QString::fromStdString(files[10].string()));
    // A link to itself is no missing file: what happened is said.
    const fs::path looped = dir() / "petla.dxf";
    fs::create_symlink(looped.filename(), looped);
    shown.clear();
    w->open_recent(looped);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Nie można otworzyć pliku:\n" + QString::fromStdString(looped.string()) +
                                 "\n\ndowiązania symboliczne tworzą pętlę.");
}

// ---- underlays -------------------------------------------------------------

TEST_F(OpenSave, UnderlayEntriesFollowTheDrawingAndShowingOrHidingIsOneStep) {
    QAction& cal = *w->acts().a_ul_cal;
    QAction& move = *w->acts().a_ul_move;
    QAction& edit = *w->acts().a_ul_edit;
    QAction& show = *w->acts().a_ul_show;
    QSignalSpy toggled(&show, &QAction::toggled);

    w->sync_underlay_actions();
    for (QAction* a : {&cal, &move, &edit, &show}) EXPECT_FALSE(a->isEnabled());
    w->edit_underlays();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Obraz podkładowy");
    EXPECT_EQ(shown[0].text,
              "Rysunek nie ma obrazu podkładowego.\nRysuj → Obraz podkładowy → Obraz podkładowy… (albo polecenie "
              "OBRAZ).");

    QImage img(30, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.save(QString::fromStdString((dir() / "skan.png").string()));
    w->open_file(dir() / "skan.png");
    w->finish_reads();
    w->sync_underlay_actions();
    for (QAction* a : {&cal, &move, &edit, &show}) EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(show.isChecked());
    w->toggle_underlays(true);  // nothing changes: nothing pushed
    EXPECT_EQ(w->undo().count(), 0);
    w->toggle_underlays(false);
    EXPECT_EQ(w->undo().count(), 1);
    EXPECT_EQ(w->undo().text(0), "Ukryj podkład");
    EXPECT_FALSE(w->doc().underlays[0].visible);
    w->sync_underlay_actions();
    EXPECT_FALSE(show.isChecked());
    w->toggle_underlays(true);
    EXPECT_EQ(w->undo().text(1), "Pokaż podkład");
    EXPECT_TRUE(w->doc().underlays[0].visible);
    EXPECT_EQ(toggled.count(), 0);  // set without its signal
}

TEST_F(OpenSave, AnInsertedImageLiesUnderTheDrawingAsOneStepAndItsSettingsAreAnother) {
    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    const fs::path skan = dir() / "obrazy" / "skan.png";
    fs::create_directories(skan.parent_path());
    img.save(QString::fromStdString(skan.string()));
    const QString inserted = "Wstawiono podkład. PK — kalibruj skalę (dwa punkty + prawdziwa odległość), PP — przesuń.";

    // Into an empty drawing: at 0, 0, the view fitted to it.
    w->show();
    QString title;
    when_shown<dialogs::UnderlayDialog>([&](dialogs::UnderlayDialog& d) {
        title = d.windowTitle();
        d.accept();
    });
    const double scale_before = w->canvas().scale;
    w->insert_underlay(skan);
    w->finish_reads();
    EXPECT_EQ(title, "Wstaw obraz podkładowy");
    ASSERT_EQ(w->undo().count(), 1);
    EXPECT_EQ(w->undo().text(0), "Wstaw obraz podkładowy");
    ASSERT_EQ(w->doc().underlays.size(), 1u);
    EXPECT_DOUBLE_EQ(w->doc().underlays[0].x, 0.0);
    EXPECT_NE(w->canvas().scale, scale_before);
    EXPECT_EQ(prompt(), inserted);
    EXPECT_EQ(w->settings().value("last_img_dir").toString(), QString::fromStdString(skan.parent_path().string()));

    // Into a drawing with content: under its lower-left corner, the view kept;
    // a second one joins the first.
    w->new_file();
    qt_undo::push(w->undo(), std::make_unique<AddEntitiesCmd>(
                                 w->doc(), std::vector<EntityPtr>{std::make_shared<Line>(Pt{10, -4}, Pt{90, 40})}));
    w->canvas().fit();
    const double scale = w->canvas().scale;
    when_shown<dialogs::UnderlayDialog>([](dialogs::UnderlayDialog& d) { d.reject(); });
    w->insert_underlay(skan);
    w->finish_reads();
    EXPECT_EQ(w->undo().count(), 1);  // cancelled: nothing
    when_shown<dialogs::UnderlayDialog>([](dialogs::UnderlayDialog& d) { d.accept(); });
    w->insert_underlay(skan);
    w->finish_reads();
    ASSERT_EQ(w->doc().underlays.size(), 1u);
    EXPECT_DOUBLE_EQ(w->doc().underlays[0].x, 10.0);
    EXPECT_DOUBLE_EQ(w->doc().underlays[0].y, -4.0);
    EXPECT_DOUBLE_EQ(w->canvas().scale, scale);
    EXPECT_EQ(w->undo().count(), 2);

    // The settings: accepted unchanged, nothing; changed, one step.
    when_shown<dialogs::UnderlayDialog>([&](dialogs::UnderlayDialog& d) {
        title = d.windowTitle();
        d.accept();
    });
    w->edit_underlays();
    EXPECT_EQ(title, "Obraz podkładowy");
    EXPECT_EQ(w->undo().count(), 2);
    when_shown<dialogs::UnderlayDialog>([](dialogs::UnderlayDialog& d) {
        d.findChild<QCheckBox*>("visible")->setChecked(false);
        d.accept();
    });
    w->edit_underlays();
    ASSERT_EQ(w->undo().count(), 3);
    EXPECT_EQ(w->undo().text(2), "Ustawienia podkładu");
    EXPECT_FALSE(w->doc().underlays[0].visible);
}

TEST_F(OpenSave, TheFileBrowserChoosesWhatOpensAndWhatLiesUnderTheDrawing) {
    const fs::path p = plate_copy();
    const fs::path skan = dir() / "skany" / "skan.png";
    fs::create_directories(skan.parent_path());
    QImage img(60, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.save(QString::fromStdString(skan.string()));
    struct Seen {
        QString title;
        QStringList exts;
        std::optional<QString> start;
    } seen;
    auto choose = [&seen](const fs::path& file) {
        when_shown<dialogs::FileBrowserDialog>([&seen, file](dialogs::FileBrowserDialog& d) {
            seen = {d.windowTitle(), d.exts(), d.cur_dir()};
            d.findChild<QLineEdit*>("name_field")->setText(QString::fromStdString(file.filename().string()));
            d.navigate(QString::fromStdString(file.parent_path().string()));
            d.findChild<QPushButton*>("btn_primary")->click();
        });
    };
    // OTWÓRZ: every drawing and image extension; the chosen file opens.
    choose(p);
    w->canvas().command("OTWÓRZ");
    QApplication::processEvents();  // window commands run one turn later
    w->finish_reads();              // the file is read on a thread of its own
    EXPECT_EQ(seen.title, "Otwórz rysunek");
    EXPECT_EQ(seen.exts.size(), 23);
    EXPECT_TRUE(seen.exts.contains(".gcode") && seen.exts.contains(".webp"));
    EXPECT_EQ(tab_texts(), QStringList{"plate.dxf"});
    // OBRAZ: images only, from the folder of the last image; cancelled,
    // nothing changes.
    w->settings().setValue("last_img_dir", QString::fromStdString(skan.parent_path().string()));
    when_shown<dialogs::FileBrowserDialog>([&seen](dialogs::FileBrowserDialog& d) {
        seen = {d.windowTitle(), d.exts(), d.cur_dir()};
        d.reject();
    });
    w->canvas().command("OBRAZ");
    EXPECT_EQ(seen.title, "Wstaw obraz podkładowy");
    EXPECT_EQ(seen.exts, (QStringList{".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".gif", ".webp"}));
    EXPECT_EQ(seen.start, QString::fromStdString(skan.parent_path().string()));
    EXPECT_EQ(w->undo().count(), 0);
    // Chosen, the underlay dialog follows and the image lies under the plate.
    choose(skan);
    when_shown<dialogs::UnderlayDialog>([](dialogs::UnderlayDialog& d) { d.accept(); });
    w->canvas().command("OBRAZ");
    w->finish_reads();
    ASSERT_EQ(w->doc().underlays.size(), 1u);
    EXPECT_EQ(w->doc().underlays[0].path, skan.string());
    EXPECT_EQ(w->undo().text(0), "Wstaw obraz podkładowy");
}

TEST_F(OpenSave, TheExportOfTheSelectionWritesItsOwnFileAndLeavesTheTabAsItWas) {
    draw_line(w->tab());
    draw_line(w->tab(), 20);
    // Nothing selected: the export says what to do first.
    w->canvas().set_selection({});
    w->export_selection_dialog();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Eksport DXF");
    EXPECT_EQ(shown[0].text, "Zaznacz najpierw detal lub obiekty do zapisania.");
    // EKSPORT with one line selected: the dialog writes it.
    const fs::path p = dir() / "detal.dxf";
    when_shown<dialogs::ExportSelectionDialog>([&](dialogs::ExportSelectionDialog& d) {
        d.findChild<QLineEdit*>("name")->setText("detal");
        d.findChild<QLineEdit*>("folder")->setText(QString::fromStdString(dir().string()));
        d.accept();
    });
    w->canvas().set_selection({(*w->doc().entities.begin())->id});
    w->show_prompt("");
    w->canvas().command("EKSPORT");
    QApplication::processEvents();  // window commands run one turn later
    EXPECT_EQ(prompt(), "Zapisano 1 obiektów: " + QString::fromStdString(p.string()));
    EXPECT_EQ(ezdxf_view(p).substr(ezdxf_view(p).find(' ')), " 1");
    EXPECT_FALSE(w->undo().isClean());
    EXPECT_FALSE(w->tab()->save_path);
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 1 *"});
}

}  // namespace
}  // namespace vm::test
