// Closing the real program while a file is read, on a virtual display
// (Xvfb, program_on_display.h): Ctrl+Q asks about the unsaved drawing, and
// its "Anuluj" (Esc in the box) keeps the window with the read going on:
// the file opens in a tab of its own, its drawing shown. The program's reads
// wait until the test lets them go on (VM_TEST_FAULT=slow-read with
// VM_TEST_READ_GATE).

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

}  // namespace
}  // namespace vm
