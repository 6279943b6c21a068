// The window's smaller services: closing with unsaved drawings (every way
// of closing asks), files dropped on the window, the actions' alias labels
// under the command scheme, the program-state text of the error log, the
// manual, the log folder, the about box and the feedback dialog.
#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>

#include <fstream>

#include "core/services/errlog.h"
#include "engine/command_table.h"
#include "gui/cmdline/command_line.h"
#include "gui/dialogs/feedback_dialog.h"
#include "gui/dialogs/save_dialog.h"
#include "gui/mainwindow/window_fixture.h"
#include "gui/widgets/desktop.h"

namespace vm::test {
namespace {

class WindowServices : public FileFlowsTest {
protected:
    void SetUp() override {
        FileFlowsTest::SetUp();
        desktop::testing::set_handler([this](const QUrl& u) {
            handed.push_back(u);
            return true;
        });
    }
    void TearDown() override {
        desktop::testing::set_handler({});
        command_table::set_scheme(command_table::Scheme::Pl);
        FileFlowsTest::TearDown();
    }
    // Two unsaved drawings, "Nowy 1" and "Nowy 2"; the second is current.
    std::pair<DocTab*, DocTab*> two_unsaved() {
        DocTab* a = w->tab();
        draw_line(a);
        DocTab* b = w->new_file();
        draw_line(b);
        turn();
        return {a, b};
    }
    // Files of this window in the autosave folder.
    int autosave_files() const {
        int n = 0;
        std::error_code ec;
        if (fs::is_directory(autosave_dir(), ec))
            for (const auto& e : fs::directory_iterator(autosave_dir()))
                if (e.path().filename().string().find(w->autosave_session()->id()) != std::string::npos) ++n;
        return n;
    }
    // Drag enter then drop of local files; whether the drag was accepted.
    bool drop(const std::vector<fs::path>& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &dropped);
        w->finish_reads();
        turn();
        return true;
    }

    std::vector<QUrl> handed;
};

TEST_F(WindowServices, ClosingAsksEveryUnsavedDrawingInTurnAndTheFirstRefusalKeepsTheWindow) {
    auto [a, b] = two_unsaved();
    w->doc_bar().setCurrentIndex(1);
    answers = {"discard", "cancel"};
    EXPECT_FALSE(w->close());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Niezapisane zmiany");
    EXPECT_EQ(shown[0].text, "Rysunek „Nowy 1” ma niezapisane zmiany. Zapisać je jako DXF?");
    EXPECT_EQ(shown[1].text, "Rysunek „Nowy 2” ma niezapisane zmiany. Zapisać je jako DXF?");
    // Qt's standard Save, Discard and Cancel, Save reading "Zapisz" (the
    // Polish catalogue's "Zachowaj" is not what a drawing is).
    EXPECT_EQ(shown[0].buttons.size(), 3);
    EXPECT_EQ(shown[0].default_button, "Zapisz");
    for (const char* b_text : {"Zapisz", "Odrzuć", "Anuluj"})
        EXPECT_TRUE(shown[0].buttons.contains(qs(b_text))) << shown[0].buttons.join("|").toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->tab(), b);
    EXPECT_EQ(tab_texts(), (QStringList{"Nowy 1 *", "Nowy 2 *"}));
    EXPECT_FALSE(a->undo()->isClean());
}

