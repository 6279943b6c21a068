// The properties page in a real window, driven with keys and clicks: its
// heading for none, one and several objects; typed fields with their refusals
// and one undo step each; the layer, colour and linetype rows with
// "*różne*" and their macros (one Ctrl+Z takes a whole macro back); the facts
// of each kind; the tolerance rows with their status-bar messages; the
// measurement section with its copy labels, mass and remembered material and
// thickness; and the page following the tab and the undo stack.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QUndoCommand>
#include <QWheelEvent>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/model/dimension.h"
#include "core/model/finite_entity.h"
#include "core/model/hatch.h"
#include "engine/qt/undo_adapter.h"
#include "gui/mainwindow/actions.h"
#include "gui/panels/props/measure_section.h"
#include "gui/panels/props/props_fields.h"
#include "gui/panels/props/props_panel.h"
#include "gui/widgets/app_settings.h"
#include "support/ui_input.h"
#include "support/window_fixture.h"

namespace vm {
namespace {

using test::enter;
using test::pick;

const QString NBSP(QChar(0x00A0));

// A label's rich text as the user reads it, line breaks as "\n".
QString plain(const QLabel& l) {
    return QTextDocumentFragment::fromHtml(l.text()).toPlainText().replace(QChar(0x2028), '\n');
}

QStringList items(const QComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
    return out;
}

EntityPtr line(double x1, double y1, double x2, double y2) { return make<Line>(Pt{x1, y1}, Pt{x2, y2}); }

// A 100 × 100 square of lines from (0, 0) and a Ø10 circle in its middle.
std::vector<EntityPtr> square_with_hole() {
    return {line(0, 0, 100, 0), line(100, 0, 100, 100), line(100, 100, 0, 100), line(0, 100, 0, 0),
            make<Circle>(Pt{50, 50}, 5.0)};
}

class PropsPage : public test::WindowTest {
protected:
    panels::PropertiesPanel& page() const { return w->props_panel(); }
    QLineEdit* field(const QString& caption) const { return qobject_cast<QLineEdit*>(page().row(caption)); }
    QComboBox* combo(const QString& caption) const { return qobject_cast<QComboBox*>(page().row(caption)); }
    const props::MeasureSection& measure() const { return page().measure(); }
    QString value(const QString& caption) const {
        const props::CopyLabel* l = measure().value_label(caption);
        return l ? l->text() : QString("(brak)");
    }
    template <class T>
    T& ent(int id) const {
        return static_cast<T&>(*w->doc().entities.get(id));
    }
};

TEST_F(PropsPage, StandsInTheWindowAndNamesTheDrawingWithNothingSelected) {
    open();
    ASSERT_TRUE(page().isVisible());
    EXPECT_EQ(page().window(), w.get());
    EXPECT_EQ(plain(page().heading()), "Brak zaznaczenia\nObiektów w rysunku: 0");
    EXPECT_FALSE(page().hint().isVisible());
    EXPECT_TRUE(page().row_captions().isEmpty());
    const auto ids = add({line(0, 0, 1, 0), line(0, 0, 0, 1)});
    select({ids[0]});
    EXPECT_TRUE(page().hint().isVisible());
    EXPECT_EQ(page().hint().text(), QString::fromUtf8(panels::PropertiesPanel::HINT.data()));
    select({});
    EXPECT_EQ(plain(page().heading()), "Brak zaznaczenia\nObiektów w rysunku: 2");
    EXPECT_FALSE(page().hint().isVisible());
}

// Select all (Ctrl+A) shows the selection first: when the drawing is
// repainted with it, the page has not measured it yet; the page follows in
// the same turn of the event loop.
TEST_F(PropsPage, SelectAllIsPaintedBeforeThePageMeasuresIt) {
    open();
    std::vector<EntityPtr> ents;
    for (int i = 0; i < 3000; ++i) ents.push_back(line(i % 60, i / 60, i % 60 + 0.5, i / 60 + 0.5));
    add(ents);
    select({});  // the page names the drawing's 3000 objects
    turn();
    struct FirstPaint : QObject {
        const QLabel* heading = nullptr;
        std::optional<QString> seen;  // the heading when the canvas was first painted
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && !seen) seen = plain(*heading);
            return false;
        }
    } watch;
    watch.heading = &page().heading();
    w->canvas().installEventFilter(&watch);
    w->acts().a_all->trigger();
    turn();
    w->canvas().removeEventFilter(&watch);
    ASSERT_TRUE(watch.seen.has_value());
    EXPECT_EQ(*watch.seen, "Brak zaznaczenia\nObiektów w rysunku: 3000");
    EXPECT_EQ(plain(page().heading()), "Zaznaczono: 3000\nLinia ×3000");
}

