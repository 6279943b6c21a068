// The selection bar in a real window, driven with keys and clicks: its values
// per reference code, the linked preview under the lock, each key's edit as
// one undo step with its prompt, every refusal (nothing pushed), the hole
// selection, Esc, the settings it keeps, and its slide over the drawing
// (positions read after the animation is moved to a given time).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/model/dimension.h"
#include "gui/bars/selection_bar.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/icons.h"
#include "support/ui_input.h"
#include "support/window_fixture.h"

namespace vm {
namespace {

using test::click;
using test::enter;

EntityPtr rect(double x, double y, double w, double h) {
    return make<Polyline>(std::vector<Vertex>{{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}}, true);
}

class SelBar : public test::WindowTest {
protected:
    SelectionBar& bar() const { return w->selection_bar(); }
    SelectionBar::Val& val(std::string_view key) const { return bar().field(key); }
    QStringList values() const {
        QStringList out;
        for (const auto& f : SelectionBar::FIELDS) out << bar().field(f.key).text();
        return out;
    }
    QString prompt() const { return w->prompt_line().text(); }
    // The slide moved to its end.
    void settle() const {
        if (bar().animation().state() == QAbstractAnimation::Running)
            bar().animation().setCurrentTime(SelectionBar::SLIDE_MS);
    }
    const Polyline& poly(int id) const { return static_cast<const Polyline&>(*w->doc().entities.get(id)); }
    Box box_of(int id) const { return w->doc().entities.get(id)->bbox(); }
};

TEST_F(SelBar, ARectangleShowsItsValuesPerReferenceAndMovesByTypedPosition) {
    open();
    const auto ids = add({rect(0, 0, 100, 50)});
    click(&bar().ref_button("LD"));
    EXPECT_EQ(bar().ref_code(), "LD");
    EXPECT_EQ(widgets::open_settings()->value("selbar_ref").toString(), "LD");
    select(ids);
    EXPECT_TRUE(bar().showing());
    EXPECT_EQ(values(), (QStringList{"0", "0", "100", "50", "100", "100", "0"}));
    EXPECT_EQ(bar().info_label().text(), "Zaznaczono: 1");
    EXPECT_EQ(bar().caption("x").text(), "Pozycja X");
    click(&bar().ref_button("SS"));
    EXPECT_TRUE(bar().ref_button("SS").isChecked());
    EXPECT_FALSE(bar().ref_button("LD").isChecked());
    EXPECT_EQ(val("x").text(), "50");
    EXPECT_EQ(val("y").text(), "25");

    enter(&val("x"), "60");
    EXPECT_EQ(prompt(), "Przesunięto o (10; 0)  (Ctrl+Z — cofnij)");
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().undoText(), "Pozycja X");
    EXPECT_DOUBLE_EQ(box_of(ids[0]).xmin, 10);
    EXPECT_EQ(w->canvas().selected, std::set<int>(ids.begin(), ids.end()));
    EXPECT_EQ(val("x").text(), "60");
    enter(&val("y"), "20,5");
    EXPECT_EQ(undo().undoText(), "Pozycja Y");
    EXPECT_DOUBLE_EQ(box_of(ids[0]).ymin, -4.5);
    enter(&val("rot"), "90");
    EXPECT_EQ(undo().undoText(), "Obrót");
    EXPECT_NEAR(box_of(ids[0]).xmax - box_of(ids[0]).xmin, 50, 1e-9);
    EXPECT_EQ(val("rot").text(), "0");
}

TEST_F(SelBar, TheLockLinksThePreviewAndAResizeIsOneStep) {
    open();
    click(&bar().ref_button("LD"));
    const auto ids = add({rect(0, 0, 100, 50)});
    select(ids);
    ASSERT_TRUE(bar().locked());
    test::retype(&val("w"), "170+50");
    EXPECT_EQ(val("h").text(), "110");
    test::retype(&val("sx"), "150");
    EXPECT_EQ(val("sy").text(), "150");
    bar().refresh();
    test::retype(&val("w"), "170+50");
    test::key(&val("w"), Qt::Key_Return);
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().undoText(), "Rozmiar");
    const Box b = box_of(ids[0]);
    EXPECT_NEAR(b.xmax - b.xmin, 220, 1e-9);
    EXPECT_NEAR(b.ymax - b.ymin, 110, 1e-9);
    EXPECT_NEAR(b.xmin, 0, 1e-9);
    EXPECT_EQ(val("sx").text(), "100");
    EXPECT_EQ(val("sy").text(), "100");
    EXPECT_TRUE(prompt().endsWith("  (Ctrl+Z — cofnij)"));
    // Zero is no scale.
    enter(&val("sx"), "0");
    EXPECT_EQ(prompt(), "Wartość musi być większa od zera.");
    EXPECT_EQ(undo().count(), 1);
    EXPECT_EQ(val("sx").text(), "100");
}

