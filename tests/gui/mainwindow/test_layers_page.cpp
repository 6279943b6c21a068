// The layers page of the real window: its rows (order, texts, bold current
// layer, ticks, swatches, tooltips), visibility outside the undo history,
// the layer menu's colour and linetype entries with their undo steps and
// prompts, the centre-mark colour of the axis layer, and when the page is
// rebuilt (at once for a new layer, on the next turn for a changed colour)
// or counted again (on the next turn after objects changed).
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/model/colors.h"
#include "core/model/entities.h"
#include "engine/commands/entity_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/draw.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/window_fixture.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/boxes.h"
#include "render/renderer.h"

namespace vm::test {
namespace {

const QString TIP_CURRENT = "Bieżąca warstwa — na nią trafiają nowe obiekty";
const QString TIP_OTHER = "Dwuklik — ustaw jako warstwę dla nowych obiektów · PPM — kolor warstwy";

// The shared window with its boxes answered from `answers` (shown in `shown`).
class LayersPage : public FileFlowsTest {
protected:
    QListWidget& list() const { return w->layers_list(); }
    QStringList texts() const {
        QStringList out;
        for (int i = 0; i < list().count(); ++i) out << list().item(i)->text();
        return out;
    }
    QListWidgetItem* row(const QString& name) const {
        for (int i = 0; i < list().count(); ++i)
            if (list().item(i)->data(Qt::UserRole).toString() == name) return list().item(i);
        return nullptr;
    }
    // The colour of the row's swatch at a pixel.
    QColor swatch_at(const QString& name, int x, int y) const {
        return row(name)->icon().pixmap(14, 14).toImage().pixelColor(x, y);
    }
    // Layer `name` with `n` lines on it, put in outside the undo history.
    void layer_with(const std::string& name, int n, std::int64_t color = 7) {
        w->doc().ensure_layer(name, color);
        for (int i = 0; i < n; ++i) {
            auto l = std::make_shared<Line>(Pt{0, double(i)}, Pt{10, double(i)});
            l->layer = name;
            w->doc().add(l);
        }
        w->doc().notify();
    }
    // The layer menu of a row, built as a right click there builds it.
    std::unique_ptr<QMenu> menu(const QString& name) {
        return w->layers_menu(list().visualItemRect(row(name)).center());
    }
    static QMenu* submenu(QMenu& m, const QString& starts) {
        for (QAction* a : m.actions())
            if (a->menu() && a->text().startsWith(starts)) return a->menu();
        return nullptr;
    }
    static QAction* entry(QMenu* m, const QString& text) {
        if (!m) return nullptr;
        for (QAction* a : m->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
};

TEST_F(LayersPage, ANewDrawingListsLayerZeroBoldAndCurrentOnThePageAfterProperties) {
    ASSERT_EQ(list().count(), 1);
    QListWidgetItem* it = list().item(0);
    EXPECT_EQ(it->text(), "0   (0)   ◀ rysowanie");
    EXPECT_TRUE(it->font().bold());
    EXPECT_EQ(it->checkState(), Qt::Checked);
    EXPECT_EQ(it->toolTip(), TIP_CURRENT);
    const QStringList order = w->side_panel().order();
    ASSERT_GE(order.size(), 2);
    EXPECT_EQ(order[0], "props");
    EXPECT_EQ(order[1], "layers");
    EXPECT_EQ(w->side_panel().title("layers"), "Warstwy");
    EXPECT_EQ(w->side_panel().page("layers"), &list());
}

TEST_F(LayersPage, RowsFollowPlainCharacterOrderWithCountsSwatchesAndTips) {
    for (const char* n : {"b", "Ź", "B", "a", "10", "2"}) w->doc().ensure_layer(n, 7);
    w->doc().ensure_layer("CZ", 1);
    w->doc().notify();  // seven more layers: rebuilt at once
    EXPECT_EQ(list().count(), 8);
    layer_with("a", 3);
    w->refresh_layers();
    EXPECT_EQ(texts(), (QStringList{"0   (0)   ◀ rysowanie", "10   (0)", "2   (0)", "B   (0)", "CZ   (0)", "a   (3)",
                                    "b   (0)", "Ź   (0)"}));
    EXPECT_EQ(row("a")->toolTip(), TIP_OTHER);
    EXPECT_FALSE(row("a")->font().bold());
    // The swatch: the dark background, framed, the layer's screen colour inside.
    EXPECT_EQ(swatch_at("CZ", 0, 0), QColor("#A09B94"));
    EXPECT_EQ(swatch_at("CZ", 13, 13), QColor("#A09B94"));
    EXPECT_EQ(swatch_at("CZ", 1, 1), QColor("#121212"));
    EXPECT_EQ(swatch_at("CZ", 3, 3), aci_color(1, true));
    EXPECT_EQ(swatch_at("CZ", 10, 10), aci_color(1, true));
    EXPECT_EQ(swatch_at("CZ", 11, 11), QColor("#121212"));
    // On the light background the square is the light background's colour.
    w->canvas().look.dark_bg = false;
    w->refresh_layers();
    EXPECT_EQ(swatch_at("0", 1, 1), QColor("#FFFFFF"));
    EXPECT_EQ(swatch_at("0", 5, 5), aci_color(7, false));
}

TEST_F(LayersPage, HidingALayerIsNoUndoStepAndUndoDoesNotShowItAgain) {
    layer_with("A", 2);
    qt_undo::push(undo(), std::make_unique<AddEntitiesCmd>(
                              w->doc(), std::vector<EntityPtr>{std::make_shared<Line>(Pt{0, 0}, Pt{5, 5})}));
    w->refresh_layers();
    const int steps = undo().count();
    row("A")->setCheckState(Qt::Unchecked);  // as the user's click on the tick box
    EXPECT_FALSE(w->doc().layers.find("A")->visible);
    EXPECT_EQ(undo().count(), steps);
    EXPECT_EQ(w->doc().visible_entities().size(), 1u);
    undo().undo();  // takes back the line, not the hiding
    EXPECT_FALSE(w->doc().layers.find("A")->visible);
    EXPECT_EQ(w->doc().visible_entities().size(), 0u);
    turn();
    EXPECT_EQ(row("A")->checkState(), Qt::Unchecked);
    row("A")->setCheckState(Qt::Checked);
    EXPECT_TRUE(w->doc().layers.find("A")->visible);
    EXPECT_EQ(w->doc().visible_entities().size(), 2u);
}

TEST_F(LayersPage, ABasicColourFromTheMenuIsOneStepWithItsPromptAndUndoRebuildsOnTheNextTurn) {
    layer_with("A", 1);
    std::unique_ptr<QMenu> m = menu("A");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->actions()[0]->text(), "Ustaw jako warstwę dla nowych obiektów");
    QMenu* colors = submenu(*m, "Kolor warstwy „A”");
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->title(), "Kolor warstwy „A” — teraz: Biały / czarny  (7)");
    QStringList entries;
    for (QAction* a : colors->actions()) entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries, (QStringList{"Biały / czarny  (7)", "Czerwony  (1)", "Żółty  (2)", "Zielony  (3)", "Cyjan  (4)",
                                    "Niebieski  (5)", "Magenta  (6)", "Szary  (8)", "Jasnoszary  (9)", "-", "Inny…",
                                    "Więcej kolorów…"}));
    EXPECT_TRUE(entry(colors, "Biały / czarny  (7)")->isChecked());
    EXPECT_FALSE(entry(colors, "Czerwony  (1)")->isChecked());