TEST_F(PropsPage, HeadingCountsTypesMostFrequentFirstTiesInOrderOfAppearance) {
    open();
    const auto ids = add({make<Circle>(Pt{0, 0}, 1.0), line(0, 0, 1, 0), make<Circle>(Pt{5, 0}, 1.0), line(0, 1, 1, 1),
                          line(0, 2, 1, 2), make<PointEnt>(Pt{9, 9})});
    select(ids);
    EXPECT_EQ(plain(page().heading()), "Zaznaczono: 6\nLinia ×3 · Okrąg ×2 · Punkt ×1");
    std::vector<const Entity*> tie;
    for (int id : {ids[5], ids[0]}) tie.push_back(w->doc().entities.get(id));
    EXPECT_EQ(props::type_counts(tie), "Punkt ×1 · Okrąg ×1");
    select({ids[0]});
    EXPECT_EQ(plain(page().heading()), "Okrąg");
}

TEST_F(PropsPage, ALineTakesItsLengthAsOneStepAndRefusesWhatIsNoLength) {
    open();
    const auto ids = add({line(0, 0, 10, 0)});
    select(ids);
    EXPECT_EQ(page().row_captions(), (QStringList{"Warstwa", "Kolor", "Typ linii", "Początek X", "Początek Y",
                                                  "Koniec X", "Koniec Y", "Długość", "Kąt [°]", "Gabaryt"}));
    QLineEdit* len = field("Długość");
    ASSERT_TRUE(len);
    EXPECT_EQ(len->text(), "10");
    EXPECT_EQ(len->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    for (const QString bad : {"0", "abc", "-4", "10,00000000001"}) {
        enter(len, bad);
        EXPECT_EQ(len->text(), "10") << bad.toStdString();
    }
    EXPECT_EQ(undo().count(), 0);
    enter(len, "12,5");
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().undoText(), "Długość");
    EXPECT_DOUBLE_EQ(ent<Line>(ids[0]).p2.x, 12.5);
    test::WindowTest::turn();  // the page follows the undo stack
    EXPECT_EQ(field("Długość")->text(), "12,5");
    EXPECT_EQ(qobject_cast<QLabel*>(page().row("Gabaryt"))->text(), "<b>12,5 × 0</b>");
    w->undo_group().undo();
    turn();
    EXPECT_EQ(field("Długość")->text(), "10");
    // A length whose end lies past the largest number is refused.
    const auto far = add({line(1e308, 0, 1.5e308, 0)});
    select(far);
    enter(field("Długość"), "1,7e308");
    EXPECT_EQ(field("Długość")->text(), QString::fromStdString(props::fmt_number(0.5e308)));
    EXPECT_EQ(undo().index(), 0);
}

