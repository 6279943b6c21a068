// The theme as the drivers' grabs show it: each kind of control enabled and
// disabled (the probe's `looks` dialog), the link button under the mouse,
// the primary button of every dialog and page that has one, and the status
// bar's feedback button drawn from the icon set, which needs no emoji font.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/pixels.h"
#include "support/probe_folder.h"
#include "support/two_drawing.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

const QColor PAPER("#F5F2ED"), WHITE("#FFFFFF"), BAND("#EEEBE4"), PINK("#FDEAE0"), ACCENT("#C8410A"),
    PRESSED("#8B2A06"), MUTED_TEXT("#A09B94"), MUTED_PRIMARY("#E9BCA6"), ARROW("#5A5650"), MUTED_ARROW("#C0BAB2");

std::string png_path(const std::string& name) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_output";
    fs::create_directories(dir);
    return (dir / name).string();
}

// The control of a dump whose name or key is `id`.
QRect rect_of(const json& dump, const std::string& id) {
    for (const json& c : dump["controls"])
        if (c.value("name", "") == id || c.value("key", "") == id) {
            const json& g = c["geom"];
            return QRect(g[0].get<int>(), g[1].get<int>(), g[2].get<int>(), g[3].get<int>());
        }
    ADD_FAILURE() << "no control " << id << " in " << dump.dump().substr(0, 400);
    return {};
}

double share(const QImage& img, const QRect& r, const QColor& c) {
    const long long n = vm::test::count_near(img, r, c);
    return r.isEmpty() ? 0.0 : static_cast<double>(n) / (static_cast<double>(r.width()) * r.height());
}

long long count(const QImage& img, const QRect& r, const QColor& c) { return vm::test::count_near(img, r, c); }

// The right part of a spin box, where its arrows stand.
QRect arrows_of(const QRect& spin) { return QRect(spin.right() - 17, spin.top(), 18, spin.height()); }

TEST(ThemeGrabsProbe, EachKindOfControlEnabledAndDisabled) {
    const std::string shot = png_path("theme_looks.png");
    const std::string hover = png_path("theme_looks_link_hover.png");
    const auto r = vm::test::ui_records("dialog", "looks none",
                                        "dump dialog\npng " + shot + "\nui hover @link_on\nidle\npng " + hover + "\n");
    ASSERT_EQ(r.size(), 6u);
    const json& d = r[1]["dump"];
    const QImage img(QString::fromStdString(shot));
    ASSERT_FALSE(img.isNull());

    // Buttons: the light accent face, muted to the band when disabled.
    EXPECT_GT(share(img, rect_of(d, "button_on"), PINK), 0.4);
    EXPECT_GT(share(img, rect_of(d, "button_off"), BAND), 0.4);
    EXPECT_EQ(count(img, rect_of(d, "button_off"), PINK), 0);
    EXPECT_GT(count(img, rect_of(d, "button_off"), MUTED_TEXT), 5);
    // The primary button: orange with light text; pale when disabled.
    EXPECT_GT(share(img, rect_of(d, "primary_on"), ACCENT), 0.4);
    EXPECT_GT(share(img, rect_of(d, "primary_off"), MUTED_PRIMARY), 0.4);
    EXPECT_EQ(count(img, rect_of(d, "primary_off"), ACCENT), 0);
    // The link: flat on the paper, underlined accent text; grey when disabled.
    const QRect link_on = rect_of(d, "link_on"), link_off = rect_of(d, "link_off");
    EXPECT_GT(share(img, link_on, PAPER), 0.5);
    EXPECT_EQ(count(img, link_on, PINK), 0);
    EXPECT_GT(count(img, link_on, ACCENT), 10);
    EXPECT_EQ(count(img, link_off, ACCENT), 0);
    EXPECT_GT(count(img, link_off, MUTED_TEXT), 10);
    // Fields, combo boxes and spin boxes: white, the band when disabled.
    for (const std::string kind : {"field", "combo", "spin"}) {
        EXPECT_GT(share(img, rect_of(d, kind + "_on"), WHITE), 0.3) << kind;
        EXPECT_GT(share(img, rect_of(d, kind + "_off"), BAND), 0.3) << kind;
        EXPECT_LT(share(img, rect_of(d, kind + "_off"), WHITE), 0.05) << kind;
    }
    // The spin box draws its arrows under the theme.
    EXPECT_GT(count(img, arrows_of(rect_of(d, "spin_on")), ARROW), 6);
    EXPECT_GT(count(img, arrows_of(rect_of(d, "spin_off")), MUTED_ARROW), 6);
    // A check box's tick: accent, pale when disabled.
    EXPECT_GT(count(img, rect_of(d, "check_on"), ACCENT), 20);
    EXPECT_GT(count(img, rect_of(d, "check_off"), MUTED_PRIMARY), 20);
    EXPECT_EQ(count(img, rect_of(d, "check_off"), ACCENT), 0);

    // Under the mouse the link darkens and stays flat.
    const QImage lit(QString::fromStdString(hover));
    ASSERT_FALSE(lit.isNull());
    EXPECT_GT(count(lit, link_on, PRESSED), 10);
    EXPECT_EQ(count(lit, link_on, ACCENT), 0);
    EXPECT_GT(share(lit, link_on, PAPER), 0.5);
}