    entry(colors, "Czerwony  (1)")->trigger();
    EXPECT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().text(0), "Kolor warstwy A");
    EXPECT_EQ(w->doc().layers.find("A")->color, 1);
    EXPECT_EQ(prompt(), "Warstwa „A”: Czerwony. Obiekty z kolorem DuWarstwy zmieniły kolor.");
    EXPECT_EQ(swatch_at("A", 6, 6), aci_color(1, true));

    // Undone: the colour differs from the one listed, so the page is
    // rebuilt, but only once the step is over.
    undo().undo();
    EXPECT_EQ(swatch_at("A", 6, 6), aci_color(1, true));
    turn();
    EXPECT_EQ(swatch_at("A", 6, 6), aci_color(7, true));
    // The same colour again pushes nothing.
    entry(submenu(*menu("A"), "Kolor warstwy"), "Biały / czarny  (7)")->trigger();
    EXPECT_EQ(undo().index(), 0);
}

TEST_F(LayersPage, AColourOutsideTheBasicOnesIsListedTickedAndOtherAsksFromItOrFromSeven) {
    layer_with("T", 1, colors::from_rgb(200, 120, 40));
    layer_with("K", 1, 30);
    const std::unique_ptr<QMenu> m = menu("T");
    QMenu* colors = submenu(*m, "Kolor warstwy");
    ASSERT_TRUE(colors);
    QAction* own = entry(colors, "RGB #C87828");
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->isChecked());
    own->trigger();
    EXPECT_EQ(undo().count(), 0);

    // "Inny…" starts at 7 for a true colour, at the colour for 1–255.
    answers = {"12"};
    entry(submenu(*menu("T"), "Kolor warstwy"), "Inny…")->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, boxes::Kind::Number);
    EXPECT_EQ(shown[0].title, "Kolor warstwy");
    EXPECT_EQ(shown[0].text, "Numer koloru ACI warstwy „T” (1–255):");
    EXPECT_EQ(shown[0].informative, "7");
    EXPECT_EQ(w->doc().layers.find("T")->color, 12);
    EXPECT_EQ(undo().count(), 1);
    EXPECT_EQ(prompt(), "Warstwa „T”: Kolor 12. Obiekty z kolorem DuWarstwy zmieniły kolor.");
    entry(submenu(*menu("K"), "Kolor warstwy"), "Inny…")->trigger();  // cancelled
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].informative, "30");
    EXPECT_EQ(undo().count(), 1);

    // The full colour dialog opens at the layer's colour under its title.
    answers = {"#FF0000"};
    entry(submenu(*menu("K"), "Kolor warstwy"), "Więcej kolorów…")->trigger();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].kind, boxes::Kind::Color);
    EXPECT_EQ(shown[2].title, "Kolor warstwy „K”");
    EXPECT_EQ(w->doc().layers.find("K")->color, 1);  // the palette's own red stays an index
    EXPECT_EQ(undo().count(), 2);
}

