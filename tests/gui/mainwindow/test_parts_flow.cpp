// The part flows of the real window (offscreen): recognition, renaming, the
// detail layout as one undo step, dimensioning in place, a part made from
// the selection, "Zaznacz identyczne", the drawing's context menu with its
// tolerance presets, and the window's action table.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/model/dimension.h"
#include "engine/layout/layout.h"
#include "gui/canvas/registry.h"
#include "gui/mainwindow/actions.h"
#include "gui/mainwindow/context_menu.h"
#include "gui/panels/parts_panel.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/icons.h"
#include "window_fixture.h"

namespace vm::test {

namespace {

const QString DETECTED_PLATE =
    "Wykryto 1 pozycji (1 szt.). Klik na liście zaznacza detal. Rozłóż detale z wymiarami → PDF „Złożenie + detale”.";

class PartsFlowTest : public FileFlowsTest {
protected:
    // examples/plate.dxf: outline 1, Ø10 holes 2-5, Ø50 hole 6, slot 7,
    // linear dimensions 8 and 9, Ø50 dimension 10, "4× Ø10" 11, text 12.
    void open_plate() {
        w->open_file(plate_copy());
        w->finish_reads();
        turn();
    }
    // Three plates 200 × 120 with four Ø10 holes (ids 1-8, 9-16, 17-24) and
    // one plate 150 × 80 with one Ø10 hole (25-29).
    void three_plates() {
        for (double x : {0.0, 300.0, 600.0}) {
            plate(x, 0, 200, 120);
            for (Pt c : {Pt{x + 20, 20}, Pt{x + 180, 20}, Pt{x + 20, 100}, Pt{x + 180, 100}})
                add({make<Circle>(c, 5.0)});
        }
        plate(0, 300, 150, 80);
        add({make<Circle>(Pt{75, 340}, 5.0)});
    }
    void plate(double x, double y, double wd, double h) {
        add({make<Line>(Pt{x, y}, Pt{x + wd, y}), make<Line>(Pt{x + wd, y}, Pt{x + wd, y + h}),
             make<Line>(Pt{x + wd, y + h}, Pt{x, y + h}), make<Line>(Pt{x, y + h}, Pt{x, y})});
    }
    static std::vector<int> range(int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i) v.push_back(i);
        return v;
    }
    std::vector<int> selection() const { return {w->canvas().selected.begin(), w->canvas().selected.end()}; }
    // Ids by layer.
    std::map<std::string, std::set<int>> layers() const {
        std::map<std::string, std::set<int>> out;
        for (const auto& e : w->doc().entities) out[e->layer].insert(e->id);
        return out;
    }
    std::vector<std::string> label_texts() const {
        std::vector<std::string> out;
        for (const auto& e : w->doc().entities)
            if (e->layer == layout::LABEL_LAYER && e->kind() == Kind::Text)
                out.push_back(static_cast<const Text&>(*e).text);
        return out;
    }
    QStringList box_texts() const {
        QStringList out;
        for (const boxes::Shown& s : shown) out << s.title + " | " + s.text;
        return out;
    }
    // The menu's entries as "text" ("—" before each new section, "*" after a
    // bold entry, "(off)" after a disabled one).
    static QStringList entries(const QMenu& m) {
        QStringList out;
        bool sep = false;
        for (QAction* a : m.actions()) {
            if (a->isSeparator()) {
                sep = !out.isEmpty();
                continue;
            }
            QString t = a->text().section('\t', 0, 0);
            if (m.defaultAction() == a || a->font().bold()) t += "*";
            if (!a->isEnabled()) t += "(off)";
            if (sep) out << "—";
            sep = false;
            out << t;
        }
        return out;
    }
    static QMenu* submenu(const QMenu& m, const QString& title) {
        for (QAction* a : m.actions())
            if (a->menu() && a->text() == title) return a->menu();
        return nullptr;
    }
};

}  // namespace

TEST_F(PartsFlowTest, DetectionOfThePlateSaysSoShowsThePageAndSelectsThePart) {
    open_plate();
    w->detect_parts();
    turn();
    EXPECT_EQ(prompt(), DETECTED_PLATE);
    EXPECT_EQ(w->side_panel().current_key(), QString("parts"));
    ASSERT_EQ(w->groups().size(), 1u);
    EXPECT_EQ(w->groups()[0]->name, "Blacha 200×120");
    EXPECT_EQ(w->parts_panel().current_number(), 1);
    EXPECT_EQ(selection(), range(1, 7));
    // Quietly: the list only.
    w->canvas().set_selection({});
    w->show_prompt("-");
    w->detect_parts(true);
    EXPECT_EQ(prompt(), "-");
    EXPECT_TRUE(w->canvas().selected.empty());
}