TEST_F(SelBar, WithoutTheLockAScaleChangesOneDirection) {
    open();
    click(&bar().ref_button("LD"));
    const auto ids = add({rect(0, 0, 100, 50)});
    select(ids);
    click(&bar().lock_button());
    EXPECT_FALSE(bar().locked());
    EXPECT_FALSE(widgets::open_settings()->value("selbar_lock").toBool());
    EXPECT_EQ(bar().lock_button().toolTip(), "Proporcje odblokowane — X i Y osobno (klik = zablokuj)");
    EXPECT_EQ(icons::name_of(bar().lock_button().icon()), "unlock");
    test::retype(&val("w"), "300");
    EXPECT_EQ(val("h").text(), "50");  // no preview without the lock
    enter(&val("sx"), "200");
    const Box b = box_of(ids[0]);
    EXPECT_NEAR(b.xmax - b.xmin, 200, 1e-9);
    EXPECT_NEAR(b.ymax - b.ymin, 50, 1e-9);
    EXPECT_EQ(undo().undoText(), "Rozmiar");
}

TEST_F(SelBar, HolesOfOneDiameterGetADiameterField) {
    open();
    auto dim = make<Dimension>(DimKind::Diameter);
    dim->p1 = {0, 0};
    dim->radius = 5;
    dim->loc = {10, 10};
    const auto ids =
        add({make<Circle>(Pt{0, 0}, 5.0), make<Circle>(Pt{30, 0}, 5.0), make<Circle>(Pt{60, 10}, 5.0), dim});
    select(ids);
    EXPECT_EQ(bar().caption("w").text(), "Średnica Ø");
    EXPECT_EQ(bar().caption("x").text(), "Środek X");
    EXPECT_EQ(bar().caption("y").text(), "Środek Y");
    EXPECT_EQ(bar().caption("sx").text(), "Skala %");
    EXPECT_EQ(val("w").text(), "10");
    EXPECT_EQ(bar().info_label().text(), "Otwory: 3 × Ø10");
    EXPECT_TRUE(val("w").toolTip().startsWith("Średnica otworu"));
    for (QWidget* hidden : {&bar().cell("h"), &bar().cell("sy"), &bar().lock_cell(), &bar().mode_cell()})
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(val("x").text(), "30");  // the centre of the holes' box, whatever the reference
    enter(&val("w"), "12");
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().undoText(), "Średnica");
    const std::vector<Pt> centres{{0, 0}, {30, 0}, {60, 10}};
    for (int i = 0; i < 3; ++i) {
        const auto& c = static_cast<const Circle&>(*w->doc().entities.get(ids[i]));
        EXPECT_DOUBLE_EQ(c.radius, 6);
        EXPECT_EQ(c.center, centres[i]);
    }
    w->undo_group().undo();
    turn();
    enter(&val("sx"), "150");
    EXPECT_DOUBLE_EQ(static_cast<const Circle&>(*w->doc().entities.get(ids[1])).radius, 7.5);
    enter(&val("w"), "-1");
    EXPECT_EQ(prompt(), "Średnica musi być większa od zera.");
    // A plain selection shows every cell again.
    const auto plain = add({make<Line>(Pt{0, 0}, Pt{5, 5})});
    select({ids[0], plain[0]});
    EXPECT_FALSE(bar().cell("h").isHidden());
    EXPECT_EQ(bar().caption("w").text(), "Rozmiar X");
    EXPECT_EQ(bar().info_label().text(), "Zaznaczono: 2");
}

TEST_F(SelBar, RefusalsAndUnchangedValuesPushNothing) {
    open();
    const auto ids = add({make<Line>(Pt{0, 0}, Pt{40, 0})});
    select(ids);
    click(&bar().lock_button());
    enter(&val("h"), "5");
    EXPECT_EQ(prompt(), "Zaznaczenie ma zerową wysokość — użyj Rozmiar X albo Skala.");
    enter(&val("x"), val("x").text());
    enter(&val("rot"), "0");
    enter(&val("w"), "40");
    EXPECT_EQ(undo().count(), 0);
    // A bad expression keeps the typed text, selected for correction.
    enter(&val("w"), "abc");
    EXPECT_EQ(prompt(), "Nieprawidłowa wartość: abc (Nieznana nazwa „abc”.)");
    EXPECT_EQ(val("w").text(), "abc");
    EXPECT_EQ(val("w").selectedText(), "abc");
    enter(&val("w"), "1/0");
    EXPECT_EQ(prompt(), "Nieprawidłowa wartość: 1/0 (Dzielenie przez zero.)");
    EXPECT_EQ(undo().count(), 0);
    enter(&val("w"), "80");
    EXPECT_EQ(undo().count(), 1);
    EXPECT_DOUBLE_EQ(box_of(ids[0]).xmax - box_of(ids[0]).xmin, 80);
    // A vertical line has no width to size.
    const auto v = add({make<Line>(Pt{0, 0}, Pt{0, 40})});
    select(v);
    enter(&val("w"), "10");
    EXPECT_EQ(prompt(), "Zaznaczenie ma zerową szerokość — użyj Rozmiar Y albo Skala.");
}