TEST_F(LayersPage, TheAxisLayerWithACentreMarkColourChangesTheDimensionStyle) {
    layer_with(AXIS_LAYER, 1, 7);
    w->doc().dim_style->color_center = 3;
    w->refresh_layers();
    EXPECT_EQ(swatch_at(AXIS_LAYER, 6, 6), aci_color(3, true));
    const std::unique_ptr<QMenu> m = menu(AXIS_LAYER);
    QMenu* colors = submenu(*m, "Kolor warstwy");
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->title(), "Kolor warstwy „OSIE” — teraz: Zielony  (3)");
    entry(colors, "Zielony  (3)")->trigger();  // the present one
    EXPECT_EQ(undo().count(), 0);
    entry(submenu(*menu(AXIS_LAYER), "Kolor warstwy"), "Czerwony  (1)")->trigger();
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().text(0), "Styl wymiarowania");
    EXPECT_EQ(w->doc().dim_style->color_center, 1);
    EXPECT_EQ(w->doc().layers.find(AXIS_LAYER)->color, 7);
    EXPECT_EQ(prompt(), "Osie i krzyże otworów: Czerwony (Styl wymiarowania).");
    EXPECT_EQ(swatch_at(AXIS_LAYER, 6, 6), aci_color(1, true));
    undo().undo();
    EXPECT_EQ(w->doc().dim_style->color_center, 3);
    turn();
    EXPECT_EQ(swatch_at(AXIS_LAYER, 6, 6), aci_color(3, true));
}

TEST_F(LayersPage, TheLinetypeMenuTicksTheCanonicalOneAndPushesOnlyAChange) {
    layer_with("A", 1);
    layer_with("E", 1);
    w->doc().layers.find("E")->linetype = "";
    const std::unique_ptr<QMenu> m = menu("A");
    QMenu* lts = submenu(*m, "Typ linii warstwy");
    ASSERT_TRUE(lts);
    EXPECT_EQ(lts->title(), "Typ linii warstwy „A” — teraz: Ciągła");
    QStringList entries;
    for (QAction* a : lts->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Ciągła", "Ukryta (przerywana)", "Osiowa (kreska-kropka)", "Dwupunktowa"}));
    EXPECT_TRUE(entry(lts, "Ciągła")->isChecked());
    entry(lts, "Ciągła")->trigger();
    EXPECT_EQ(undo().count(), 0);
    entry(submenu(*menu("A"), "Typ linii warstwy"), "Ukryta (przerywana)")->trigger();
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().text(0), "Typ linii warstwy A");
    EXPECT_EQ(w->doc().layers.find("A")->linetype, "HIDDEN");
    EXPECT_EQ(prompt(),
              "Warstwa „A”: linia ukryta (przerywana). Obiekty z typem linii DuWarstwy zmieniły się razem z nią.");
    EXPECT_EQ(submenu(*menu("A"), "Typ linii warstwy")->title(), "Typ linii warstwy „A” — teraz: Ukryta (przerywana)");
    // An empty linetype counts as continuous; choosing it sets it outright.
    const std::unique_ptr<QMenu> me = menu("E");
    QMenu* empty = submenu(*me, "Typ linii warstwy");
    EXPECT_TRUE(entry(empty, "Ciągła")->isChecked());
    entry(empty, "Ciągła")->trigger();
    EXPECT_EQ(undo().count(), 2);
    EXPECT_EQ(w->doc().layers.find("E")->linetype, "Continuous");
}