TEST_F(WindowServices, EveryWayOfClosingAsksAboutAChangedDrawing) {
    draw_line(w->tab());
    // Ctrl+Q's action, the window command (KONIEC) and the window system.
    const std::vector<std::function<void()>> ways{
        [&] { w->acts().a_quit->trigger(); },
        [&] {
            w->app_command("quit");
            turn();
        },
        [&] {
            QCloseEvent e;
            QApplication::sendEvent(w.get(), &e);
        },
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        shown.clear();
        answers = {"cancel"};
        ways[i]();
        ASSERT_EQ(shown.size(), 1u) << i;
        EXPECT_EQ(shown[0].title, "Niezapisane zmiany") << i;
        EXPECT_TRUE(w->isVisible()) << i;
    }
    // Closing the box is Cancel.
    shown.clear();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(WindowServices, OnlySavedDrawingsCloseWithoutAQuestionAndLeaveNoAutosave) {
    draw_line(w->tab());
    ASSERT_EQ(w->autosave_now(true), 1);
    ASSERT_GE(autosave_files(), 1);
    w->undo().setClean();
    w->open_file(plate_copy());
    w->finish_reads();
    turn();
    shown.clear();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(autosave_files(), 0);
}

TEST_F(WindowServices, SaveChosenInTheQuestionClosesOnlyWhenTheSaveSucceeds) {
    draw_line(w->tab());
    // Save goes to Save As for a new drawing; cancelling it keeps everything.
    answers = {"save"};
    when_shown<dialogs::SaveAsDialog>([](dialogs::SaveAsDialog& d) { d.reject(); });
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->undo().isClean());
    // A drawing read from a DXF file is saved over it: then the window goes.
    w->open_file(plate_copy());
    w->finish_reads();
    turn();
    draw_line(w->tab(), 50);
    w->doc_bar().setCurrentIndex(0);
    answers = {"discard", "save", "Nadpisz"};
    shown.clear();
    EXPECT_TRUE(w->close());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].text, "Rysunek „plate.dxf” ma niezapisane zmiany. Zapisać je jako DXF?");
    EXPECT_EQ(ezdxf_view(dir() / "plate.dxf"), "AC1015 13");
}

TEST_F(WindowServices, DroppedFilesOpenInOrderAndOthersAreIgnored) {
    const fs::path plate = plate_copy();
    const fs::path note = dir() / "notatka.txt";
    std::ofstream(note) << "tekst";
    // Text files alone are refused when the drag enters.
    EXPECT_FALSE(drop({note}));
    EXPECT_EQ(w->doc_tabs().size(), 1u);
    // A DXF with a text file: the DXF only.
    EXPECT_TRUE(drop({note, plate}));
    ASSERT_EQ(w->doc_tabs().size(), 1u);  // the pristine tab took it
    EXPECT_EQ(tab_texts(), QStringList{"plate.dxf"});
    // An open file dropped again comes to the front, no second tab.
    w->new_file();
    turn();
    EXPECT_TRUE(drop({plate}));
    EXPECT_EQ(w->doc_tabs().size(), 2u);
    EXPECT_EQ(w->tab()->title(), "plate.dxf");
}

TEST_F(WindowServices, AliasLabelsFollowTheSchemeAndTheRepeatAliasMovesWithIt) {
    auto* rect = new QAction(qs("Prostokąt\tPR"), w.get());
    auto* esc = new QAction(qs("Przerwij\tEsc"), w.get());
    auto* del = new QAction(qs("Usuń\tE / Del"), w.get());
    w->canvas().cmd.last_cmd = "PR";
    command_table::set_scheme(command_table::Scheme::Cad);
    w->apply_cmd_scheme();
    EXPECT_EQ(rect->text(), qs("Prostokąt\tREC"));
    EXPECT_EQ(rect->property("pl_key").toString(), "PR");
    EXPECT_EQ(esc->text(), qs("Przerwij\tEsc"));
    EXPECT_EQ(del->text(), qs("Usuń\tE / Del"));
    EXPECT_EQ(w->canvas().cmd.last_cmd, "REC");
    // An empty Enter repeats the rectangle, not the cad scheme's PR.
    CommandLine& cl = w->command_line();
    cl.clear();
    w->on_command();
    turn();
    EXPECT_EQ(w->canvas().cmd.tool, std::optional<std::string>("draw:rect"));
    w->run("select");
    turn();
    command_table::set_scheme(command_table::Scheme::Pl);
    w->apply_cmd_scheme();
    EXPECT_EQ(rect->text(), qs("Prostokąt\tPR"));
    EXPECT_EQ(w->canvas().cmd.last_cmd, "PR");
}