// A value beyond the drawing's range is refused as everywhere else, and
// said: the prompt line names the range. The field shows the value back,
// selected while it keeps the focus, so the next value typed replaces it
// (never "40" followed by it).
TEST_F(PropsPage, AValueBeyondTheRangeIsSaidAndTheNextValueTypedReplacesIt) {
    open();
    const auto ids = add({make<Circle>(Pt{50, 50}, 20.0)});
    select(ids);
    const QString beyond = QString::fromUtf8(BEYOND_RANGE.data());
    struct Refusal {
        QString caption, typed, shown;
    };
    for (const Refusal& r : {Refusal{"Średnica", "3000000000", "40"}, Refusal{"Środek X", "2000000000", "50"},
                             Refusal{"Promień", "1e999", "20"}}) {
        SCOPED_TRACE(r.caption.toStdString());
        w->show_prompt("…");
        QLineEdit* f = field(r.caption);
        ASSERT_TRUE(f);
        enter(f, r.typed);
        EXPECT_EQ(w->prompt_line().text(), beyond);
        EXPECT_EQ(f->text(), r.shown);
        EXPECT_EQ(QApplication::focusWidget(), f);
        EXPECT_EQ(f->selectedText(), r.shown);
    }
    EXPECT_EQ(undo().count(), 0);
    // A refusal without a word (no number) keeps the prompt as it was.
    w->show_prompt("…");
    enter(field("Średnica"), "abc");
    EXPECT_EQ(w->prompt_line().text(), "…");
    QLineEdit* d = field("Średnica");
    EXPECT_EQ(d->selectedText(), "40");
    test::type(d, "30");
    test::key(d, Qt::Key_Return);
    ASSERT_EQ(undo().count(), 1);
    EXPECT_DOUBLE_EQ(ent<Circle>(ids[0]).radius, 15);
}

TEST_F(PropsPage, TenLinesThreeRedBecomeRedInOneMacroOfSeven) {
    open();
    std::vector<EntityPtr> ents;
    for (int i = 0; i < 10; ++i) {
        ents.push_back(line(0, i, 10, i));
        if (i % 3 == 0 && i > 0) ents.back()->color = 1;
    }
    const auto ids = add(ents);
    select(ids);
    QComboBox* color = combo("Kolor");
    ASSERT_TRUE(color);
    EXPECT_EQ(color->currentText(), "*różne*");
    // "*różne*" again changes nothing.
    ASSERT_TRUE(pick(color, "*różne*"));
    EXPECT_EQ(undo().count(), 0);
    ASSERT_TRUE(pick(color, "Czerwony  (1)"));
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().undoText(), "Kolor → Czerwony");
    EXPECT_EQ(qt_undo::commands_in(*undo().command(0)), 7u);
    for (int id : ids) EXPECT_EQ(w->doc().entities.get(id)->color, colors::Color(1));
    turn();
    EXPECT_EQ(combo("Kolor")->currentText(), "Czerwony  (1)");
    // One undo takes the whole macro back.
    w->undo_group().undo();
    int red = 0;
    for (int id : ids) red += w->doc().entities.get(id)->color == colors::Color(1);
    EXPECT_EQ(red, 3);
    turn();
    EXPECT_EQ(combo("Kolor")->currentText(), "*różne*");
    // All on layer 0: the tool tip names the layer's colour.
    EXPECT_EQ(combo("Kolor")->toolTip(), "Kolor zaznaczonych obiektów. DuWarstwy = kolor warstwy „0”: Biały / czarny.");
}

TEST_F(PropsPage, LayersSortedMixedShownAndAPickMovesTheOthersInOneStep) {
    open();
    w->doc().ensure_layer("B");
    w->doc().ensure_layer("a");
    w->doc().ensure_layer("A");
    auto on = [](EntityPtr e, const char* layer) {
        e->layer = layer;
        return e;
    };
    const auto ids = add({on(line(0, 0, 1, 0), "A"), on(line(0, 1, 1, 1), "0"), on(line(0, 2, 1, 2), "B")});
    select({ids[0], ids[1]});
    QComboBox* layer = combo("Warstwa");
    ASSERT_TRUE(layer);
    EXPECT_EQ(items(*layer), (QStringList{"*różne*", "0", "A", "B", "a"}));
    EXPECT_EQ(layer->currentText(), "*różne*");
    EXPECT_TRUE(combo("Kolor")->toolTip().startsWith("Kolor linii"));  // no common layer, no layer colour
    ASSERT_TRUE(pick(layer, "*różne*"));
    EXPECT_EQ(undo().count(), 0);
    ASSERT_TRUE(pick(layer, "B"));
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().undoText(), "Warstwa → B");
    EXPECT_EQ(qt_undo::commands_in(*undo().command(0)), 2u);
    EXPECT_EQ(ent<Line>(ids[0]).layer, "B");
    EXPECT_EQ(ent<Line>(ids[1]).layer, "B");
    turn();
    EXPECT_EQ(combo("Warstwa")->currentText(), "B");
    // Picking the layer they all lie on makes no step.
    ASSERT_TRUE(pick(combo("Warstwa"), "B"));
    EXPECT_EQ(undo().count(), 1);
}

