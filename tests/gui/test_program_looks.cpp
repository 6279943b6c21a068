// The program's looks as a laptop's screen (1366 × 768) shows them, run for
// real on a virtual display (program_on_display.h): the "Zmień" column ends
// in an overflow button with arrows, disabled menu entries are muted, the
// ticked box of the selected row in "Panel boczny — ustawienia…" shows its
// tick, and the coordinates of a far point stay in their place. The screens
// are kept in test_output/ (looks_*.png) for a person to look at.

#include "program_on_display.h"

namespace vm {
namespace {

using namespace on_display;
using namespace std::chrono_literals;
using test::read_text;

const QColor LIGHT("#FDEAE0"), ARROW("#5A5650"), ACCENT("#C8410A"), WHITE("#FFFFFF"), MUTED("#A09B94");

class ProgramLooksLaptop : public ProgramStart {
protected:
    std::string screen_size() const override { return "1366x768x24"; }

    // The screen once `ready` holds for it, or the last one after the time is up.
    QImage screen_when(const std::function<bool(const QImage&)>& ready) const {
        QImage img;
        wait_shot(&img, ready, 10s);
        return img;
    }
    // A drawing from -1 000 000 000 to 1 000 000 000 mm both ways: one line.
    fs::path far_drawing() const {
        const fs::path p = dir() / "daleko.dxf";
        std::ofstream(p) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n-1000000000\n20\n-1000000000\n11\n"
                            "1000000000\n21\n1000000000\n0\nENDSEC\n0\nEOF\n";
        return p;
    }
};

// The bands of rows (at least 5 px high) within `r` holding anything but
// white: a menu's entries, top to bottom.
std::vector<QRect> entry_bands(const QImage& img, const QRect& r) {
    std::vector<QRect> bands;
    int start = -1;
    for (int y = r.top(); y <= r.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = r.left(); y <= r.bottom() && x <= r.right() && !ink; ++x)
            ink = !test::rgb_near(img.pixel(x, y), WHITE.rgb());
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            if (y - start >= 5) bands.emplace_back(r.left(), start, r.width(), y - start);
            start = -1;
        }
    }
    return bands;
}

TEST_F(ProgramLooksLaptop, OverflowArrowsMutedMenuEntriesTheSelectedRowsTickAndFarCoordinates) {
    auto p = start_program({far_drawing().string()});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    const CanvasView v = wait_screen(200, &shot);
    const fs::path whole = save_shot(shot, "looks_laptop_window.png");
    ASSERT_GT(v.canvas.width(), 800) << whole;

    // The overflow button under the two columns at the left edge: a light
    // button with dark arrows.
    const QRect columns(0, v.canvas.bottom() - 100, v.canvas.left(), 140);
    const QRect button = test::box_near(shot, columns, LIGHT);
    save_shot(shot.copy(columns), "looks_overflow.png");
    EXPECT_GE(button.width(), 25) << whole;
    EXPECT_GE(button.height(), 8) << whole;
    EXPECT_GT(test::count_near(shot, button, ARROW, 24), 8) << whole;

    // A far point: the coordinates keep their place (the buttons after them
    // do not move).
    const QRect window = window_rect(w);
    const QRect status_row(0, v.canvas.bottom() + 10, 700, window.bottom() - v.canvas.bottom() - 10);
    const int before = test::box_near(shot, status_row, ACCENT).left();
    ASSERT_GT(before, 100) << whole;
    const QRect xy(0, status_row.top(), before - 2, status_row.height());
    xdotool("mousemove " + num::int_text(v.canvas.left() + 15) + " " + num::int_text(v.canvas.bottom() - 15));
    xdotool("mousemove " + num::int_text(v.canvas.left() + 12) + " " + num::int_text(v.canvas.bottom() - 12));
    const QImage far = screen_when([&](const QImage& img) { return img.copy(xy) != shot.copy(xy); });
    save_shot(far.copy(status_row.adjusted(0, 0, 60, 0)), "looks_status_far.png");
    EXPECT_EQ(test::box_near(far, status_row, ACCENT).left(), before);

    // Edycja: "Cofnij" and "Ponów" with nothing to undo are muted. The menu
    // is where the screen changed under the menu bar.
    keys(w, "alt+e");
    const QRect under_bar(0, 20, 700, 400);
    const auto changed = [&](const QImage& img) {
        QRect box;
        for (int y = under_bar.top(); y <= under_bar.bottom(); ++y)
            for (int x = under_bar.left(); x <= under_bar.right(); ++x)
                if (img.pixel(x, y) != far.pixel(x, y)) box |= QRect(x, y, 1, 1);
        return box;
    };
    const QImage menu_shot = screen_when([&](const QImage& img) {
        const QRect m = changed(img);
        return m.width() > 200 && m.height() > 150;
    });
    const QRect menu = changed(menu_shot);
    const fs::path menu_png = save_shot(menu_shot.copy(menu.adjusted(-4, -20, 4, 4)), "looks_menu_edit.png");
    const std::vector<QRect> bands = entry_bands(menu_shot, menu.adjusted(24, 2, -24, -2));
    ASSERT_GE(bands.size(), 5u) << menu_png;
    for (int i : {0, 1}) {
        EXPECT_EQ(test::dark_pixels(menu_shot, bands[i]), 0) << i << " " << menu_png;
        EXPECT_GT(test::count_near(menu_shot, bands[i], MUTED, 24), 10) << i << " " << menu_png;
    }
    long long ink = 0;
    for (std::size_t i = 2; i < bands.size(); ++i) ink += test::dark_pixels(menu_shot, bands[i]);
    EXPECT_GT(ink, 100) << menu_png;
    keys(w, "Escape");

    // Widok → "Panel boczny — ustawienia…" (the last but one entry): the
    // first row is selected (accent) and its ticked box white with an
    // accent tick.
    keys(w, "alt+w");  // "Wymiary" holds the same letter: on to "Widok"
    xdotool("key Right Right Up Up Return");
    const std::string d = wait_window(*p, "^Panel boczny$");
    ASSERT_FALSE(d.empty()) << read_text(dir() / "program.err");
    const QRect g = window_rect(d);
    // The selected row: the first band of lines across the dialog that are
    // mostly accent.
    const auto selected_row = [&](const QImage& img) {
        QRect band;
        for (int y = std::max(0, g.top()); y <= std::min(img.height() - 1, g.bottom()); ++y) {
            const QRect line(g.left(), y, g.width(), 1);
            if (test::count_near(img, line, ACCENT) > g.width() / 2)
                band |= test::box_near(img, line, ACCENT);
            else if (!band.isEmpty())
                break;
        }
        return band;
    };
    const QImage dialog_shot = screen_when([&](const QImage& img) { return !selected_row(img).isEmpty(); });
    const fs::path dialog_png = save_shot(dialog_shot.copy(g), "looks_panel_settings.png");
    const QRect selected = selected_row(dialog_shot);
    ASSERT_FALSE(selected.isEmpty()) << dialog_png;
    const QRect box_area(selected.left(), selected.top(), 30, selected.height());
    EXPECT_GT(test::mark_inside(dialog_shot, box_area, WHITE, ACCENT), 4) << dialog_png;
    keys(d, "Escape");

    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

}  // namespace
}  // namespace vm