TEST_F(PartsFlowTest, LayingOutTwiceLeavesOneLayoutAndOneUndoBringsTheFirstBack) {
    open_plate();
    w->layout_parts();
    turn();
    const QString layer = "D01 Blacha 200x120 - 1szt";
    auto first = layers();
    ASSERT_TRUE(first.count(layer.toStdString()));
    EXPECT_TRUE(prompt().startsWith("Rozłożono 1 pozycji, wymiarów: ")) << prompt().toStdString();
    EXPECT_TRUE(prompt().endsWith(". Każda pozycja ma swoją warstwę D01…; PDF → „Złożenie + detale”."));
    EXPECT_FALSE(prompt().startsWith("Rysunek zmienił się"));  // nothing recognised before: no list to redo
    EXPECT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().text(0), "Rozłóż detale");
    EXPECT_TRUE(w->canvas().selected.empty());

    w->layout_parts();
    turn();
    auto second = layers();
    EXPECT_EQ(undo().count(), 2);
    EXPECT_EQ(second[layer.toStdString()].size(), first[layer.toStdString()].size());
    EXPECT_EQ(label_texts(), std::vector<std::string>{"POZ. 1   Blacha 200×120   —   1 szt."});
    EXPECT_EQ(second[layout::LABEL_LAYER].size(), 1u);
    // The earlier layout is gone, the new one has ids of its own.
    for (int id : first[layer.toStdString()]) EXPECT_FALSE(second[layer.toStdString()].count(id));

    undo().undo();
    turn();
    EXPECT_EQ(layers(), first);
    undo().undo();
    turn();
    EXPECT_FALSE(layers().count(layer.toStdString()));
}

TEST_F(PartsFlowTest, ARenamedPositionKeepsItsNameWhenTheDrawingChangedBeforeTheLayout) {
    three_plates();
    w->detect_parts();
    turn();
    EXPECT_EQ(prompt().left(28), "Wykryto 2 pozycji (4 szt.). ");
    EXPECT_EQ(selection(), range(1, 24));
    answers = {"  "};  // a blank name changes nothing
    w->rename_group(1);
    EXPECT_EQ(w->group(1)->name, "Blacha 200×120");
    answers = {"  Płyta A  "};
    w->rename_group(1);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back().title, "Nazwa pozycji");
    EXPECT_EQ(shown.back().text, "Pozycja 1:");
    EXPECT_EQ(w->group(1)->name, "Płyta A");
    EXPECT_EQ(w->parts_panel().current_number(), 1);
    EXPECT_FALSE(w->groups_stale());

    // The hole of the other position goes: the list is stale.
    qt_undo::push(undo(), std::make_unique<DeleteEntitiesCmd>(w->doc(), std::vector<int>{29}));
    EXPECT_TRUE(w->groups_stale());
    w->layout_parts();
    turn();
    EXPECT_TRUE(prompt().startsWith(
        "Rysunek zmienił się od rozpoznania — detale rozpoznane od nowa. Rozłożono 2 pozycji, wymiarów: "))
        << prompt().toStdString();
    EXPECT_TRUE(layers().count("D01 Płyta A - 3szt"));
    EXPECT_EQ(w->group(1)->name, "Płyta A");
    EXPECT_EQ(w->group(2)->name, "Blacha 150×80");
    // A fresh recognition forgets the names.
    w->detect_parts();
    EXPECT_EQ(w->group(1)->name, "Blacha 200×120");
}

