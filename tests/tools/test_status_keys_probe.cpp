// The status bar's lists and buttons on a real display (`vmprobe window` on
// Xvfb, real clicks and keys through xdotool): once an entry is picked, with
// the mouse or with the keys, or a button pressed, what the user types next
// goes to the command line, never into the list, where "50" would search the
// scale list for "5:1" and set it with no undo to give it back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/display_driver.h"
#include "support/paths.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vm::test::Driven;

std::string plate() { return (fs::path(vm::test::source_dir()) / "examples" / "plate.dxf").string(); }

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// A user of the window's status bar: its controls found in a `dump window`
// record, clicked and typed at on the screen.
class StatusBarUser {
public:
    StatusBarUser(Driven& d, const json& dump) : d_(d), dump_(dump) {}

    void click(const std::string& name) const { d_.click(dump_, control(name)); }
    // Opens the list `name` with a click and picks `entry` with a second
    // click, on its row once the open list shows.
    void pick(const std::string& name, const std::string& entry) const {
        click(name);
        const std::optional<Rect> list = open_list(name);
        ASSERT_TRUE(list) << "the list " << name << " opened";
        const json items = control(name)["items"];
        int row = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]["text"] == entry) row = static_cast<int>(i);
        ASSERT_GE(row, 0) << entry;
        const int n = static_cast<int>(items.size());
        ASSERT_GE(list->h, n * 12) << "every entry shown, none scrolled away";
        const int y = list->y + list->h * (2 * row + 1) / (2 * n);
        d_.xdotool("mousemove " + std::to_string(list->x + list->w / 2) + " " + std::to_string(y) + " click 1");
    }
    // Waits until the list `name` shows open; whether it did within 20 s.
    bool wait_open(const std::string& name) const { return open_list(name).has_value(); }
    void keys(const std::string& keys) const { d_.xdotool("key --delay 60 " + keys); }
    void type(const std::string& text) const { d_.xdotool("type --delay 60 '" + text + "'"); }

private:
    json control(const std::string& name) const {
        const json c = vm::test::dump_control(dump_, "name", name);
        EXPECT_FALSE(c.is_null()) << name;
        return c;
    }
    Rect place(const std::string& name) const {
        const json c = control(name);
        if (c.is_null()) return {};
        return {dump_["screen"][0].get<int>() + c["geom"][0].get<int>(),
                dump_["screen"][1].get<int>() + c["geom"][1].get<int>(), c["geom"][2].get<int>(),
                c["geom"][3].get<int>()};
    }
    // The open list of the combo box `name`: a window of the program beside
    // the main one, standing at the box's left edge and taller than a few
    // rows (a tooltip is one line, beside the pointer).
    std::optional<Rect> open_list(const std::string& name) const {
        const Rect box = place(name);
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            std::istringstream ids(d_.xdotool("search --onlyvisible --pid " + std::to_string(d_.process().pid())));
            for (std::string id; std::getline(ids, id);) {
                const Rect r = geometry(id);
                if (std::abs(r.x - box.x) <= 3 && r.h > 3 * box.h && r.h < 700) return r;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }
    Rect geometry(const std::string& window) const {
        const std::string g = d_.xdotool("getwindowgeometry --shell " + window);
        const auto value = [&](const std::string& key) {
            const auto at = g.find(key + "=");
            return at == std::string::npos ? -1 : std::atoi(g.c_str() + at + key.size() + 1);
        };
        return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
    }

    Driven& d_;
    json dump_;
};

}  // namespace

// Each case acts on the example plate (1:2, precision 0,01) while the
// driver holds, then reads the command line and the drawing.
TEST(StatusBarOnADisplay, KeysTypedAfterAPickGoToTheCommandLine) {
    VM_REQUIRE_XVFB();
    struct Case {
        std::string what;
        std::function<void(const StatusBarUser&)> act;
        std::string command_line;  // its text afterwards
        double dimscale;           // 1 / the scale
        int decimals;
        std::string undo;  // the newest step, "" for none
    };
    const Case cases[] = {
        {"the scale picked with the mouse",
         [](const StatusBarUser& u) {
             u.pick("cb_scale", "1:5");
             u.type("50");
         },
         "50", 5.0, 2, ""},
        {"a paste waiting for its point",
         [](const StatusBarUser& u) {
             u.keys("ctrl+a ctrl+c ctrl+v");
             u.pick("cb_scale", "1:5");
             u.type("150;0");
             u.keys("Return");
         },
         "", 5.0, 2, "Wklej (12)"},
        {"the precision picked with the mouse",
         [](const StatusBarUser& u) {
             u.pick("cb_dec", "0,001");
             u.type("10");
         },
         "10", 2.0, 3, ""},
        {"the scale picked with the keys",
         [](const StatusBarUser& u) {
             // The list opened by a click and closed again keeps the
             // keyboard; F4 opens it, an arrow and Enter pick.
             u.click("cb_scale");
             ASSERT_TRUE(u.wait_open("cb_scale"));
             u.keys("Escape F4");
             ASSERT_TRUE(u.wait_open("cb_scale"));
             u.keys("Down Return");
             u.type("50");
         },
         "50", 5.0, 2, ""},
        {"the linetype picked with the keys",
         [](const StatusBarUser& u) {
             u.click("cb_lt");
             ASSERT_TRUE(u.wait_open("cb_lt"));
             u.keys("Down Return");
             u.type("50");
         },
         "50", 2.0, 2, ""},
        {"a list closed without a pick",
         [](const StatusBarUser& u) {
             u.click("cb_dec");
             ASSERT_TRUE(u.wait_open("cb_dec"));
             u.keys("Escape");
             u.type("10");
         },
         "10", 2.0, 2, ""},
        {"a drafting aid pressed",
         [](const StatusBarUser& u) {
             u.click("btn_ortho");
             u.type("50");
         },
         "50", 2.0, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Driven d;
        std::string error;
        ASSERT_TRUE(d.start({"window", plate(), "--size", "1366x768"},
                            "dump window\nhold " + d.gate("zrobione") + "\ndump cmd\ndoc\n", &error))
            << error;
        const auto before = d.record(1);
        ASSERT_TRUE(before) << d.err();
        ASSERT_FALSE(d.focus_window().empty()) << "the window on the screen";
        const StatusBarUser user(d, (*before)["dump"]);
        c.act(user);
        d.go_on("zrobione");
        const auto line = d.record(3);
        const auto after = d.record(4);
        ASSERT_TRUE(line && after) << d.err();
        const json field = vm::test::dump_control((*line)["dump"], "name", "cmd");
        EXPECT_EQ(field["text"], c.command_line);
        if (!c.command_line.empty()) {
            EXPECT_EQ((*line)["focus"].value("place", ""), "cmd") << (*line)["focus"];
        }
        EXPECT_EQ((*after)["doc"]["dimscale"], c.dimscale);
        EXPECT_EQ((*after)["doc"]["dim_style"]["decimals"], c.decimals);
        if (c.undo.empty()) {
            EXPECT_EQ((*after)["undo"]["count"], 0);
        } else {
            EXPECT_EQ((*after)["undo"]["text"], c.undo);
            EXPECT_TRUE((*after)["tool"].is_null()) << "the paste is placed";
        }
        EXPECT_EQ(d.process().wait_for(30s), std::optional<int>(0)) << d.err();
    }
}