TEST_F(PropsPage, LinetypeRowOnlyForLineGeometryAndByLayerClearsAByLayerName) {
    open();
    auto t = make<Text>();
    t->text = "A";
    auto lt = make<LaserText>();
    lt->text = "B";
    auto own = line(0, 0, 10, 0);
    own->linetype = "BYLAYER";
    auto dashed = line(0, 5, 10, 5);
    dashed->linetype = "DASHED";  // a file's name that means HIDDEN
    const auto ids = add({t, make<PointEnt>(Pt{1, 1}), lt, own, dashed});
    select({ids[0], ids[1]});
    EXPECT_FALSE(page().row("Typ linii"));
    select({ids[2]});
    EXPECT_TRUE(page().row("Typ linii"));
    // Texts and points take no part: the lines alone are compared.
    select({ids[0], ids[3], ids[4]});
    QComboBox* ltc = combo("Typ linii");
    ASSERT_TRUE(ltc);
    EXPECT_EQ(ltc->currentText(), "*różne*");
    EXPECT_EQ(ltc->toolTip(), "Typ linii zaznaczonych obiektów. DuWarstwy = typ linii warstwy „0”: Ciągła.");
    // Hidden keeps the foreign name that already means hidden.
    ASSERT_TRUE(pick(ltc, "Ukryta (przerywana)"));
    EXPECT_EQ(undo().undoText(), "Typ linii → Ukryta (przerywana)");
    EXPECT_EQ(qt_undo::commands_in(*undo().command(0)), 1u);
    EXPECT_EQ(ent<Line>(ids[4]).linetype, std::optional<std::string>("DASHED"));
    EXPECT_EQ(ent<Line>(ids[3]).linetype, std::optional<std::string>("HIDDEN"));
    w->undo_group().undo();
    turn();
    // By layer on the line whose own name already says by layer still clears it.
    select({ids[3]});
    EXPECT_EQ(combo("Typ linii")->currentText(), "DuWarstwy");
    ASSERT_TRUE(pick(combo("Typ linii"), "DuWarstwy"));
    EXPECT_EQ(undo().undoText(), "Typ linii → DuWarstwy");
    EXPECT_FALSE(ent<Line>(ids[3]).linetype.has_value());
}