TEST_F(LayersPage, TheLayerForNewObjectsMovesByMenuAndDoubleClickAndIsBoldAndMarked) {
    layer_with("A", 1);
    menu("A")->actions()[0]->trigger();
    EXPECT_EQ(canvas::current_layer(w->canvas()), "A");
    EXPECT_EQ(prompt(), "Warstwa dla nowych obiektów: A");
    EXPECT_EQ(row("A")->text(), "A   (1)   ◀ rysowanie");
    EXPECT_TRUE(row("A")->font().bold());
    EXPECT_EQ(row("A")->toolTip(), TIP_CURRENT);
    EXPECT_EQ(row("0")->text(), "0   (0)");
    EXPECT_EQ(row("0")->toolTip(), TIP_OTHER);
    emit list().itemDoubleClicked(row("0"));
    EXPECT_EQ(canvas::current_layer(w->canvas()), "0");
    EXPECT_TRUE(row("0")->font().bold());
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(LayersPage, ANewLayerRebuildsAtOnceCountsFollowOnTheNextTurnAndTabsShowTheirOwnLayers) {
    auto on_new = std::make_shared<Line>(Pt{0, 0}, Pt{1, 1});
    on_new->layer = "NOWA";
    qt_undo::push(undo(), std::make_unique<AddEntitiesCmd>(w->doc(), std::vector<EntityPtr>{on_new}));
    EXPECT_EQ(texts(), (QStringList{"0   (0)   ◀ rysowanie", "NOWA   (1)"}));  // within the step
    // More objects on a known layer: counted once the step is over, in the
    // rows the page has (not rebuilt).
    QListWidgetItem* nowa = row("NOWA");
    layer_with("NOWA", 2);
    EXPECT_EQ(nowa->text(), "NOWA   (1)");
    turn();
    EXPECT_EQ(row("NOWA"), nowa);
    EXPECT_EQ(nowa->text(), "NOWA   (3)");
    // The same layers in another order of the table: nothing to show anew.
    const Layer kept = *w->doc().layers.find("0");
    w->doc().layers.erase("0");
    w->doc().layers.put(kept);
    w->doc().layers_changed();
    QListWidgetItem* top = list().item(0);
    w->doc().notify();
    turn();
    EXPECT_EQ(list().item(0), top);
    DocTab* first = w->tab();
    w->new_file();
    EXPECT_EQ(texts(), QStringList{"0   (0)   ◀ rysowanie"});
    // A change of a tab in the background leaves the page alone.
    first->doc().ensure_layer("INNA");
    first->doc().notify();
    turn();
    EXPECT_EQ(list().count(), 1);
    w->activate(first);
    EXPECT_EQ(texts(), (QStringList{"0   (0)   ◀ rysowanie", "INNA   (0)", "NOWA   (3)"}));
}

TEST_F(LayersPage, ARowWhoseLayerHasGoneIsIgnored) {
    layer_with("A", 0);
    QListWidgetItem* a = row("A");
    const QPoint at = list().visualItemRect(a).center();
    w->doc().layers.erase("A");  // not yet told: the row stays
    EXPECT_EQ(w->layers_menu(at), nullptr);
    a->setCheckState(Qt::Unchecked);
    w->set_layer_color("A", std::int64_t{1});
    w->set_layer_linetype("A", "HIDDEN");
    EXPECT_EQ(undo().count(), 0);
    EXPECT_FALSE(w->doc().layers.contains("A"));
    // Outside any row there is no menu.
    EXPECT_EQ(w->layers_menu(QPoint(5, list().viewport()->height() - 2)), nullptr);
}

}  // namespace
}  // namespace vm::test