TEST_F(WindowServices, ProgramStateTextNamesTheDrawingTheToolAndTheSelection) {
    EXPECT_EQ(w->error_context(), "plik: (nowy) · obiektów: 0 · zaznaczonych: 0");
    w->run("draw:line");
    turn();
    const std::string s = w->error_context();
    EXPECT_NE(s.find(" · narzędzie: draw:line (etap "), std::string::npos) << s;
    EXPECT_NE(s.find(") · rysowanie: line · zaznaczonych: 0"), std::string::npos) << s;
}

TEST_F(WindowServices, TitleAndVersionLabelFollowTheTab) {
    EXPECT_EQ(w->version_text(), "");
    w->open_file(plate_copy());
    w->finish_reads();
    turn();
    EXPECT_EQ(w->version_text(), "DXF 2000");
    w->tab()->save_version = "R2013";
    EXPECT_EQ(w->version_text(), "DXF 2013");
    draw_line(w->tab());
    turn();
    EXPECT_TRUE(w->windowTitle().startsWith(qs("plate.dxf * — ")));
}

TEST_F(WindowServices, ManualLogFolderAboutAndFeedback) {
    // No manual beside a test program: the program's page is offered.
    answers = {"yes"};
    w->open_manual();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, qs("Instrukcja obsługi"));
    EXPECT_EQ(shown[0].text, qs("Nie znaleziono pliku Vellomar_instrukcja.pdf obok programu.\n\n"
                                "Otworzyć stronę programu (www.halvern.pl/vellomar), gdzie jest do pobrania?"));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], QUrl("https://www.halvern.pl/vellomar"));
    answers = {"no"};
    w->open_manual();
    EXPECT_EQ(handed.size(), 1u);

    // The log folder before any log line: the log is made with one line.
    const fs::path log = errlog::log_path();
    std::error_code ec;
    fs::remove(log, ec);
    w->show_log_folder();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1], QUrl::fromLocalFile(QString::fromStdString(log.parent_path().string())));
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Otwarto folder logu (brak błędów do tej pory)"), std::string::npos) << text;

    // The about box, read while it is shown, then OK.
    QString title, ok;
    when_shown<QDialog>([&](QDialog& d) {
        title = d.windowTitle();
        if (auto* b = d.findChild<QPushButton*>("btn_primary")) {
            ok = b->text();
            b->click();
        } else
            d.reject();
    });
    w->about();
    EXPECT_EQ(title, qs("O programie"));
    EXPECT_EQ(ok, "OK");
    ASSERT_NE(w->about_box(), nullptr);
    for (const char* part : {"Rysunek detali pod laser · DXF → rysunek techniczny", "(dawniej Ostranvelde)",
                             "font-size:15px; font-weight:800; color:#1A1814;", ">Halvern</a>"})
        EXPECT_TRUE(w->about_text().contains(qs(part))) << part;

    // The feedback dialog: modal on the window, the last one kept.
    bool modal = false;
    QWidget* parent = nullptr;
    when_shown<dialogs::VellomarFeedbackDialog>([&](dialogs::VellomarFeedbackDialog& d) {
        modal = d.isModal();
        parent = d.parentWidget();
        d.reject();
    });
    w->open_feedback();
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, w.get());
    QPointer<QDialog> first = w->feedback_dialog();
    ASSERT_TRUE(first);
    EXPECT_NE(qobject_cast<dialogs::VellomarFeedbackDialog*>(first.data()), nullptr);
    when_shown<dialogs::VellomarFeedbackDialog>([](dialogs::VellomarFeedbackDialog& d) { d.reject(); });
    w->open_feedback();
    EXPECT_FALSE(first);  // the earlier one went
    EXPECT_NE(w->feedback_dialog(), nullptr);
}

}  // namespace
}  // namespace vm::test
