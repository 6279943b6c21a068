// The options bar's head: its look, the tool table, rebuilding against
// synchronising, the attribute lists of new objects and their providers.
#include "optbar_fixture.h"

#include <QSpinBox>

#include "gui/widgets/color_picker.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/linetype_picker.h"

namespace vm::optbar {
namespace {

using testing::BarFixture;
using testing::Log;

const QString IDLE_HINT =
    "Klik — zaznacz · Shift+klik — dodaj · Ctrl+klik — odznacz · okno w prawo — całe, w lewo — przecinane · PPM — "
    "menu";

TEST(OptionsBar, NewBarShowsSelectWithItsHintAndLook) {
    BarFixture f;
    EXPECT_EQ(f.bar->objectName(), "optbar");
    EXPECT_EQ(f.bar->tool_key(), "");
    EXPECT_EQ(f.title()->text(), "Wskaż");
    EXPECT_EQ(f.title()->toolTip(), IDLE_HINT);
    EXPECT_EQ(f.hint()->text(), IDLE_HINT);
    EXPECT_EQ(f.hint()->toolTip(), IDLE_HINT);
    EXPECT_EQ(f.hint()->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(f.bar->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(f.bar->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(f.bar->height(), 36);
    EXPECT_EQ(f.bar->flow().contentsMargins(), QMargins(8, 3, 8, 3));
    EXPECT_EQ(f.bar->flow().spacing(), 6);
    // Icon, title, then the hint: no options while idle.
    const auto ws = f.widgets();
    ASSERT_EQ(ws.size(), 3u);
    auto* icon = qobject_cast<QLabel*>(ws[0]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().deviceIndependentSize(), QSizeF(20, 20));
    EXPECT_TRUE(f.bar->styleSheet().contains("#F5F2ED"));
    EXPECT_TRUE(f.take().empty());
}

TEST(OptionsBar, ToolTableAndUnknownKeys) {
    EXPECT_EQ(TOOL_INFO.size(), 58u);
    ASSERT_NE(find_tool_info("grip"), nullptr);
    EXPECT_EQ(find_tool_info("grip")->title, "Uchwyt");
    EXPECT_EQ(find_tool_info("draw:arc3p")->icon, "arc");
    EXPECT_EQ(find_tool_info("foo"), nullptr);

    BarFixture f;
    f.tool("foo");
    EXPECT_EQ(f.title()->text(), "foo");
    EXPECT_EQ(f.hint()->text(), "");
    EXPECT_EQ(f.widgets().size(), 3u) << "no options";
    f.tool("trim");
    EXPECT_EQ(f.title()->text(), "Utnij");
    EXPECT_EQ(f.hint()->text(), "Kliknij fragment do usunięcia — tnie na przecięciach z innymi obiektami");
    EXPECT_EQ(f.widgets().size(), 3u) << "header and hint only";
    // The linear dimension's hint comes from its options, the title's tooltip
    // from the table (empty).
    f.tool("dim:aligned");
    EXPECT_EQ(f.title()->text(), "Wymiar wyrównany");
    EXPECT_EQ(f.title()->toolTip(), "");
    EXPECT_EQ(f.hint()->text(),
              "2 punkty lub klik w krawędź, potem położenie  ·  po wstawieniu: klik = akceptuj, liczba = zmień");
}

TEST(OptionsBar, SameKeyOnlySynchronisesAndKeepsAHalfTypedField) {
    BarFixture f;
    f.tool("offset", {{"mod_val", "5"}});
    QLineEdit* value = f.after("Odległość [mm]:");
    EXPECT_EQ(value->text(), "5");
    f.type(value, "1");
    EXPECT_TRUE(value->hasFocus());
    f.tool("offset", {{"mod_val", "7"}});
    EXPECT_EQ(f.after("Odległość [mm]:"), value) << "not rebuilt";
    EXPECT_EQ(value->text(), "1") << "the field being typed in is left alone";
    EXPECT_TRUE(value->hasFocus());
    EXPECT_TRUE(f.take().empty());

    // Another key rebuilds: the old controls are hidden and out of the
    // layout at once, deleted on the next turn.
    QPointer<QLineEdit> old = value;
    f.bar->set_tool("fillet");
    ASSERT_FALSE(old.isNull());
    EXPECT_TRUE(old->isHidden());
    const auto now = f.widgets();
    EXPECT_EQ(std::count(now.begin(), now.end(), old.data()), 0);
    EXPECT_TRUE(BarFixture::shown(f.after("Promień R:"))) << "the new ones are shown at once";
    EXPECT_TRUE(f.take().empty()) << "losing the focus to a rebuild sends nothing";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST(OptionsBar, ArrayModeChangeRebuilds) {
    BarFixture f;
    f.tool("array", {{"arr_mode", "rect"}});
    QLineEdit* cols = f.at_key("arr_cols");
    f.tool("array", {{"arr_mode", "rect"}, {"arr_cols", 3}});
    EXPECT_EQ(f.at_key("arr_cols"), cols);
    f.tool("array", {{"arr_mode", "polar"}});
    EXPECT_EQ(f.bar->option_field("arr_cols"), nullptr);
    EXPECT_NE(f.bar->option_field("polar_n"), nullptr);
    EXPECT_EQ(f.bar->array_mode(), "polar");
}

struct Providers {
    bool layers, color, linetype;
    QStringList expect;  // labels of the attribute controls
};

TEST(OptionsBar, AttributeControlsFollowTheirProviders) {
    const std::vector<Providers> cases{
        {true, true, true, {"Warstwa:", "Kolor:", "Linia:"}},
        {true, false, true, {"Warstwa:"}},  // no colour: no linetype either
        {false, true, false, {"Kolor:"}},
        {false, false, false, {}},
    };
    for (const Providers& p : cases) {
        BarFixture f;
        if (p.layers)
            f.bar->layers_provider = [] { return std::pair{QStringList{"0", "KONTUR", "OSIE"}, QString("KONTUR")}; };
        if (p.color) f.bar->color_provider = [] { return colors::Color(1); };
        if (p.linetype) f.bar->linetype_provider = [] { return std::optional<std::string>("HIDDEN"); };
        f.tool("draw:point");
        EXPECT_EQ(f.texts(), p.expect);
        f.tool("insert");
        QStringList insert = p.expect;
        insert.removeAll("Warstwa:");
        insert << "Obróć 90°  [R]";
        EXPECT_EQ(f.texts(), insert) << "the insert tool has no layer list";
    }
}

TEST(OptionsBar, AttributeListsSendTheUsersChoices) {
    BarFixture f;
    QStringList layers{"0", "KONTUR", "OSIE"};
    f.bar->layers_provider = [&] { return std::pair{layers, QString("KONTUR")}; };
    colors::Color color = 1;
    f.bar->color_provider = [&] { return color; };
    f.bar->linetype_provider = [] { return std::optional<std::string>(); };
    f.tool("draw:line");

    auto* list = f.after<QComboBox>("Warstwa:");
    EXPECT_EQ(list->currentText(), "KONTUR");
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(list->minimumWidth(), 110);
    EXPECT_EQ(list->toolTip(), "Warstwa, na którą trafią nowe obiekty");
    f.choose(list, 2);
    EXPECT_EQ(f.take(), (Log{"layer OSIE"}));
    // Filled when the set is built, not on sync.
    layers << "NOWA";
    f.sync({});
    EXPECT_EQ(list->count(), 3);

    auto* colour = f.after<widgets::ColorCombo>("Kolor:");
    EXPECT_EQ(colour->aci(), colors::Color(1));
    EXPECT_EQ(colour->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(colour->toolTip(), "Kolor nowych obiektów (DuWarstwy = kolor warstwy)");
    f.choose(colour, 0);  // DuWarstwy
    EXPECT_EQ(f.take(), (Log{"color bylayer"}));
    f.bar->set_color(3);
    EXPECT_EQ(colour->aci(), colors::Color(3));

    auto* lt = f.after<widgets::LinetypeCombo>("Linia:");
    EXPECT_EQ(lt->value(), std::nullopt);
    EXPECT_EQ(lt->toolTip(), "Typ linii nowych obiektów: ciągła, ukryta (przerywana), osiowa");
    f.choose(lt, 2);
    const Log got = f.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("linetype ", 0), 0u);
    EXPECT_NE(got[0], "linetype bylayer");
    f.bar->set_linetype(std::nullopt);
    EXPECT_EQ(lt->value(), std::nullopt);
    EXPECT_TRUE(f.take().empty()) << "showing a value sends nothing";
}

// A toggle's text is bold while it is pressed in: its width has room for it.
TEST(OptionsBar, PressedTogglesHaveRoomForTheirBoldText) {
    BarFixture f;
    f.tool("array", {{"arr_mode", "rect"}, {"arr_gap", true}});
    QApplication::processEvents();
    for (const char* t : {"Prostokątny", "Prześwit"}) {
        QPushButton* b = f.button(t);
        ASSERT_TRUE(b->isChecked()) << t;
        QFont bold = b->font();
        bold.setBold(true);
        EXPECT_GE(b->width(), QFontMetrics(bold).horizontalAdvance(b->text()) + 20) << t << ": text and padding";
    }
}

}  // namespace
}  // namespace vm::optbar
