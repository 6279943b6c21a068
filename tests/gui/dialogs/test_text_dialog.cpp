// The text and laser-text dialog's widgets with real keys and clicks: number
// reading and writing (non-finite numbers refused), the red label's markup,
// texts and sizes, stored values read with their defaults, the values laid
// over an edited entity, the information label's markup with its warnings
// (fonts missing or faked), the 120 ms quiet before a preview, the
// preview's pixels and stencil-font links. A user's steps (typed values,
// placeholder, modes, palette, remembered values, editing) are driven
// through `vmprobe dialog text` (tests/tools/test_text_dialog_probe.cpp).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <filesystem>

#include "core/geom/geosx.h"
#include "core/model/font_services.h"
#include "gui/dialogs/symbol_picker.h"
#include "gui/dialogs/text_dialog.h"
#include "support/fake_fonts.h"
#include "support/paths.h"
#include "support/pixels.h"
#include "support/settings_store.h"
#include "support/ui_events.h"

namespace vm::dialogs {
namespace {

// Opens the text dialog through a small wrapper that shows it, shortens the preview delay and
// waits for the preview after each change, so checks read settled labels, values and pictures.
// Controls are reached by object name or by the label of their form row. Tests that open a dialog
// run on a fixture with a scoped settings store, because the dialog reads stored values at
// opening. Some tests also replace the font services or the list of families, and they do so
// before opening a dialog that should see the change.
template <class W>
W* child(const QWidget& d, const char* name) {
    W* w = d.findChild<W*>(name);
    // An ASSERT needs a function that returns nothing, so a missing control is reported by name
    // with EXPECT and the null pointer goes back to the caller.
    EXPECT_TRUE(w) << name;
    return w;
}
QLineEdit* field(const QWidget& d, const char* name) { return child<QLineEdit>(d, name); }
QComboBox* list(const QWidget& d, const char* name) { return child<QComboBox>(d, name); }
QPlainTextEdit* content(const QWidget& d) { return child<QPlainTextEdit>(d, "content"); }

// The field a form row holds, by its label.
QWidget* row_field(const QWidget& d, const QString& label) {
    for (QFormLayout* f : d.findChildren<QFormLayout*>()) {
        for (int r = 0; r < f->rowCount(); ++r) {
            // A form row may have no label item, for instance when one widget spans it, so the
            // item is tested before its widget is read.
            auto* l = qobject_cast<QLabel*>(
                f->itemAt(r, QFormLayout::LabelRole) ? f->itemAt(r, QFormLayout::LabelRole)->widget() : nullptr);
            if (l && l->text() == label) {
                QLayoutItem* it = f->itemAt(r, QFormLayout::FieldRole);
                // A field can be a single widget or a layout holding several. For a layout the
                // first widget stands for the row, so the main control has to come first in it.
                if (it->widget()) return it->widget();
                if (it->layout() && it->layout()->count()) return it->layout()->itemAt(0)->widget();
            }
        }
    }
    return nullptr;
}

// A dialog opened as the user sees it; the preview follows at once when
// `quick` (the 120 ms delay has a test of its own).
struct Opened {
    TextDialog d;
    // An entity, when given, is passed as a pointer, so the caller declares it before this wrapper
    // and it lives at least as long as the dialog.
    Opened(bool laser = false, const Text* ent = nullptr, double height = 5.0, bool quick = true)
        : d(nullptr, laser, ent, height) {
        // Setting the interval of a running QTimer restarts it with the new value, so a preview
        // already scheduled while the dialog was built is hurried as well.
        if (quick) d.preview_timer().setInterval(0);
        d.show();
        settle();
    }
    void settle() {
        // An idle timer means no preview is pending. The two seconds are only an upper bound for
        // the wait; after that the remaining events, such as repaints, are processed so that
        // labels and pictures are up to date.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.preview_timer().isActive(); }, 2000));
        QApplication::processEvents();
    }
    void retype(const char* name, const QString& text) {
        // Typing restarts the preview delay, so without settling a test could read the label and
        // the preview of the text before the change.
        test::retype(field(d, name), text);
        settle();
    }
    void choose(const char* name, const QString& text) {
        EXPECT_TRUE(test::choose(list(d, name), text));
        settle();
    }
    QString info() const { return d.info().text(); }
    bool red() const { return info().contains("<span style='color:#C0392B'><b>Popraw wartości</b>"); }
};

class TextDialogTest : public ::testing::Test {
protected:
    // As a fixture member the store is set up before the test body and released after it, so it
    // outlasts the dialogs opened inside, and one test's stored values do not reach the next.
    test::ScopedSettingsStore store;
};

TEST(TextDialogNumbers, ReadingAndWriting) {
    // Comma and dot both serve as the decimal sign, and blanks around the number are dropped,
    // no-break ones included. "1e999" is well formed but overflows to infinity, so it is refused
    // like the written "inf"; a unit after the number is refused too.
    const std::pair<const char*, std::optional<double>> reads[] = {
        {"3,5", 3.5}, {" 2.25 ", 2.25}, {"+5", 5.0},      {"-0,5", -0.5}, {"1e3", 1000.0},
        {"abc", {}},  {"", {}},         {"1,2,3", {}},    {"inf", {}},    {"-inf", {}},
        {"nan", {}},  {"1e999", {}},    {"Infinity", {}}, {"12 mm", {}},  {"\u00a07\u00a0", 7.0},
    };
    for (auto [text, want] : reads) EXPECT_EQ(read_number(QString::fromUtf8(text)), want) << text;
    // At most two decimals are written, with a comma and without trailing zeros. Rounding must not
    // leave a sign on zero: -0.001 becomes "0", not "-0". The sum 0.1 + 0.2 is slightly above 0.3
    // in binary and still gives "0,3".
    const std::pair<double, const char*> writes[] = {
        {3.5, "3,5"}, {20, "20"}, {-0.001, "0"}, {-0.0, "0"}, {1.25, "1,25"}, {-3.14159, "-3,14"}, {0.1 + 0.2, "0,3"},
    };
    for (auto [v, want] : writes) EXPECT_EQ(number_text(v), QString::fromUtf8(want)) << v;
}

// The markup of the refusal (a script reads the label's plain text; the
// table of typed values is in tests/tools/test_text_dialog_probe.cpp).
TEST_F(TextDialogTest, AnInvalidNumberShowsTheRedLabel) {
    // "inf" has its own turn because common number parsers accept it, so it needs a refusal beyond
    // the one for plain letters.
    for (const char* typed : {"abc", "inf"}) {
        Opened o;
        o.retype("height", typed);
        EXPECT_FALSE(o.d.ok_button().isEnabled()) << typed;
        EXPECT_EQ(o.info(),
                  "<span style='color:#C0392B'><b>Popraw wartości</b> (liczby dodatnie, przecinek lub "
                  "kropka).</span>")
            << typed;
        // With a refused field there are neither values nor an entity to take, so a caller has to
        // test both results before using them.
        EXPECT_FALSE(o.d.values()) << typed;
        EXPECT_FALSE(o.d.entity()) << typed;
    }
}

TEST_F(TextDialogTest, TitlesButtonsAndLayout) {
    Text plain;
    LaserText laser;
    struct Case {
        bool laser_flag;
        const Text* ent;
        const char* title;
        const char* ok;
    };
    // The last case passes a false flag together with a laser text and still expects the laser
    // title: the flag matters only when there is no entity.
    const Case cases[] = {
        {false, nullptr, "Tekst", "Wstaw"},
        {true, nullptr, "Tekst laserowy", "Wstaw"},
        {false, &plain, "Edycja: Tekst", "Zapisz"},
        {false, &laser, "Edycja: Tekst laserowy", "Zapisz"},  // the entity decides
    };
    for (const Case& c : cases) {
        Opened o(c.laser_flag, c.ent);
        EXPECT_EQ(o.d.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(o.d.ok_button().text(), QString::fromUtf8(c.ok));
        EXPECT_EQ(o.d.ok_button().objectName(), "btn_primary");
        EXPECT_TRUE(child<QPushButton>(o.d, "cancel")->text() == "Anuluj");
        EXPECT_EQ(o.d.size(), QSize(900, 440));
        // findChild() finds hidden widgets too, so a null result means the laser controls were not
        // created at all in a plain text dialog.
        EXPECT_EQ(o.d.findChild<QGroupBox*>("laser_group") != nullptr, o.d.laser());
        EXPECT_EQ(o.d.findChild<QLineEdit*>("spacing") != nullptr, o.d.laser());
    }

    Opened o(true);
    bool head = false;
    for (QLabel* l : o.d.findChildren<QLabel*>())
        head = head || l->text() == "<b>Treść</b>  <span style='color:#8A8680'>(Enter — nowa linia)</span>";
    EXPECT_TRUE(head);
    EXPECT_EQ(content(o.d)->height(), 72);
    EXPECT_EQ(content(o.d)->textCursor().selectedText(), "NAPIS") << "focus in the content, all selected";
    EXPECT_TRUE(content(o.d)->hasFocus());
    // A plain text editor normally inserts a tab character for this key. The text is compared as
    // well as the focus, since the selected word would otherwise be replaced by the tab.
    test::key(content(o.d), Qt::Key_Tab);
    EXPECT_FALSE(content(o.d)->hasFocus()) << "Tab moves the focus";
    EXPECT_EQ(content(o.d)->toPlainText(), "NAPIS");

    EXPECT_EQ(list(o.d, "font")->minimumWidth(), 200);
    for (const char* name : {"bold", "italic"}) {
        auto* b = child<QPushButton>(o.d, name);
        EXPECT_EQ(b->width(), 32);
        EXPECT_TRUE(b->isCheckable());
    }
    EXPECT_EQ(child<QPushButton>(o.d, "bold")->toolTip(), "Pogrubienie");
    EXPECT_EQ(child<QPushButton>(o.d, "italic")->toolTip(), "Kursywa");
    EXPECT_TRUE(child<QPushButton>(o.d, "italic")->font().italic());

    struct Row {
        const char* label;
        const char* name;
        const char* tip;
    };
    const Row rows[] = {
        {"Czcionka:", "font", nullptr},
        {"Wysokość [mm]:", "height", "Wysokość wielkiej litery „H” [mm]"},
        {"Obrót [°]:", "rotation", nullptr},
        {"Wyrównanie:", "halign", nullptr},
        {"Odstęp liter [%]:", "spacing",
         "Dodatkowy odstęp między literami [% szerokości], np. 10 — litery się nie stykają"},
        {"Rodzaj:", "mode",
         "Wycinany w blasze: środki liter (O, A, B, 8) trzymają się arkusza na mostkach.\nLitery jako detale: "
         "każda litera wypada jako osobny element, otwory zostają."},
        {"Mostek [mm]:", "bridge", "Szerokość mostka [mm]. Puste = auto (8% wysokości, 1–5 mm)"},
        {"Mostki na wysepkę:", "bridges", nullptr},
        {"Kierunek mostków:", "bridge_dir", nullptr},
        {"Listwa łącząca [mm]:", "bar",
         "Listwa pod literami łącząca je w jeden detal [mm pod linią bazową]. Puste = brak"},
    };
    for (const Row& r : rows) {
        QWidget* f = row_field(o.d, QString::fromUtf8(r.label));
        ASSERT_TRUE(f) << r.label;
        EXPECT_EQ(f->objectName(), r.name);
        // A null tip in the table means that the row's tooltip is not checked, not that it has to
        // be empty.
        if (r.tip) {
            EXPECT_EQ(f->toolTip(), QString::fromUtf8(r.tip)) << r.label;
        }
    }
    EXPECT_EQ(child<QGroupBox>(o.d, "laser_group")->title(), "Cięcie laserem");
    auto items = [](QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    };
    EXPECT_EQ(items(list(o.d, "halign")), (QStringList{"Do lewej", "Do środka", "Do prawej"}));
    EXPECT_EQ(items(list(o.d, "mode")),
              (QStringList{"Napis wycinany w blasze (mostki)", "Litery jako detale (bez mostków)"}));
    EXPECT_EQ(items(list(o.d, "bridges")), (QStringList{"2 — góra i dół", "1 — tylko góra"}));
    EXPECT_EQ(items(list(o.d, "bridge_dir")), (QStringList{"Auto", "Pion", "Poziom"}));

    // The lists take the wheel only while they have the focus.
    for (const char* name : {"halign", "bridges", "bridge_dir", "font", "mode"}) {  // mode last: it disables others
        QComboBox* c = list(o.d, name);
        test::focus(content(o.d));
        const int before = c->currentIndex();
        // The focus is put in the content first, so this notch reaches a list without focus and
        // has to leave its index alone. The same notch after focusing the list has to move it.
        test::wheel(c, -120);
        EXPECT_EQ(c->currentIndex(), before) << name;
        test::focus(c);
        // The direction depends on the room left: a list of three at index 2 has no next entry, so
        // the wheel turns up and lands on 1. A fixed direction would leave such a list unchanged
        // and fail for the wrong reason.
        test::wheel(c, before + 1 < c->count() ? -120 : 120);
        EXPECT_NE(c->currentIndex(), before) << name << ": focused, it takes the wheel";
    }
}

TEST_F(TextDialogTest, StoredValuesAreReadWithTheirDefaults) {
    struct Case {
        const char* key;
        QVariant stored;
        const char* control;
        const char* shown;  // the control's text or, for the buttons, "on"/"off"
    };
    // Each row stores one bad or unusual value. Numbers that cannot be read give the default
    // height of 5, alignment indexes are clamped (9 to the last entry, -4 to the first), and
    // unknown words select the default entry. Only the known spellings of true switch a button on,
    // so "tak" leaves it off.
    const Case cases[] = {
        {"text/height", "abc", "height", "5"},
        {"text/height", "inf", "height", "5"},
        {"text/halign", 9, "halign", "Do prawej"},
        {"text/halign", -4, "halign", "Do lewej"},
        {"text/bold", "TRUE", "bold", "on"},
        {"text/bold", "1", "bold", "on"},
        {"text/bold", "tak", "bold", "off"},
        {"ltext/mode", "zigzag", "mode", "Napis wycinany w blasze (mostki)"},
        {"ltext/bridges", 5, "bridges", "2 — góra i dół"},
        {"ltext/bridge_dir", "h", "bridge_dir", "Poziom"},
        {"ltext/bridge_dir", "diagonal", "bridge_dir", "Auto"},
        {"ltext/font", "", "font", "Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        {
            QSettings s("Halvern", "Ostranvelde");
            // Clearing first keeps the key of the row before from leaking into this one. The block
            // then ends, so the value is written out before the dialog opens.
            s.clear();
            s.setValue(c.key, c.stored);
        }
        // The key's prefix picks the dialog: "ltext" keys belong to the laser text, and controls
        // such as the mode list exist only there.
        Opened o(QString(c.key).startsWith("ltext"));
        QWidget* w = o.d.findChild<QWidget*>(c.control);
        ASSERT_TRUE(w);
        QString shown;
        // The control may be a field, a list or a button, and the casts find out which. Buttons
        // have no value text of their own, so their checked state is turned into the words used in
        // the table.
        if (auto* f = qobject_cast<QLineEdit*>(w))
            shown = f->text();
        else if (auto* l = qobject_cast<QComboBox*>(w))
            shown = l->currentText();
        else if (auto* b = qobject_cast<QPushButton*>(w))
            shown = b->isChecked() ? "on" : "off";
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
}

TEST_F(TextDialogTest, ValuesLaidOverAnEditedEntity) {
    LaserText e;
    e.text = "B8";
    // Three decimals are chosen so that the way through the field shows: the number is written
    // with two, and the edit ends with 12.35.
    e.height = 12.345;
    e.valign = VAlign::Middle;
    e.mode = LaserMode::Outline;
    e.bridge_dir = BridgeDir::Horizontal;
    Opened o(false, &e);
    EXPECT_TRUE(o.d.laser()) << "the entity makes it a laser-text dialog";
    const auto ent = o.d.entity();
    ASSERT_TRUE(ent);
    ASSERT_EQ(ent->kind(), Kind::LaserText);
    EXPECT_EQ(ent->valign, VAlign::Middle) << "the edited entity's vertical alignment kept";
    // The dialog's entity sits at the origin whatever is being edited, since the values carry no
    // position.
    EXPECT_EQ(ent->pos, (Pt{0, 0}));
    EXPECT_EQ(static_cast<const LaserText&>(*ent).bridge_dir, BridgeDir::Horizontal);
    // An ordered_json object is walked in the order of insertion, so the comparison below fixes
    // the order of the keys and not just their set.
    const auto keys = [](const nlohmann::ordered_json& j) {
        std::vector<std::string> out;
        for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
        return out;
    };
    EXPECT_EQ(keys(o.d.values()->json()),
              (std::vector<std::string>{"text", "font", "bold", "italic", "height", "rotation", "halign", "spacing",
                                        "mode", "bridge", "bridges", "bridge_dir", "bar"}));
    // The values laid over the entity's state give the edit the caller pushes.
    auto edited = std::static_pointer_cast<LaserText>(e.clone());
    // The vertical alignment is not among the keys, so laying the values over a copy leaves it as
    // Middle. The clone keeps the original entity unchanged for the second way of applying them
    // below.
    edited->set_state_json(o.d.values()->json());
    EXPECT_EQ(edited->height, 12.35);
    EXPECT_EQ(edited->valign, VAlign::Middle);
    EXPECT_EQ(edited->mode, LaserMode::Outline);
    // The same values are applied directly to another fresh copy. The two paths name their fields
    // separately, so comparing the full states catches a field that one of them leaves out.
    auto applied = std::static_pointer_cast<LaserText>(e.clone());
    o.d.values()->apply_to(*applied);
    EXPECT_EQ(applied->state_json(), edited->state_json()) << "apply_to and the state keys agree";

    Text plain;
    plain.text = "x";
    plain.valign = VAlign::Top;
    Opened p(false, &plain);
    EXPECT_FALSE(p.d.laser());
    // Of the thirteen keys listed above the first seven remain, from the text to the horizontal
    // alignment; the six from "spacing" on belong to the laser text.
    EXPECT_EQ(p.d.values()->json().size(), 7u) << "a plain text has no laser keys";
    EXPECT_EQ(p.d.entity()->kind(), Kind::Text);
    EXPECT_EQ(p.d.entity()->valign, VAlign::Top);
    Opened fresh(false);
    EXPECT_EQ(fresh.d.entity()->valign, VAlign::Baseline) << "a new text keeps the class default";
}

TEST_F(TextDialogTest, InformationLabel) {
    Opened o(true);
    const auto e = std::static_pointer_cast<LaserText>(o.d.entity());
    const Box b = e->bbox();
    const QString size =
        "Gabaryt: <b>" + number_text(b.xmax - b.xmin) + " × " + number_text(b.ymax - b.ymin) + "</b> mm";
    // The bridge width is the automatic one: 8% of the 20 mm default height gives 1.6 mm, which
    // lies within the limits of 1 and 5. The size and the contour count are taken from the entity,
    // because they depend on the fonts of the machine.
    EXPECT_EQ(o.info(),
              size + " · konturów: <b>" + QString::number(e->contours().size()) + "</b> · mostek: <b>1,6</b> mm");
    // The default word has five letters, so a count above five shows that they are not simply one
    // outline each.
    EXPECT_GT(e->contours().size(), 5u);
    o.retype("bridge", "0,5");
    EXPECT_TRUE(o.info().endsWith(
        "<br><span style='color:#C0392B'><b>Uwaga:</b> mostek poniżej 1 mm może się przepalić</span>"));
    o.choose("mode", "Litery jako detale (bez mostków)");
    // The word is absent from the whole label, so this covers both the width and the warning about
    // a thin bridge: the mode without bridges drops them although 0.5 is still in the field.
    EXPECT_FALSE(o.info().contains("mostek")) << o.info().toStdString();
    EXPECT_TRUE(o.info().contains("konturów: <b>"));

    Opened plain(false);
    EXPECT_TRUE(plain.info().startsWith("Gabaryt: <b>"));
    EXPECT_FALSE(plain.info().contains("·"));
}

TEST_F(TextDialogTest, WarningsWithoutFontsAndForIslandsLeft) {
    {
        // The null service is in place before the dialog opens and is undone at the end of the
        // block, after the dialog is gone, so the fake font below starts from the normal state.
        const ScopedFontServices none(nullptr);
        Opened o(true);
        o.retype("bridge", "0,5");
        EXPECT_TRUE(o.info().contains("konturów: <b>0</b>"));
        // Several warnings share one heading and are joined by a semicolon. The thin bridge comes
        // before the missing fonts, and the end of the label is compared, so the order counts.
        EXPECT_TRUE(
            o.info().endsWith("<b>Uwaga:</b> mostek poniżej 1 mm może się przepalić; brak dostępu do czcionek — "
                              "kontury niedostępne</span>"))
            << o.info().toStdString();
        o.choose("mode", "Litery jako detale (bez mostków)");
        EXPECT_TRUE(o.info().contains("brak dostępu do czcionek")) << "in any mode";
    }
    // A letter whose hole is far too small for a bridge.
    auto font = std::make_shared<test::FakeFonts>();
    // The fake ignores its arguments, so every character gets the same outline: a rectangle 0.5
    // wide and 1 high with a square hole of side 1e-8. Both rings repeat their first point to be
    // closed, as GEOS requires.
    font->outline = [](std::string_view, double) {
        const double e = 1e-8;
        return GlyphOutline{
            geosx::polygon({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}, {0, 0}},
                           {{{0.2, 0.5}, {0.2, 0.5 + e}, {0.2 + e, 0.5 + e}, {0.2 + e, 0.5}, {0.2, 0.5}}}),
            0.5};
    };
    const ScopedFontServices use(font);
    Opened o(true);
    // Typing replaces the selected default word, which leaves one letter with one hole. This is
    // where the count of 1 in the warning comes from.
    test::type(content(o.d), "I");
    o.settle();
    EXPECT_TRUE(o.info().contains("<b>Uwaga:</b> wysepek bez mostka: 1 — zmień kierunek albo szerokość mostka</span>"))
        << o.info().toStdString();
}

TEST_F(TextDialogTest, CharactersTheFontCannotDrawAreLeftOutAndNamed) {
    // Code points Unicode has not assigned: no installed font draws them,
    // whatever fonts the machine has, and their empty boxes would be cut as
    // rectangles.
    const QString g1 = QStringLiteral("\u0378"), g2 = QStringLiteral("\u0379"),
                  g3 = QString::fromUtf8("\U00040000");
    Opened alone(true);
    content(alone.d)->setPlainText("A");
    alone.settle();
    const auto a = std::static_pointer_cast<LaserText>(alone.d.entity());
    // The contours of a lone "A" are the measure for the mixed text below. Requiring at least one
    // keeps that comparison from passing with zero on both sides.
    ASSERT_GT(a->contours().size(), 0u);
    EXPECT_TRUE(a->missing_glyphs().empty());
    EXPECT_FALSE(alone.info().contains("Znaki bez kształtu")) << alone.info().toStdString();

    Opened o(true);
    // The second undrawable character comes twice, the second time alone on a new line, yet it
    // must be named once, at the place where it first appeared.
    content(o.d)->setPlainText("A" + g1 + g2 + g3 + "\n" + g2);
    o.settle();
    const auto e = std::static_pointer_cast<LaserText>(o.d.entity());
    EXPECT_EQ(e->contours().size(), a->contours().size()) << "only the A is cut";
    EXPECT_EQ(e->missing_glyphs(), (std::vector<std::string>{g1.toStdString(), g2.toStdString(), g3.toStdString()}))
        << "each once, in text order";
    EXPECT_TRUE(o.info().contains("konturów: <b>" + QString::number(a->contours().size()) + "</b>"))
        << o.info().toStdString();
    const QString named = "Znaki bez kształtu w czcionce: " + g1 + ", " + g2 + ", " + g3;
    EXPECT_TRUE(o.info().endsWith(named + "</span>")) << o.info().toStdString();
    o.choose("mode", "Litery jako detale (bez mostków)");
    // The name list follows the heading directly here, so no other warning stands before it in the
    // mode without bridges.
    EXPECT_TRUE(o.info().contains("<b>Uwaga:</b> " + named)) << "in any mode";

    // A text of such characters only: no contours, and still named.
    content(o.d)->setPlainText(g1 + g2);
    o.settle();
    EXPECT_TRUE(o.info().contains("konturów: <b>0</b>")) << o.info().toStdString();
    EXPECT_TRUE(o.info().contains("Znaki bez kształtu w czcionce: " + g1 + ", " + g2)) << o.info().toStdString();
}

TEST_F(TextDialogTest, PreviewWaitsForQuietBeforeBuilding) {
    // The quick setting is off, so the dialog's own delay stays in force and the preview cannot
    // follow between the keystrokes.
    Opened o(true, nullptr, 5.0, /*quick=*/false);
    EXPECT_EQ(o.d.preview_timer().interval(), 120);
    EXPECT_TRUE(o.d.preview_timer().isSingleShot());
    // The pointer serves as the identity of the preview: a rebuilt one shows another entity, so an
    // equal address after typing means nothing was rebuilt.
    const Text* shown = o.d.preview().entity();
    ASSERT_TRUE(shown) << "the preview is there at once when the dialog opens";
    test::type(content(o.d), "ABC");
    // The key goes in at the end of the field's "20", which makes 205. The height checked at the
    // end therefore shows that the one delayed preview took in both the text and the number.
    QTest::keyClicks(field(o.d, "height"), "5");
    EXPECT_TRUE(o.d.preview_timer().isActive());
    EXPECT_EQ(o.d.preview().entity(), shown) << "no preview per keystroke";
    o.settle();
    ASSERT_NE(o.d.preview().entity(), shown);
    EXPECT_EQ(o.d.preview().entity()->text, "ABC");
    // One wait is enough for both edits: by the time the timer is idle, the entity carries the
    // last state of every field.
    EXPECT_EQ(o.d.preview().entity()->height, 205.0);
}

TEST_F(TextDialogTest, PreviewPixels) {
    const QColor sheet("#C8C4BC"), cut("#C8410A"), cross("#2FB8E8");
    // Pixels of a colour within a tolerance that allows the blend of
    // antialiased edges; the cross is the only blue of the picture.
    auto count = [](const QImage& img, const QColor& c) {
        const bool blue = c == QColor("#2FB8E8");
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                // The cross is judged by hue, because blending at its edges moves its pixels far
                // from the exact colour. Its own red of 47 and blue of 232 pass; the sheet's 200
                // and 188 do not, nor does white with equal parts. Other colours have to lie
                // within 12 of the given one.
                n += blue ? (p.blue() > p.red() + 60 && p.blue() > 150) : bool(test::near_color(p, c, 12));
            }
        }
        return n;
    };
    struct Case {
        bool laser;
        const char* mode;
        QColor background, letters;
        const char* png;
    };
    // The two laser modes swap their colours: a stencil shows white openings in a grey sheet,
    // while separate letters are grey pieces on white. A preview that ignored the mode would fail
    // one of the two.
    const Case cases[] = {
        {true, "Napis wycinany w blasze (mostki)", sheet, Qt::white, "text_dialog_stencil.png"},
        {true, "Litery jako detale (bez mostków)", Qt::white, sheet, "text_dialog_outline.png"},
        {false, nullptr, Qt::white, QColor("#1A1814"), "text_dialog_plain.png"},
    };
    const std::filesystem::path out = std::filesystem::path(test::binary_dir()) / "test_output";
    // The folder is created before the loop because QPixmap::save() does not create missing
    // directories.
    std::filesystem::create_directories(out);
    for (const Case& c : cases) {
        Opened o(c.laser);
        if (c.mode) o.choose("mode", QString::fromUtf8(c.mode));
        // The whole dialog, for a person to look at.
        o.d.grab().save(QString::fromStdString((out / c.png).string()));
        const QImage img = o.d.preview().grab().toImage();
        SCOPED_TRACE(c.mode ? c.mode : "plain");
        // The pixel at (5, 5) lies inside the frame and near the corner, away from the letters, so
        // it shows the background. The one at the left edge, halfway down, belongs to the frame
        // line itself.
        EXPECT_TRUE(test::near_color(img.pixelColor(5, 5), c.background));
        EXPECT_TRUE(test::near_color(img.pixelColor(0, img.height() / 2), QColor("#D4CFC8"))) << "the frame";
        // The counts are lower bounds and not exact numbers, since the shapes and their
        // antialiased edges vary with the installed fonts.
        EXPECT_GT(count(img, c.letters), 200);
        // The comparison with the flag works both ways: laser texts need more than 50 pixels of
        // the cut colour, and a plain text must not have that many.
        EXPECT_EQ(count(img, cut) > 50, c.laser) << "cut lines only for laser contours";
        EXPECT_GT(count(img, cross), 8) << "the insertion point";
    }
    Opened o(false);
    test::retype(content(o.d), "");
    o.settle();
    const QImage empty = o.d.preview().grab().toImage();
    EXPECT_GT(count(empty, QColor("#8A8680")), 20) << "„Wpisz treść”";
    // Without any text there is nothing to insert, so the hint stands alone and the insertion
    // cross is not drawn.
    EXPECT_EQ(count(empty, cross), 0);
}

TEST_F(TextDialogTest, StencilFontLinks) {
    // The list mixes the cases: five of the six families count as stencil fonts, one written in
    // lower case and "Gunplay" without the word in its name. It is set before the dialog opens, so
    // that the links are built from it.
    testing::set_families([] {
        return QStringList{"DejaVu Sans", "Big Shoulders Stencil Text", "My stencil", "Gunplay", "Allerta Stencil",
                           "Stencil"};
    });
    {
        Opened o(true);
        QWidget* row = child<QWidget>(o.d, "stencil_links");
        QStringList shown;
        QList<QLabel*> links;
        for (QLabel* l : row->findChildren<QLabel*>()) {
            shown << l->text();
            // The row mixes an introduction, links and separators, all of them labels. Only those
            // with an anchor tag are gathered as links; the full list keeps the order for the
            // checks on the rest.
            if (l->text().contains("<a ")) links << l;
        }
        EXPECT_EQ(shown.first(), "Szablonowe w systemie: ");
        ASSERT_EQ(links.size(), 4) << "the first four";
        // The order differs from that of the installed list, so the links follow a ranking of
        // their own. "My stencil" is the fifth match and is left out by the limit of four.
        const QStringList want{"Stencil", "Allerta Stencil", "Gunplay", "Big Shoulders Stencil Text"};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(links[i]->text().contains(">" + want[i] + "</a>"));
        // Separators stand between links and not after the last one, so four links have three.
        EXPECT_EQ(shown.count(" · "), 3);
        test::click_link(links[2]);
        // Both the list and the values are read after the click, since the link has to change the
        // chosen font itself and not just the text on show.
        o.settle();
        EXPECT_EQ(list(o.d, "font")->currentText(), "Gunplay");
        EXPECT_EQ(o.d.values()->font, "Gunplay");
    }
    testing::set_families([] { return QStringList{"DejaVu Sans", "Liberation Sans"}; });
    {
        Opened o(false);
        EXPECT_EQ(o.d.findChild<QWidget*>("stencil_links"), nullptr) << "only when stencil fonts are installed";
    }
    // The last call takes the test's own list away again, so that tests run later in the same
    // process do not see these two families.
    testing::set_families({});
}

}  // namespace
}  // namespace vm::dialogs