TEST_F(PartsFlowTest, DimensioningInPlaceTakesTheOnlyPositionAndAsksAmongTwo) {
    open_plate();
    const int before = static_cast<int>(w->doc().entities.size());
    w->dim_part_in_place();
    turn();
    const int added = static_cast<int>(w->doc().entities.size()) - before;
    ASSERT_GT(added, 0);
    EXPECT_EQ(prompt(), "Pozycja 1: dodano " + QString::number(added) + " wymiarów (przypięte do geometrii).");
    EXPECT_EQ(undo().text(undo().count() - 1), "Wymiaruj detal (" + QString::number(added) + ")");

    w->new_file();
    three_plates();
    w->dim_part_in_place();
    EXPECT_EQ(box_texts().back(), "Wymiaruj | Wybierz pozycję na liście „Detale”.");
    EXPECT_EQ(undo().count(), 0);
    // Chosen on the page: that one.
    w->parts_panel().select_number(2);
    w->dim_part_in_place();
    EXPECT_TRUE(prompt().startsWith("Pozycja 2: dodano ")) << prompt().toStdString();
}

TEST_F(PartsFlowTest, AutomaticDimensionsNeedAClosedOutline) {
    open_plate();
    select({8, 9, 10, 11});
    w->dim_auto();
    EXPECT_EQ(box_texts().back(), "Wymiaruj | Zaznaczone obiekty nie tworzą zamkniętego obrysu.");
    EXPECT_EQ(undo().count(), 0);
    // The whole part, not recognised before: built from the selection.
    select(range(1, 12));
    w->dim_auto();
    EXPECT_TRUE(prompt().startsWith("Dodano ")) << prompt().toStdString();
    EXPECT_TRUE(prompt().endsWith(" wymiarów (przypięte do geometrii)."));
    EXPECT_EQ(undo().count(), 1);
}

TEST_F(PartsFlowTest, APartFromObjectsOfAnotherPartTakesThemOverAndTheEmptyOneGoes) {
    three_plates();
    w->detect_parts();
    select({});
    w->part_from_selection();
    EXPECT_EQ(box_texts().back(), "Nowy detal | Zaznacz najpierw obiekty detalu na złożeniu.");
    select({1, 2});
    w->part_from_selection();
    EXPECT_EQ(box_texts().back(), "Nowy detal | Zaznaczone obiekty nie tworzą zamkniętego obrysu.");

    // One of the three plates, taken out of position 1.
    select(range(17, 24));
    w->part_from_selection();
    EXPECT_EQ(prompt(), "Utworzono detal z 8 obiektów: Blacha 200×120 (poz. 1).");
    ASSERT_EQ(w->groups().size(), 2u);
    EXPECT_EQ(w->group(1)->qty(), 3);  // the same shape joins its position again
    // The small plate's outline alone: its hole stays behind as a part of
    // its own, numbered after the others.
    select(range(25, 28));
    w->part_from_selection();
    ASSERT_EQ(w->groups().size(), 3u);
    EXPECT_EQ(w->parts_panel().current_number(), 2);
    EXPECT_EQ(w->group(2)->parts[0]->all_ids(), range(25, 28));
    // Removing a position closes the numbers up; the drawing stays.
    w->parts_panel().select_number(2);
    const auto count = w->doc().entities.size();
    w->remove_part_group();
    ASSERT_EQ(w->groups().size(), 2u);
    EXPECT_EQ(w->group(2)->parts[0]->all_ids(), std::vector<int>{29});
    EXPECT_EQ(w->doc().entities.size(), count);
    EXPECT_TRUE(w->canvas().selected.empty());
}

TEST_F(PartsFlowTest, SelectingIdenticalTakesTheWholePositionOrEveryHoleOfThatSize) {
    three_plates();
    select({});
    w->select_identical();
    EXPECT_EQ(prompt(), "Zaznacz identyczne: najpierw kliknij wzór (np. otwór Ø5), potem to polecenie.");
    w->detect_parts();
    select(range(9, 16));
    w->select_identical();
    EXPECT_EQ(selection(), range(1, 24));
    EXPECT_EQ(prompt(), "Poz. 1: zaznaczono 3 szt. — Blacha 200×120");
    select({5});
    w->select_identical();
    std::vector<int> holes;
    for (int p = 0; p < 3; ++p)
        for (int i = 5; i <= 8; ++i) holes.push_back(p * 8 + i);
    holes.push_back(29);
    EXPECT_EQ(selection(), holes);
    EXPECT_EQ(prompt(), "Zaznaczono 13 × okrąg Ø10");
    // The note lasts while the selection does.
    select({1});
    EXPECT_NE(prompt(), "Zaznaczono 13 × okrąg Ø10");
}

