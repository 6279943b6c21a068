// Every tool the canvas can start names itself in Polish on the options
// bar: the key the canvas hands the bar has a row of the tool table (a key
// without one would show itself, in English, as the title). The keys are
// taken by running every command of the command table on a drawing, with
// and without a selection, and by the tools that start without a command
// (grips, inserts, pastes, placing a new text, copying with a base point).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/model/entities.h"
#include "engine/command_table.h"
#include "gui/canvas/clipboard.h"
#include "gui/canvas/modify.h"
#include "gui/widgets/icons.h"
#include "optbar_fixture.h"
#include "support/canvas_tab.h"

namespace vm::optbar {
namespace {

// Two lines, a circle and a visible underlay: enough for every command to
// start its tool.
struct Drawing : test::CanvasTab {
    std::vector<int> ids;
    Drawing() {
        ids.push_back(add(make<Line>(Pt{0, 0}, Pt{100, 0})));
        ids.push_back(add(make<Line>(Pt{100, 0}, Pt{100, 50})));
        ids.push_back(add(make<Circle>(Pt{50, 25}, 10.0)));
        Underlay u;
        u.path = "podklad.png";
        u.px_w = 200;
        u.px_h = 100;
        doc.underlays.push_back(u);
        doc.notify();
        c->fit();
    }
    QString key() const { return canvas::optbar_state(*c).key; }
};

bool has_icon(std::string_view name) {
    const icons::Table& t = icons::SVG();
    return std::any_of(t.begin(), t.end(), [&](const auto& e) { return e.first == name; });
}

// The row of a key as the bar shows it: a Polish title, not the key, and an
// icon of the set.
void expect_row(const QString& key, const std::string& what) {
    const ToolInfo* info = find_tool_info(key);
    ASSERT_NE(info, nullptr) << what << " shows the key \"" << key.toStdString() << "\"";
    EXPECT_FALSE(info->title.empty()) << what;
    EXPECT_NE(QString::fromUtf8(info->title.data(), qsizetype(info->title.size())), key) << what;
    EXPECT_TRUE(has_icon(info->icon)) << what << ": icon " << info->icon;
}

TEST(OptionsBarKeys, EveryCommandOfTheTableNamesItsToolInPolish) {
    std::set<QString> keys;
    for (const command_table::Command& cmd : command_table::commands()) {
        for (const bool selected : {false, true}) {
            Drawing t;
            if (selected) t.c->set_selection(t.ids);
            t.c->run(cmd.id);
            const QString key = t.key();
            keys.insert(key);
            expect_row(key, std::string(cmd.id) + (selected ? " (with a selection)" : ""));
            t.c->cancel(true);
        }
    }
    // The walk reached the tools of every kind of key: plain tool names, the
    // prefixed families and the commands that share one engine tool.
    for (const char* k : {"move", "join", "array", "hatch", "draw:line", "draw:square", "dim:leader", "dist", "id",
                          "area", "ul:cal", "ul:move"})
        EXPECT_TRUE(keys.count(k)) << k;
    EXPECT_FALSE(keys.count("meas"));
    EXPECT_FALSE(keys.count("ul"));
}

TEST(OptionsBarKeys, ToolsStartedWithoutACommandNameThemselvesInPolish) {
    struct Case {
        const char* what;
        std::function<void(Drawing&)> start;
        QString key;
    };
    auto text = [](bool laser) {
        return [laser](Drawing& t) {
            std::shared_ptr<Text> e = laser ? make<LaserText>() : make<Text>();
            e->text = "NAPIS";
            canvas::start_insert(*t.c, {e}, laser ? "tekst laserowy „NAPIS”" : "tekst „NAPIS”");
        };
    };
    const std::vector<Case> cases{
        {"a grip",
         [](Drawing& t) {
             t.c->set_selection({t.ids[0]});
             t.mouse(QEvent::MouseButtonPress, t.px({0, 0}));
         },
         "grip"},
        {"an insert from the library",
         [](Drawing& t) {
             canvas::start_insert(*t.c, {make<Line>(Pt{0, 0}, Pt{10, 0}), make<Text>()}, "płyta");
         },
         "insert"},
        {"a paste",
         [](Drawing& t) {
             canvas::start_insert(*t.c, {make<Line>(Pt{0, 0}, Pt{10, 0})}, "ze schowka", true, true);
         },
         "paste"},
        {"a pasted text", [](Drawing& t) { canvas::start_insert(*t.c, {make<Text>()}, "ze schowka", true, true); },
         "paste"},
        {"a new text", text(false), "text"},
        {"a new laser text", text(true), "text"},
        {"copying with a base point",
         [](Drawing& t) {
             t.c->set_selection(t.ids);
             canvas::start_copybase(*t.c);
         },
         "copybase"},
    };
    for (const Case& c : cases) {
        Drawing t;
        c.start(t);
        EXPECT_EQ(t.key(), c.key) << c.what;
        expect_row(t.key(), c.what);
    }
}

// Placing a new text: its own title and hint, and the insert's options (the
// attributes of new objects, the quarter turn).
TEST(OptionsBarKeys, PlacingATextShowsItsTitleWithTheInsertOptions) {
    testing::BarFixture f;
    f.bar->color_provider = [] { return colors::Color(); };
    f.bar->linetype_provider = [] { return std::optional<std::string>(); };
    f.tool("text");
    EXPECT_EQ(f.title()->text(), "Wstaw tekst");
    EXPECT_EQ(f.hint()->text(),
              "Klik — wstaw tekst (można wiele razy) · R — obróć o 90° · <30 — pod kątem 30° · Esc — koniec");
    EXPECT_EQ(f.texts(), (QStringList{"Kolor:", "Linia:", "Obróć 90°  [R]"}));
    f.tool("dist");
    EXPECT_EQ(f.title()->text(), "Odległość");
    f.tool("join");
    EXPECT_EQ(f.title()->text(), "Połącz w polilinię");
}

}  // namespace
}  // namespace vm::optbar