TEST_F(SelBar, ValuesBeyondTheDrawingsRangeAreRefused) {
    // Positions and sizes beyond the range, and values whose result would
    // reach beyond it, are refused alike: the typed text stays selected.
    open();
    click(&bar().ref_button("LD"));
    const auto ids = add({rect(0, 0, 100, 50)});
    select(ids);
    for (const auto& [key, typed] : std::vector<std::pair<std::string, QString>>{
             {"w", "1e308"}, {"x", "1,7e308"}, {"y", "-2e9"}, {"h", "1e9*2"}, {"x", "1e9"}, {"sx", "1e12"}}) {
        enter(&val(key), typed);
        EXPECT_EQ(prompt(), "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu).") << key;
        EXPECT_EQ(undo().count(), 0) << key;
        EXPECT_EQ(val(key).selectedText(), typed) << key;
    }
    EXPECT_DOUBLE_EQ(box_of(ids[0]).xmin, 0);
    enter(&val("x"), "-1e9");
    EXPECT_EQ(undo().count(), 1) << "the range's own edge is taken";
    EXPECT_DOUBLE_EQ(box_of(ids[0]).xmin, -1e9);
}

// The field keeps the focus after Enter with its new value selected, whether
// the bar shows the value at once or on the window's refresh a turn later:
// the next value typed replaces it (150, then 160 is 160, never 150160).
// A field without the focus selects nothing.
TEST_F(SelBar, ASecondValueTypedAfterEnterReplacesTheFirst) {
    open();
    click(&bar().ref_button("LD"));
    const auto ids = add({rect(0, 0, 200, 120)});
    select(ids);
    enter(&val("w"), "150");
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &val("w"));
    EXPECT_EQ(val("w").selectedText(), "150");
    turn();  // the window refreshes the bar after the step
    EXPECT_EQ(val("w").selectedText(), "150");
    EXPECT_EQ(val("h").text(), "90");
    EXPECT_FALSE(val("h").hasSelectedText());
    test::type(&val("w"), "160");
    EXPECT_EQ(val("h").text(), "96");  // the linked preview of 160, not of 150160
    test::key(&val("w"), Qt::Key_Return);
    ASSERT_EQ(undo().count(), 2);
    Box b = box_of(ids[0]);
    EXPECT_NEAR(b.xmax - b.xmin, 160, 1e-9);
    EXPECT_NEAR(b.ymax - b.ymin, 96, 1e-9);
    // An unchanged value (nothing pushed) and a refusal stand selected alike.
    for (const QString typed : {"160", "0"}) {
        test::type(&val("w"), typed);
        test::key(&val("w"), Qt::Key_Return);
        turn();
        EXPECT_EQ(val("w").selectedText(), "160") << typed.toStdString();
    }
    test::type(&val("w"), "80");
    test::key(&val("w"), Qt::Key_Return);
    ASSERT_EQ(undo().count(), 3);
    b = box_of(ids[0]);
    EXPECT_NEAR(b.xmax - b.xmin, 80, 1e-9);
}

TEST_F(SelBar, ScalingACircleInXOnlySelectsTheEllipseMadeOfIt) {
    open();
    const auto ids = add({make<Circle>(Pt{0, 0}, 5.0), make<Line>(Pt{0, 0}, Pt{20, 0})});
    select(ids);
    click(&bar().lock_button());
    ASSERT_TRUE(test::pick(&bar().mode_combo(), "Skaluj wszystko"));
    EXPECT_EQ(bar().mode(), "skaluj");
    EXPECT_EQ(widgets::open_settings()->value("selbar_mode").toString(), "skaluj");
    enter(&val("sx"), "200");
    EXPECT_EQ(undo().undoText(), "Skala");
    EXPECT_FALSE(w->doc().entities.get(ids[0]));
    ASSERT_EQ(w->canvas().selected.size(), 2u);
    EXPECT_TRUE(w->canvas().selected.count(ids[1]));
    const int ellipse = *w->canvas().selected.rbegin();
    EXPECT_EQ(w->doc().entities.get(ellipse)->kind(), Kind::Ellipse);
}

