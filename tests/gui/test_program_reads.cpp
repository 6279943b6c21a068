// The real program's questions while a file is read, on a virtual display
// (Xvfb, program_on_display.h). Ctrl+Q asks about the unsaved drawing, and
// its "Anuluj" (Esc in the box) keeps the window with the read going on:
// the file opens in a tab of its own, its drawing shown. A read that ends
// while Ctrl+S's or Ctrl+W's question waits changes nothing under it: the
// answer saves and closes the tab it was asked about, and the file read
// opens afterwards. The program's reads wait until the test lets them go on
// (VM_TEST_FAULT=slow-read with VM_TEST_READ_GATE).

#include <optional>

#include "core/model/document.h"
#include "core/services/backup.h"
#include "fileio/import_dispatch.h"
#include "program_on_display.h"
#include "support/files.h"

namespace vm {
namespace {

using namespace on_display;
using namespace std::chrono_literals;
using test::read_text;

class ProgramReads : public ProgramStart {
protected:
    // A small laptop's screen.
    std::string screen_size() const override { return "1366x768x24"; }
    // A window's place on the screen.
    QRect geometry_of(const std::string& window) const {
        const std::string g = xdotool("getwindowgeometry --shell " + window);
        auto value = [&](const std::string& key) {
            const auto at = g.find("\n" + key + "=");
            return at == std::string::npos ? 0 : std::stoi(g.substr(at + key.size() + 2));
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }
};

TEST_F(ProgramReads, CtrlQCalledOffWhileAFileIsReadLetsTheFileOpen) {
    const std::string plate = (fs::path(test::source_dir()) / "examples" / "plate.dxf").string();
    const std::string title = " — Vellomar 0\\.53 — Halvern$";
    const fs::path gate = dir() / "otworz";
    auto p = start_program({plate}, {"VM_TEST_FAULT=slow-read", "VM_TEST_READ_GATE=" + gate.string()});
    const std::string w = wait_window(*p, "^Nowy 1" + title);
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    // A line drawn with the mouse while the file is read for this tab: the
    // drawing the close asks about.
    const QRect window = geometry_of(w);
    const QPoint middle = window.center();
    keys(w, "L Return");
    for (const QPoint at : {middle - QPoint(150, -60), middle + QPoint(150, -60)})
        xdotool("mousemove " + num::int_text(at.x()) + " " + num::int_text(at.y()) + " click 1");
    keys(w, "Escape");
    ASSERT_FALSE(wait_window(*p, "^Nowy 1 \\*" + title).empty()) << "the line was not drawn";

    keys(w, "ctrl+q");
    const std::string asked = wait_window(*p, "^Niezapisane zmiany$");
    ASSERT_FALSE(asked.empty()) << read_text(dir() / "program.err");
    QImage shot;
    wait_screen(0, &shot);
    save_shot(shot, "program_close_asked_while_reading.png");
    // Still read while the question is up: nothing opened underneath it.
    EXPECT_EQ(xdotool("getwindowname " + w), "Nowy 1 * — Vellomar 0.53 — Halvern\n");

    // "Anuluj" clicked (the button with the red cross): the window stays
    // and the read goes on; let go, its file opens.
    const QRect box = geometry_of(asked);
    const QRect cross = test::box_near(shot, box, QColor(0xD0, 0x20, 0x20), 60);
    ASSERT_TRUE(cross.isValid() && cross.right() > box.center().x()) << "no Anuluj button in the box";
    xdotool("mousemove " + num::int_text(cross.center().x() + 10) + " " + num::int_text(cross.center().y()) +
            " click 1");
    ASSERT_TRUE(wait_gone("^Niezapisane zmiany$")) << "the box stayed";
    EXPECT_TRUE(p->running());
    EXPECT_EQ(xdotool("getwindowname " + w), "Nowy 1 * — Vellomar 0.53 — Halvern\n");
    test::write_file(gate, "");
    const std::string opened = wait_window(*p, "^plate\\.dxf" + title);
    const CanvasView v = wait_screen(3000, &shot);
    const fs::path png = save_shot(shot, "program_close_called_off_file_opened.png");
    EXPECT_FALSE(opened.empty()) << "the file read during the question never opened; " << png;
    EXPECT_GE(v.bright, 3000) << "the plate is drawn; " << png;
    EXPECT_TRUE(p->running());
    EXPECT_NE(read_text(dir() / "data" / "ostatnie_pliki.json").find("plate.dxf"), std::string::npos);
}

// A drawing of `n` lines side by side, as a reader of DXF takes it.
std::string lines_dxf(int n) {
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) {
        const std::string x = num::int_text(i);
        s += "0\nLINE\n8\n0\n10\n" + x + "\n20\n0\n11\n" + x + "\n21\n100\n";
    }
    return s + "0\nENDSEC\n0\nEOF\n";
}

// The objects of a DXF file, as the program's reader finds them.
std::size_t objects_in(const fs::path& f) { return import_dispatch::import_any(f.string()).doc->entities.size(); }

// The program on A.dxf (the plate) asks something while B.dxf, a drawing of
// 3 000 lines, is read for A's tab; B's read ends while the question waits.
class QuestionDuringRead : public ProgramReads {
protected:
    static constexpr const char* TITLE = " — Vellomar 0\\.53 — Halvern$";
    static constexpr int B_LINES = 3000;
    fs::path a() const { return dir() / "A.dxf"; }
    fs::path b() const { return dir() / "B.dxf"; }
    fs::path gate() const { return dir() / "otworz"; }