struct Primary {
    std::string dialog;   // vmprobe dialog NAME IN
    std::string options;  // its options
    std::string text;     // the primary button's text
};

// Every dialog whose primary button the theme draws orange.
TEST(ThemeGrabsProbe, ThePrimaryButtonOfEveryDialogIsOrange) {
    vm::test::ProbeFolder f;
    const std::string two = vm::test::two_drawing("theme_two.json");
    const std::vector<Primary> rows{
        {"text none", "", "Wstaw"},
        {"export " + two, "--ids 1,2", "Zapisz DXF"},
        {"browser none", "--mode open", "Otwórz"},
        {"browser none", "--mode save", "Zapisz"},
        {"saveas " + two, "", "Zapisz DXF"},
        {"pdf " + two, "", "Zapisz PDF…"},
        {"pdf " + two, "--mode print", "Drukuj…"},
        {"feedback none", "", "Wyślij"},
        {"error none", "", "Pracuj dalej"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Primary& p = rows[i];
        const std::string shot = png_path("theme_primary_" + std::to_string(i) + ".png");
        const auto r = vm::test::ui_records("dialog", p.dialog, "dump dialog\npng " + shot + "\n", p.options, f.env());
        ASSERT_EQ(r.size(), 3u) << p.dialog;
        json button;
        for (const json& c : r[1]["dump"]["controls"])
            if (c.value("name", "") == "btn_primary") button = c;
        ASSERT_TRUE(button.is_object()) << p.dialog;
        EXPECT_EQ(button["text"], p.text) << p.dialog;
        const QImage img(QString::fromStdString(shot));
        EXPECT_GT(share(img, rect_of(r[1]["dump"], "btn_primary"), ACCENT), 0.4) << p.dialog << " " << p.options;
    }
}

// The window's own: the shortcuts window, the library and parts pages, the
// about box; and the feedback button, a picture whatever fonts there are.
TEST(ThemeGrabsProbe, TheWindowsPrimaryButtonsAndTheFeedbackButton) {
    const std::string tree = "\"library/Klik — podgląd i parametry · Dwuklik — wstaw\"";
    struct Case {
        std::vector<std::string> steps;
        std::string place;
    };
    const std::vector<Case> cases{
        {{"action a_help"}, "dialog"},
        {{"ui choose panel Biblioteka", "ui item " + tree + " \"Płyta z otworami w narożach\"", "idle"}, "window"},
        {{"ui choose panel Detale"}, "window"},
        {{"ui click menubar/Pomoc", "ui choose menu \"O programie\""}, "dialog"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string shot = png_path("theme_window_primary_" + std::to_string(i) + ".png");
        std::string steps;
        for (const std::string& s : cases[i].steps) steps += s + "\n";
        steps += "dump " + cases[i].place + "\ngrab " + cases[i].place + " " + shot + "\n";
        const auto r = vm::test::ui_records("window", "none", steps);
        ASSERT_EQ(r.size(), cases[i].steps.size() + 3) << i;
        const json& d = r[r.size() - 2]["dump"];
        const QImage img(QString::fromStdString(shot));
        EXPECT_GT(share(img, rect_of(d, "btn_primary"), ACCENT), 0.4) << i;
    }

    const std::string shot = png_path("theme_feedback_button.png");
    const auto r = vm::test::ui_records("window", "none", "dump window\npng " + shot + "\n");
    ASSERT_EQ(r.size(), 3u);
    const QImage img(QString::fromStdString(shot));
    const QRect b = rect_of(r[1]["dump"], "btn_feedback");
    EXPECT_GT(b.width(), 12);
    // The speech bubble's outline, dark on the light bar (drawn smooth, so
    // darker than the bar rather than exactly the icon set's line colour).
    int dark = 0;
    for (int y = b.top(); y <= b.bottom(); ++y)
        for (int x = b.left(); x <= b.right(); ++x)
            if (img.valid(x, y) && qGray(img.pixel(x, y)) < 150) ++dark;
    EXPECT_GT(dark, 8);
    EXPECT_GT(count(img, b, ACCENT), 0);  // its dots
}

}  // namespace