TEST_F(SelBar, EscPutsTheValuesBackAndGivesTheDrawingTheFocus) {
    open();
    const auto ids = add({rect(0, 0, 100, 50)});
    select(ids);
    test::retype(&val("w"), "300");
    ASSERT_EQ(val("h").text(), "150");
    test::key(&val("w"), Qt::Key_Escape);
    EXPECT_EQ(val("w").text(), "100");
    EXPECT_EQ(val("h").text(), "50");
    EXPECT_EQ(QApplication::focusWidget(), &w->canvas());
    EXPECT_EQ(undo().count(), 0);
    // The fields in tab order, each taking its whole text on focus.
    val("x").setFocus();
    for (const auto& f : SelectionBar::FIELDS) {
        EXPECT_EQ(QApplication::focusWidget(), &val(f.key)) << f.key;
        EXPECT_EQ(val(f.key).selectedText(), val(f.key).text());
        test::key(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_F(SelBar, SlidesOverTheBottomOfTheDrawingAndFollowsItsSize) {
    open();
    QWidget* row = w->canvas_stack().parentWidget();
    EXPECT_EQ(bar().parentWidget(), row);
    EXPECT_TRUE(bar().isHidden());
    const auto ids = add({rect(0, 0, 100, 50)});
    select(ids);
    EXPECT_FALSE(bar().isHidden());
    EXPECT_EQ(bar().animation().duration(), SelectionBar::SLIDE_MS);
    EXPECT_EQ(bar().animation().easingCurve().type(), QEasingCurve::OutCubic);
    settle();
    EXPECT_EQ(bar().pos(), bar().shown_pos());
    EXPECT_EQ(bar().pos().y() + bar().height(), row->height());
    EXPECT_EQ(bar().width(), w->canvas_stack().width());

    // Emptied: slides down and is hidden at the end.
    select({});
    EXPECT_FALSE(bar().showing());
    EXPECT_FALSE(bar().isHidden());
    bar().animation().setCurrentTime(70);
    const QPoint mid = bar().pos();
    EXPECT_GT(mid.y(), bar().shown_pos().y());
    EXPECT_LT(mid.y(), bar().hidden_pos().y());
    // Selected again on the way: back up from where it is.
    select(ids);
    EXPECT_TRUE(bar().showing());
    EXPECT_EQ(bar().animation().startValue().toPoint(), mid);
    settle();
    EXPECT_EQ(bar().pos(), bar().shown_pos());
    select({});
    settle();
    EXPECT_TRUE(bar().isHidden());

    // Glued to the drawing when the window changes size.
    select(ids);
    settle();
    w->resize(w->width() - 200, w->height() - 100);
    turn();
    EXPECT_EQ(bar().pos(), bar().shown_pos());
    EXPECT_EQ(bar().width(), w->canvas_stack().width());
    EXPECT_EQ(bar().pos().y() + bar().height(), row->height());
}

TEST_F(SelBar, StoredSettingsAndTheLookOfTheBar) {
    widgets::open_settings()->setValue("selbar_ref", "XX");
    widgets::open_settings()->setValue("selbar_mode", "cokolwiek");
    open();
    EXPECT_EQ(bar().ref_code(), "SS");
    EXPECT_TRUE(bar().ref_button("SS").isChecked());
    EXPECT_EQ(bar().mode_combo().currentText(), "Wydłuż — otwory bez zmian");
    EXPECT_EQ(bar().mode(), "wydluz");
    EXPECT_EQ(bar().mode_combo().focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(bar().locked());
    EXPECT_EQ(icons::name_of(bar().lock_button().icon()), "lock");
    EXPECT_EQ(bar().objectName(), "selbar");
    EXPECT_EQ(bar().ref_button("PG").toolTip(), "Punkt odniesienia: prawy górny");
    EXPECT_EQ(bar().ref_button("LD").size(), QSize(9, 9));
    // Grid places: top right and bottom left.
    select(add({rect(0, 0, 10, 10)}));
    settle();
    EXPECT_LT(bar().ref_button("PG").y(), bar().ref_button("LD").y());
    EXPECT_GT(bar().ref_button("PG").x(), bar().ref_button("LD").x());
    const std::vector<int> widths{78, 78, 78, 78, 62, 62, 56};
    for (std::size_t i = 0; i < SelectionBar::FIELDS.size(); ++i) {
        const auto& f = SelectionBar::FIELDS[i];
        EXPECT_EQ(val(f.key).width(), widths[i]) << f.key;
        EXPECT_EQ(val(f.key).property("class").toString(), "val");
        EXPECT_EQ(bar().caption(f.key).text().toStdString(), f.caption);
    }
    // Nothing selected, nothing taken.
    select({});
    enter(&val("x"), "5");
    EXPECT_EQ(undo().count(), 0);
    // The option "1" reads as on.
    widgets::open_settings()->setValue("selbar_lock", "0");
    SelectionBar other;
    EXPECT_FALSE(other.locked());
}

}  // namespace
}  // namespace vm