    void SetUp() override {
        ProgramReads::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::copy_file(fs::path(test::source_dir()) / "examples" / "plate.dxf", a());
        test::write_file(b(), lines_dxf(B_LINES));
        b_bytes_ = test::read_all(b());
        a_objects_ = objects_in(a());
        ASSERT_EQ(objects_in(b()), static_cast<std::size_t>(B_LINES));
    }

    // The program on A, its read let through the gate at once; with
    // `draw`, a line drawn into A with the mouse. Then Ctrl+O, B typed into
    // the browser's "Plik:" field and Enter: B's read waits at the gate. The
    // window's id.
    std::string start_reading_b(bool draw) {
        test::write_file(gate(), "");
        p_ = start_program({a().string()}, {"VM_TEST_FAULT=slow-read", "VM_TEST_READ_GATE=" + gate().string()});
        const std::string w = wait_window(*p_, std::string("^A\\.dxf") + TITLE);
        if (w.empty()) {
            ADD_FAILURE() << "A did not open; " << read_text(dir() / "program.err");
            return {};
        }
        fs::remove(gate());
        if (draw) {
            const QPoint middle = geometry_of(w).center();
            keys(w, "L Return");
            for (const QPoint at : {middle - QPoint(150, -60), middle + QPoint(150, -60)})
                xdotool("mousemove " + num::int_text(at.x()) + " " + num::int_text(at.y()) + " click 1");
            keys(w, "Escape");
            if (wait_window(*p_, std::string("^A\\.dxf \\*") + TITLE).empty()) {
                ADD_FAILURE() << "the line was not drawn";
                return {};
            }
        }
        keys(w, "ctrl+o");
        const std::string browser = wait_window(*p_, "^Otwórz rysunek$");
        if (browser.empty()) {
            ADD_FAILURE() << "no file browser; " << read_text(dir() / "program.err");
            return {};
        }
        // The "Plik:" field runs along the browser's bottom edge, from its
        // left side to the middle.
        const QRect r = geometry_of(browser);
        xdotool("mousemove " + num::int_text(r.left() + r.width() / 4) + " " + num::int_text(r.bottom() - 22) +
                " click 1");
        xdotool("windowfocus --sync " + browser + " type '" + b().string() + "'");
        keys(browser, "Return");
        if (!wait_gone("^Otwórz rysunek$")) {
            ADD_FAILURE() << "B was not taken by the browser; " << save_shot(screen(), "read_b_not_chosen.png");
            return {};
        }
        return w;
    }
    // `key` on the window brings the question `title`; the gate opened,
    // B's read ends while it waits, waited for until its end has reached the
    // window (which then takes it before anything the test sends next); the
    // screen then kept as `shot`. The question's window.
    std::string ask_while_b_ends(const std::string& w, const std::string& key, const std::string& title,
                                 const std::string& shot) {
        a_was_ = backup::file_stamp(a());
        b_was_ = backup::file_stamp(b());
        keys(w, key);
        const std::string asked = wait_window(*p_, "^" + title + "$");
        if (asked.empty()) {
            ADD_FAILURE() << "no question " << title << "; " << read_text(dir() / "program.err");
            return {};
        }
        test::write_file(gate(), "");
        EXPECT_TRUE(wait_for_text(dir() / "program.err", "odczyt „B.dxf” skończony"))
            << read_text(dir() / "program.err");
        save_shot(settled_screen(), shot);
        return asked;
    }
    // Until A or B is written anew (or 30 s have passed).
    void wait_written() const {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (backup::file_stamp(a()) == a_was_ && backup::file_stamp(b()) == b_was_ &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
    }
    QImage screen() const {
        const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0");
        return img ? *img : QImage();
    }
    // The screen once it shows the same picture on two looks in a row.
    QImage settled_screen() const {
        xdotool("mousemove 1365 767");
        QImage last;
        wait_shot(&last, [&last, before = QImage()](const QImage& now) mutable {
            const bool same = now == before;
            before = now;
            return same;
        });
        return last;
    }

    std::unique_ptr<test::Process> p_;
    std::optional<backup::FileStamp> a_was_, b_was_;
    std::string b_bytes_;
    std::size_t a_objects_ = 0;
};

TEST_F(QuestionDuringRead, CtrlSAnsweredAfterAReadEndedSavesTheTabItAskedAbout) {
    const std::string w = start_reading_b(false);
    ASSERT_FALSE(w.empty());
    // "Nadpisać plik? … A.dxf"; B's read ends while it waits.
    const std::string asked = ask_while_b_ends(w, "ctrl+s", "Zapisz", "read_ended_under_ctrl_s.png");
    ASSERT_FALSE(asked.empty());

    // Enter is "Nadpisz": A's own drawing goes into A.dxf.
    keys(asked, "Return");
    wait_written();
    const fs::path png = save_shot(settled_screen(), "read_ended_under_ctrl_s_saved.png");
    ASSERT_NE(backup::file_stamp(a()), a_was_) << "A was not saved; " << png;
    EXPECT_EQ(objects_in(a()), a_objects_) << "A.dxf holds another tab's drawing; " << png;
    EXPECT_TRUE(test::read_all(b()) == b_bytes_) << "B.dxf was written";
    // B opens once the question has gone, in its own tab; A's is saved.
    const std::string b_shown = wait_window(*p_, std::string("^B\\.dxf") + TITLE);
    const fs::path opened = save_shot(settled_screen(), "read_ended_under_ctrl_s_b_opened.png");
    EXPECT_FALSE(b_shown.empty()) << "B's tab in front, under its own name; " << opened;
    keys(w, "ctrl+Tab");
    EXPECT_FALSE(wait_window(*p_, std::string("^A\\.dxf") + TITLE).empty())
        << "A's tab saved; " << save_shot(settled_screen(), "read_ended_under_ctrl_s_a.png");
    EXPECT_TRUE(p_->running());
}

TEST_F(QuestionDuringRead, CtrlWAnsweredAfterAReadEndedSavesAndClosesTheTabItAskedAbout) {
    const std::string w = start_reading_b(true);
    ASSERT_FALSE(w.empty());
    // "Niezapisane zmiany" about A; B's read ends while it waits.
    const std::string asked = ask_while_b_ends(w, "ctrl+w", "Niezapisane zmiany", "read_ended_under_ctrl_w.png");
    ASSERT_FALSE(asked.empty());

    // Enter is "Zapisz", then "Nadpisz" in the question about the file.
    keys(asked, "Return");
    const std::string over = wait_window(*p_, "^Zapisz$");
    ASSERT_FALSE(over.empty()) << read_text(dir() / "program.err");
    save_shot(settled_screen(), "read_ended_under_ctrl_w_overwrite.png");
    keys(over, "Return");
    wait_written();
    const fs::path png = save_shot(settled_screen(), "read_ended_under_ctrl_w_closed.png");
    EXPECT_TRUE(test::read_all(b()) == b_bytes_) << "B.dxf was written; " << png;
    ASSERT_NE(backup::file_stamp(a()), a_was_) << "A was not saved; " << png;
    EXPECT_EQ(objects_in(a()), a_objects_ + 1) << "A.dxf holds A's drawing with its new line; " << png;
    // A's tab is the one closed: its place is taken by a new drawing (the
    // read asked for A's tab went with it).
    EXPECT_FALSE(wait_window(*p_, std::string("^Nowy 2") + TITLE).empty()) << png;
    EXPECT_TRUE(p_->running());
}

}  // namespace
}  // namespace vm