TEST_F(PropsPage, CombosIgnoreTheWheel) {
    open();
    w->doc().ensure_layer("B");
    const auto ids = add({line(0, 0, 1, 0)});
    select(ids);
    for (const QString caption : {"Warstwa", "Kolor", "Typ linii"}) {
        QComboBox* c = combo(caption);
        ASSERT_TRUE(c);
        const int before = c->currentIndex();
        const QPointF at(c->width() / 2.0, c->height() / 2.0);
        QWheelEvent e(at, c->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(c, &e);
        EXPECT_EQ(c->currentIndex(), before) << caption.toStdString();
    }
    EXPECT_EQ(undo().count(), 0);
}

TEST_F(PropsPage, FactsPerKind) {
    auto leader = make<Dimension>(DimKind::Leader);
    leader->text = "Pierwsza\nDruga";
    auto lt = make<LaserText>();
    lt->text = "A";
    lt->italic = true;
    auto t = make<Text>();
    t->text = "x";
    t->bold = true;
    auto partial = make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5, 0.0, 1.0);
    auto closed = make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, true);
    auto dim = make<Dimension>(DimKind::Linear);
    dim->p2 = {30, 0};
    dim->tol = TolKind::Sym;
    using F = std::vector<std::pair<std::string, std::string>>;
    auto facts = [](const Entity& e) {
        F out;
        for (const props::Fact& f : props::facts_of(e)) out.emplace_back(f.caption, f.value);
        return out;
    };
    EXPECT_EQ(facts(*closed), (F{{"Wierzchołki", "3"}, {"Zamknięta", "tak"}}));
    EXPECT_EQ(facts(*dim), (F{{"Rodzaj", "Wymiar liniowy"}, {"Przypięty", "nie"}}));
    EXPECT_EQ(facts(*leader), (F{{"Rodzaj", "Odnośnik"},
                                 {"Tekst", "Pierwsza\nDruga"},
                                 {"Zakończenie", "strzałka"},
                                 {"Przypięty", "nie"},
                                 {"", "Dwuklik — tekst i zakończenie · uchwyty — grot i półka"}}));
    EXPECT_EQ(facts(*t), (F{{"Czcionka", "domyślna pogr."}, {"", "Dwuklik — pełna edycja"}}));
    const F laser = facts(*lt);
    ASSERT_GE(laser.size(), 3u);
    EXPECT_EQ(laser[0].first, "Rodzaj");
    EXPECT_EQ(laser[laser.size() - 2], (std::pair<std::string, std::string>{"Czcionka", "Arial pogr. kurs."}));
    EXPECT_EQ(laser.back().second, "Dwuklik — pełna edycja · RB — rozbij na polilinie");
    EXPECT_EQ(facts(*partial).size(), 1u);
    EXPECT_EQ(facts(*partial)[0].first, "Łuk elipsy");
    EXPECT_TRUE(facts(*make<Arc>()).empty());  // its angle and length are measurements
    for (const EntityPtr& none :
         std::vector<EntityPtr>{line(0, 0, 1, 0), make<PointEnt>(), make<Circle>(), make<Ellipse>(), make<Hatch>()})
        EXPECT_TRUE(facts(*none).empty()) << none->type();

    // On the page: the multi-line leader has its lines in the facts and no field.
    open();
    const auto ids = add({leader});
    select(ids);
    EXPECT_FALSE(page().row("Tekst"));
    EXPECT_TRUE(page().facts().isVisible());
    EXPECT_TRUE(plain(page().facts()).contains("Pierwsza\nDruga"));
    EXPECT_TRUE(page().facts().text().contains("color: #8A8680;"));
}

TEST_F(PropsPage, AHatchTakesAPolishWordForTheFillAndRefusesAnUnknownPattern) {
    open();
    const auto ids = add({make<Hatch>(Paths{{{0, 0}, {10, 0}, {10, 10}}})});
    select(ids);
    enter(field("Wzór"), "KROPECZKI");
    EXPECT_EQ(field("Wzór")->text(), "ANSI31");
    EXPECT_EQ(undo().count(), 0);
    enter(field("Wzór"), "pełne");
    EXPECT_EQ(undo().undoText(), "Wzór");
    EXPECT_EQ(ent<Hatch>(ids[0]).pattern, "SOLID");
}

TEST_F(PropsPage, ADimensionValueGoesToTheDimensionInput) {
    open();
    auto d = make<Dimension>(DimKind::Linear);
    d->p2 = {50, 0};
    d->loc = {25, 10};
    const auto ids = add({d});
    select(ids);
    EXPECT_EQ(page().row_captions(), (QStringList{"Warstwa", "Kolor", "Wartość", "Tekst", "Tolerancja", "Gabaryt"}));
    EXPECT_EQ(field("Wartość")->text(), "50");
    enter(field("Wartość"), "60");
    ASSERT_EQ(undo().count(), 1);
    EXPECT_FALSE(status().currentMessage().isEmpty());
    // Nothing bound drives no geometry: the text says 60 instead.
    EXPECT_EQ(ent<Dimension>(ids[0]).text, "60");
}