TEST_F(PartsFlowTest, TheContextMenuFollowsTheSelection) {
    three_plates();
    const std::vector<int> lines =
        add({make<Line>(Pt{1000, 500}, Pt{1010, 500}), make<Line>(Pt{1000, 502.5}, Pt{1010, 502.5})});
    struct Case {
        const char* name;
        std::vector<int> sel;
        QStringList want;
    };
    const QStringList edits = {"Przesuń",
                               "Kopiuj",
                               "Obróć",
                               "Lustro",
                               "Usuń",
                               "—",
                               "Wytnij",
                               "Kopiuj do schowka",
                               "Kopiuj z punktem bazowym",
                               "—",
                               "Właściwości"};
    w->detect_parts();
    const Case cases[] = {
        {"nothing", {}, {"Dopasuj widok", "Zaznacz wszystko", "—", "Wykryj detale", "Rozłóż detale z wymiarami"}},
        {"a part", range(1, 8),
         QStringList{"Poz. 1  ·  Blacha 200×120  ·  3 szt.(off)", "—", "Eksport zaznaczenia do DXF…*",
                     "Wymiaruj automatycznie", "Utwórz detal z zaznaczenia", "Zaznacz identyczne", "—",
                     "Połącz w polilinię", "Scal kontury", "Usuń duplikaty"} +
             edits},
        {"two lines", lines,
         QStringList{"Zaznaczono: 2  ·  10 × 2,5(off)", "—", "Eksport zaznaczenia do DXF…*", "Wymiaruj automatycznie",
                     "Utwórz detal z zaznaczenia", "Zaznacz identyczne", "—", "Połącz w polilinię", "Scal kontury",
                     "Usuń duplikaty"} +
             edits},
    };
    for (const Case& c : cases) {
        select(c.sel);
        std::unique_ptr<QMenu> m = w->build_context_menu();
        EXPECT_EQ(entries(*m), c.want) << c.name << ": " << entries(*m).join(" | ").toStdString();
    }
    // A last command: its repeat, bold.
    w->canvas().cmd.last_cmd = "l";
    select({});
    EXPECT_EQ(entries(*w->build_context_menu()).mid(0, 2), (QStringList{"Powtórz: L*", "—"}));
}

TEST_F(PartsFlowTest, TheContextMenuOfTheExamplePlate) {
    open_plate();
    // Dimensions only: tolerances, no identical search (disabled, enabled
    // again after the menu).
    select({8, 10});
    std::unique_ptr<QMenu> m = w->build_context_menu();
    QStringList e = entries(*m);
    EXPECT_TRUE(e.contains("Zaznacz identyczne(off)")) << e.join(" | ").toStdString();
    EXPECT_TRUE(e.contains("Tolerancja wymiaru"));
    EXPECT_TRUE(e.contains("Rozbij"));
    w->acts().a_same->setEnabled(true);
    // One text: its editor with the text icon; no tolerance.
    select({12});
    e = entries(*w->build_context_menu());
    EXPECT_TRUE(e.contains("Edytuj tekst…"));
    EXPECT_FALSE(e.contains("Tolerancja wymiaru"));
    EXPECT_FALSE(e.contains("Połącz w polilinię"));
    const std::unique_ptr<QMenu> text_menu = w->build_context_menu();
    for (QAction* a : text_menu->actions())
        if (a->text() == "Edytuj tekst…") {
            EXPECT_EQ(icons::name_of(a->icon()), "text");
        }
    // The outline polyline explodes; the Ø10 circle does not.
    select({1});
    EXPECT_TRUE(entries(*w->build_context_menu()).contains("Rozbij"));
    select({2});
    EXPECT_FALSE(entries(*w->build_context_menu()).contains("Rozbij"));
    // The header of a part that is the whole plate.
    w->detect_parts();
    select(range(1, 7));
    EXPECT_EQ(entries(*w->build_context_menu()).first(), "Poz. 1  ·  Blacha 200×120  ·  1 szt.(off)");
    EXPECT_TRUE(entries(*w->build_context_menu()).contains("Zaznacz identyczne"));  // a circle has a shape key
}