TEST_F(PropsPage, ToleranceKindsForSeveralAndValuesForOne) {
    open();
    auto sym = make<Dimension>(DimKind::Linear);
    sym->p2 = {50, 0};
    sym->tol = TolKind::Sym;
    sym->tol_up = 0.1;
    auto plain_dim = make<Dimension>(DimKind::Linear);
    plain_dim->p2 = {20, 0};
    const auto ids = add({sym, plain_dim});
    select(ids);
    QComboBox* kinds = combo("Tolerancja");
    ASSERT_TRUE(kinds);
    EXPECT_EQ(items(*kinds),
              (QStringList{"*różne*", "Brak", "Symetryczna (±)", "Odchyłki (górna i dolna)", "Wymiary graniczne",
                           "Wymiar pomocniczy (w nawiasie)", "Wymiar teoretyczny (w ramce)"}));
    EXPECT_EQ(kinds->currentText(), "*różne*");
    EXPECT_FALSE(page().row("Wartość ±"));
    EXPECT_FALSE(page().row("Górna odchyłka"));
    ASSERT_TRUE(pick(kinds, "*różne*"));
    EXPECT_EQ(undo().count(), 0);
    ASSERT_TRUE(pick(kinds, "Odchyłki (górna i dolna)"));
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().undoText(), "Tolerancja wymiaru");
    EXPECT_EQ(ent<Dimension>(ids[0]).tol, TolKind::Dev);
    EXPECT_EQ(ent<Dimension>(ids[1]).tol, TolKind::Dev);
    EXPECT_TRUE(status().currentMessage().startsWith("Tolerancja: ")) << status().currentMessage().toStdString();

    // One dimension of deviations: both rows, signed.
    select({ids[1]});
    QLineEdit* upper = field("Górna odchyłka");
    QLineEdit* lower = field("Dolna odchyłka");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->text(), "+0,1");
    EXPECT_EQ(lower->text(), "-0,1");
    EXPECT_TRUE(upper->toolTip().startsWith("Odchyłka ze znakiem"));
    enter(lower, "abc");
    EXPECT_EQ(lower->text(), "-0,1");
    EXPECT_EQ(status().currentMessage(), "To nie jest liczba — wpisz np. 0,1 albo -0,05.");
    EXPECT_EQ(undo().count(), 1);
    // A lower deviation above the upper one swaps them, in one step.
    enter(lower, "+0,3");
    ASSERT_EQ(undo().count(), 2);
    EXPECT_DOUBLE_EQ(ent<Dimension>(ids[1]).tol_up, 0.3);
    EXPECT_DOUBLE_EQ(ent<Dimension>(ids[1]).tol_low, 0.1);
    turn();
    EXPECT_EQ(field("Górna odchyłka")->text(), "+0,3");

    // One symmetric dimension: the ± value alone.
    w->undo_group().undo();
    w->undo_group().undo();
    turn();
    select({ids[0]});
    ASSERT_TRUE(field("Wartość ±"));
    EXPECT_EQ(field("Wartość ±")->text(), "0,1");
    EXPECT_FALSE(page().row("Dolna odchyłka"));
    // A leader among them: no tolerance rows at all.
    auto leader = make<Dimension>(DimKind::Leader);
    leader->text = "x";
    const auto more = add({leader});
    select({ids[0], more[0]});
    EXPECT_FALSE(page().row("Tolerancja"));
}

TEST_F(PropsPage, MeasurementsOfASquareWithAHoleCopyAndWeigh) {
    open();
    const auto ids = add(square_with_hole());
    select(ids);
    EXPECT_EQ(value("Pole netto"), "9" + NBSP + "921,46 mm² (0,0099 m²)");
    EXPECT_EQ(value("Otwory"), "1 × Ø10");
    EXPECT_EQ(value("Kontury"), "2 zamkniętych");
    EXPECT_EQ(value("Przebicia"), "2");
    EXPECT_EQ(value("Środek gabar."), "50,00; 50,00");
    test::click(measure().value_label("Pole netto"));
    EXPECT_EQ(QApplication::clipboard()->text(), "9921,46");
    ASSERT_TRUE(measure().material());
    EXPECT_EQ(measure().material()->currentText(), "Stal czarna (7,85 g/cm³)");
    EXPECT_EQ(measure().thickness()->text(), "2");
    EXPECT_EQ(measure().mass_label()->text(), "0,156 kg");
    test::click(measure().mass_label());
    EXPECT_EQ(QApplication::clipboard()->text(), "0,156");

    ASSERT_TRUE(pick(measure().material(), "Aluminium (2,7 g/cm³)"));
    EXPECT_EQ(measure().mass_label()->text(), "0,054 kg");
    EXPECT_EQ(widgets::open_settings()->value("props_material").toString(), "Aluminium");
    // A bad thickness goes back to the stored one; a good one is kept.
    enter(measure().thickness(), "0");
    EXPECT_EQ(measure().thickness()->text(), "2");
    enter(measure().thickness(), "abc");
    EXPECT_EQ(measure().thickness()->text(), "2");
    enter(measure().thickness(), "2,5");
    EXPECT_EQ(measure().thickness()->text(), "2,5");
    // The field keeps the focus with the thickness selected: the next one
    // typed replaces it.
    EXPECT_EQ(measure().thickness()->selectedText(), "2,5");
    test::type(measure().thickness(), "1,5");
    test::key(measure().thickness(), Qt::Key_Return);
    EXPECT_EQ(measure().thickness()->text(), "1,5");
    EXPECT_EQ(measure().mass_label()->text(), "0,040 kg");

    // "Kopiuj pomiary": the heading, the box, the rows, the mass line last.
    test::click(measure().copy_button());
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Zaznaczono: 5 — Linia ×4 · Okrąg ×1");
    EXPECT_EQ(lines[1], "Gabaryt: 100 × 100");
    EXPECT_TRUE(lines.contains("Pole netto: 9 921,46 mm² (0,0099 m²)"));
    EXPECT_EQ(lines.back(), "Materiał: Aluminium (2,7 g/cm³) · grubość 1,5 mm · masa 0,040 kg");
    EXPECT_FALSE(QApplication::clipboard()->text().contains(NBSP));

    // The next start still weighs aluminium of 1,5 mm.
    w.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open();
    select(add(square_with_hole()));
    EXPECT_EQ(measure().material()->currentText(), "Aluminium (2,7 g/cm³)");
    EXPECT_EQ(measure().thickness()->text(), "1,5");
}

TEST_F(PropsPage, MeasurementsOfOneObjectOfNoneAndOfTooMany) {
    open();
    // A point alone: no section.
    const auto p = add({make<PointEnt>(Pt{1, 1})});
    select(p);
    EXPECT_FALSE(measure().copy_button());
    // One closed polyline: its own rows and the mass, no contour summary.
    const auto poly = add({make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true)});
    select(poly);
    EXPECT_EQ(value("Pole"), "100,00 mm²");
    EXPECT_EQ(value("Kontury"), "(brak)");
    EXPECT_TRUE(measure().mass_label());
    // Open chains are counted and copied as shown.
    const auto open_ids = add({line(200, 0, 210, 0), line(210, 0, 210, 10)});
    std::vector<int> both = poly;
    both.insert(both.end(), open_ids.begin(), open_ids.end());
    select(both);
    EXPECT_EQ(value("Kontury"), "1 zamkniętych · otwartych: 1");
    EXPECT_EQ(measure().value_label("Kontury")->copy_text(), "1 zamkniętych · otwartych: 1");
    ASSERT_FALSE(measure().copy_text().isEmpty());
    EXPECT_TRUE(measure().copy_text().contains("Uwaga: otwarte końce: 2"));
    // More cut entities than the analysis takes.
    std::vector<EntityPtr> many;
    for (int i = 0; i < 1501; ++i) many.push_back(line(i, 0, i + 0.5, 0));
    select(add(many));
    EXPECT_EQ(value("Kontury"), "analiza pominięta — zbyt wiele obiektów (1501 > 1500)");
    EXPECT_EQ(value("Pole netto"), "(brak)");
    EXPECT_FALSE(measure().mass_label());
}