TEST_F(PartsFlowTest, TolerancePresetsReachTheDimensionAsOneStepEach) {
    open_plate();
    select({10});
    std::unique_ptr<QMenu> m = w->build_context_menu();
    QMenu* tol = submenu(*m, "Tolerancja wymiaru");
    ASSERT_NE(tol, nullptr);
    QStringList want;
    for (const TolPreset& p : TOL_PRESETS) want << (p.label.empty() ? QString("—") : qs(p.label));
    want << "—" << qs(TOL_OTHER);
    QStringList got;
    for (QAction* a : tol->actions()) got << (a->isSeparator() ? QString("—") : a->text());
    EXPECT_EQ(got, want);
    EXPECT_EQ(tol->actions().back()->toolTip(), qs(TOL_OTHER_TIP));
    EXPECT_EQ(icons::name_of(tol->actions().back()->icon()), "props");

    const auto& dim = static_cast<const Dimension&>(*w->doc().entities.get(10));
    struct Case {
        const char* label;
        TolKind kind;
        double up, low;
    };
    const Case cases[] = {
        {"0 / -0,1", TolKind::Dev, 0.0, -0.1},
        {"±0,2", TolKind::Sym, 0.2, 0.0},
        {"+0,2 / -0,1", TolKind::Dev, 0.2, -0.1},
        {"Wymiary graniczne (±0,1)", TolKind::Limits, 0.1, -0.1},
        {"Brak tolerancji", TolKind::None, 0.1, -0.1},  // the deviations stay
        {"Wymiar teoretyczny — w ramce", TolKind::Basic, 0.1, -0.1},
    };
    int steps = undo().count();
    for (const Case& c : cases) {
        std::unique_ptr<QMenu> menu = w->build_context_menu();
        QMenu* sub = submenu(*menu, "Tolerancja wymiaru");
        for (QAction* a : sub->actions())
            if (a->text() == c.label) a->trigger();
        EXPECT_EQ(dim.tol, c.kind) << c.label;
        EXPECT_DOUBLE_EQ(dim.tol_up, c.up) << c.label;
        EXPECT_DOUBLE_EQ(dim.tol_low, c.low) << c.label;
        EXPECT_EQ(undo().count(), ++steps) << c.label;
        EXPECT_EQ(undo().text(undo().count() - 1), "Tolerancja wymiaru");
        EXPECT_FALSE(status_text().isEmpty());
    }
}

TEST_F(PartsFlowTest, TheActionTableMakesEveryRowOnce) {
    std::set<std::string> names;
    for (const ActionRow& r : action_rows()) {
        QAction* a = w->acts().by_name(r.name);
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_TRUE(names.insert(std::string(r.name)).second) << r.name;
        EXPECT_EQ(a->objectName(), qs(r.name));
        EXPECT_EQ(a->text().section('\t', 0, 0), qs(r.label));
        EXPECT_EQ(a->isCheckable(), r.checkable()) << r.name;
        EXPECT_TRUE(w->actions().contains(a)) << r.name;  // the shortcut works without a menu
        // The canvas commands that are no tools all have their starters.
        if (!r.cmd.empty() && r.make == Make::Act) {
            EXPECT_TRUE(canvas::registry().runs(r.command())) << r.name;
        }
    }
    EXPECT_EQ(names.size(), 104u);
    const WindowActions& a = w->acts();
    EXPECT_EQ(a.a_exp_sel->shortcut(), QKeySequence("Ctrl+E"));
    EXPECT_EQ(a.a_detect->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(a.a_layout->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(a.a_fit->shortcut(), QKeySequence("Ctrl+0"));
    EXPECT_EQ(a.a_all->shortcut(), QKeySequence("Ctrl+A"));
    EXPECT_EQ(a.a_fit->text(), "Dopasuj widok\tZ");
    EXPECT_EQ(a.a_del->text(), "Usuń\tE / Del");
    EXPECT_EQ(icons::name_of(a.a_same->icon()), "parts");
    EXPECT_EQ(not_yet_text("Przesuń"), "Przesuń — tego polecenia jeszcze nie ma w programie (pojawi się później).");

    // A refused tool keeps no check; a running one shows checked.
    open_plate();
    select({});
    a.a_move->trigger();
    EXPECT_FALSE(a.a_move->isChecked());
    select({2});
    a.a_move->trigger();
    EXPECT_TRUE(a.a_move->isChecked());
    a.f_rot->trigger();
    EXPECT_FALSE(a.a_move->isChecked());
    EXPECT_TRUE(a.f_rot->isChecked());
    w->run("select");
    turn();
    EXPECT_FALSE(a.f_rot->isChecked());
}

}  // namespace vm::test