// A refresh that finds no memory for the selection (a reader handed in that
// throws as reading millions of objects does) shows the count alone and says
// why; the selection stays, and one the page can read is shown whole. The
// page's own reader keeps the order of the ids and skips those not in the
// drawing.
TEST_F(PropsPage, ASelectionThatFindsNoMemoryShowsItsCountAndStays) {
    open();
    const auto ids = add({line(0, 0, 10, 0), line(0, 0, 0, 10)});
    const std::vector<EntityPtr> read = panels::read_selection(w->doc(), {ids[1], 999, ids[0]});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->id, ids[1]);
    EXPECT_EQ(read[1]->id, ids[0]);

    page().reader = [](Document& doc, const std::vector<int>& wanted) {
        if (wanted.size() >= 2) throw std::bad_alloc();
        return panels::read_selection(doc, wanted);
    };
    select(ids);
    EXPECT_EQ(plain(page().heading()), "Zaznaczono: 2");
    EXPECT_TRUE(page().row_captions().isEmpty());
    EXPECT_EQ(w->prompt_line().text().toStdString(), panels::PropertiesPanel::NO_MEMORY);
    EXPECT_EQ(w->canvas().selected.size(), 2u);
    select({ids[0]});
    EXPECT_EQ(plain(page().heading()), "Linia");
    EXPECT_TRUE(field("Długość"));
}

TEST_F(PropsPage, CopyValueDropsUnitsAndThousandsSpaces) {
    EXPECT_EQ(props::copy_value("12" + NBSP.toStdString() + "345,67 mm²"), "12345,67");
    EXPECT_EQ(props::copy_value(" 0,785 kg "), "0,785");
    EXPECT_EQ(props::copy_value("-4,5mm"), "-4,5");
    EXPECT_EQ(props::copy_value("90°"), "90");
    EXPECT_EQ(props::copy_value("0,0099 m²"), "0,0099");
    EXPECT_EQ(props::copy_value("3 zamkniętych"), "3 zamkniętych");
    EXPECT_EQ(props::copy_value("1" + NBSP.toStdString() + "000,00; 5,00"), "1 000,00; 5,00");
    EXPECT_EQ(props::copy_value("12 mm mm"), "12 mm mm");
}

TEST_F(PropsPage, ThePageFollowsTheActiveTab) {
    open();
    const auto ids = add({line(0, 0, 10, 0), line(0, 5, 10, 5)});
    select(ids);
    EXPECT_EQ(plain(page().heading()), "Zaznaczono: 2\nLinia ×2");
    DocTab* first = w->tab();
    w->new_file();
    EXPECT_EQ(page().doc, &w->doc());
    EXPECT_EQ(plain(page().heading()), "Brak zaznaczenia\nObiektów w rysunku: 0");
    w->next_tab(1);
    EXPECT_EQ(w->tab(), first);
    EXPECT_EQ(plain(page().heading()), "Zaznaczono: 2\nLinia ×2");
}

TEST_F(PropsPage, ABurstOfChangesRefreshesOnceOnTheNextTurn) {
    open();
    const auto ids = add({line(0, 0, 10, 0), make<Circle>(Pt{0, 0}, 2.0)});
    w->canvas().set_selection({ids[0]});
    w->canvas().set_selection({ids[1]});
    // Nothing yet: the refresh waits for the next turn of the event loop.
    EXPECT_EQ(plain(page().heading()), "Brak zaznaczenia\nObiektów w rysunku: 0");
    QLabel* heading = &page().heading();
    turn();
    EXPECT_EQ(heading, &page().heading());
    EXPECT_EQ(plain(page().heading()), "Okrąg");
}

}  // namespace
}  // namespace vm
