// The view settings dialog driven with real clicks and keys: the background
// entry found by colour (any case) or added as an own colour, the colour
// box, every user choice applied live through the callback (values set from
// code never), "Domyślne" once with the defaults, and Cancel, Escape and
// closing applying the opening configuration again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include <vector>

#include "gui/dialogs/view_settings.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/color_picker.h"
#include "support/ui_events.h"

namespace vm::dialogs {
namespace {

using command_table::Scheme;

QStringList texts(const QComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
    return out;
}

ViewConfig config(std::string bg, double px = 1.25, bool aa = true, Scheme s = Scheme::Pl, colors::Color fill = {}) {
    return ViewConfig{std::move(bg), px, aa, s, fill};
}

// The dialog with the calls it made.
struct Opened {
    std::vector<ViewConfig> calls;
    ViewSettingsDialog d;
    explicit Opened(const ViewConfig& c) : d(nullptr, c, [this](const ViewConfig& v) { calls.push_back(v); }) {
        d.show();
    }
    QComboBox* bg() const { return d.findChild<QComboBox*>("bg_dark"); }
    QComboBox* scheme() const { return d.findChild<QComboBox*>("cmd_scheme"); }
    widgets::ColorCombo* fill() const { return d.findChild<widgets::ColorCombo*>("fill_color"); }
    QDoubleSpinBox* line() const { return d.findChild<QDoubleSpinBox*>("line_px"); }
    QCheckBox* antialias() const { return d.findChild<QCheckBox*>("antialias"); }
    QPushButton* button(const char* name) const { return d.findChild<QPushButton*>(name); }
};

// Colour boxes answered as a user would, every box remembered.
struct ColorBoxes {
    std::vector<boxes::Shown> shown;
    std::vector<boxes::Answer> answers;
    ColorBoxes() {
        boxes::testing::set_answerer([this](const boxes::Shown& s) {
            shown.push_back(s);
            if (answers.empty()) return boxes::Answer();
            boxes::Answer a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    ~ColorBoxes() { boxes::testing::set_answerer({}); }
};

const QStringList PRESET_TEXTS{"Ciemny (domyślny)  #121212", "Czarny  #000000", "Grafit (jak w v0.14)  #1E1E1E",
                               "Granatowy  #0E1621", "Szary (standard CAD)  #212830"};

TEST(ViewSettings, DefaultsAndLayout) {
    const ViewConfig def = ViewSettingsDialog::defaults();
    EXPECT_EQ(def, config("#121212", 1.25, true, Scheme::Pl, std::nullopt));
    Opened o(def);
    EXPECT_EQ(o.d.windowTitle(), "Ustawienia rysowania");
    EXPECT_EQ(texts(*o.bg()), PRESET_TEXTS + QStringList{"Własny kolor…"});
    EXPECT_EQ(o.bg()->itemData(o.bg()->count() - 1).toString(), "");
    EXPECT_EQ(o.line()->minimum(), 0.5);
    EXPECT_EQ(o.line()->maximum(), 4.0);
    EXPECT_EQ(o.line()->singleStep(), 0.25);
    EXPECT_EQ(o.line()->decimals(), 2);
    EXPECT_EQ(o.line()->suffix(), " px");
    EXPECT_EQ(o.antialias()->text(), "Wygładzanie linii (wyłączone = ostrzejsze, jaśniejsze linie 1 px)");
    EXPECT_EQ(o.fill()->currentText(), "Automatyczny (zielony)");
    EXPECT_TRUE(o.fill()->toolTip().startsWith("Kolor podglądu materiału: Widok / Detale"));
    EXPECT_EQ(texts(*o.scheme()),
              (QStringList{"Polskie (L, PL, PR, O, OB, UT, OD…)", "Standard CAD (L, PL, REC, C, RO, TR, O…)"}));
    EXPECT_TRUE(o.scheme()->toolTip().startsWith("Które skróty wygrywają"));
    EXPECT_EQ(o.d.findChild<QLabel*>("info")->text(),
              "Jasne tło i kolory linii: Widok → Ciemne tło, Widok → Kolory linii z pliku. Lista skrótów w "
              "wybranym zestawie: F1.");
    EXPECT_EQ(o.button("ok")->text(), "OK");
    EXPECT_EQ(o.button("cancel")->text(), "Anuluj");
    EXPECT_EQ(o.button("defaults")->text(), "Domyślne");
    EXPECT_TRUE(o.calls.empty()) << "showing the configuration calls nothing";
}

TEST(ViewSettings, BackgroundEntryByColour) {
    struct Case {
        const char* stored;
        const char* current;
        int count;  // entries, "Własny kolor…" included
    };
    const Case cases[] = {
        {"#1e1e1e", "Grafit (jak w v0.14)  #1E1E1E", 6},
        {"#121212", "Ciemny (domyślny)  #121212", 6},
        {"#0E1621", "Granatowy  #0E1621", 6},
        {"#ABCDEF", "Własny  #ABCDEF", 7},
        {"#abcdef", "Własny  #abcdef", 7},
    };
    for (const Case& c : cases) {
        Opened o(config(c.stored));
        EXPECT_EQ(o.bg()->currentText(), QString::fromUtf8(c.current)) << c.stored;
        EXPECT_EQ(o.bg()->count(), c.count) << c.stored;
        EXPECT_EQ(o.bg()->itemText(o.bg()->count() - 1), "Własny kolor…");
        EXPECT_TRUE(o.calls.empty());
    }
}

TEST(ViewSettings, EveryUserChoiceCallsBackWithTheWholeConfiguration) {
    const ViewConfig start = config("#1e1e1e", 2.0, true, Scheme::Pl, 3);
    Opened o(start);
    ASSERT_TRUE(test::choose(o.bg(), "Grafit (jak w v0.14)  #1E1E1E"));
    ASSERT_EQ(o.calls.size(), 1u) << "the preset already current still calls back";
    EXPECT_EQ(o.calls.back(), config("#1E1E1E", 2.0, true, Scheme::Pl, 3));
    ASSERT_TRUE(test::choose(o.bg(), "Czarny  #000000"));
    EXPECT_EQ(o.calls.back().bg_dark, "#000000");
    test::focus(o.line());
    test::key(o.line(), Qt::Key_Up);
    EXPECT_EQ(o.calls.back().line_px, 2.25);
    test::click(o.antialias());
    EXPECT_FALSE(o.calls.back().antialias);
    ASSERT_TRUE(test::choose(o.fill(), "Automatyczny (zielony)"));
    EXPECT_EQ(o.calls.back().fill_color, std::nullopt) << "automatic is nothing";
    ASSERT_TRUE(test::choose(o.fill(), "Czerwony  (1)"));
    EXPECT_EQ(o.calls.back().fill_color, colors::Color(1));
    ASSERT_TRUE(test::choose(o.scheme(), "Standard CAD (L, PL, REC, C, RO, TR, O…)"));
    EXPECT_EQ(o.calls.back(), config("#000000", 2.25, false, Scheme::Cad, 1));
    EXPECT_EQ(o.calls.size(), 7u);
    test::click(o.button("ok"));
    EXPECT_EQ(o.d.result(), QDialog::Accepted);
    EXPECT_EQ(o.calls.size(), 7u) << "OK applies nothing more";
    EXPECT_EQ(o.d.working(), o.calls.back());
}

TEST(ViewSettings, OwnColoursThroughTheColourBox) {
    ColorBoxes boxes;
    Opened o(config("#121212"));
    boxes.answers = {QString("#a0b0c0"), QString("#102030"), std::nullopt};
    ASSERT_TRUE(test::choose(o.bg(), "Własny kolor…"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, boxes::Kind::Color);
    EXPECT_EQ(boxes.shown[0].title, "Kolor tła");
    EXPECT_EQ(boxes.shown[0].informative, "#121212") << "the box starts at the current background";
    EXPECT_EQ(o.calls.back().bg_dark, "#A0B0C0") << "# and six upper-case digits";
    EXPECT_EQ(o.bg()->currentText(), "Własny  #A0B0C0");
    ASSERT_TRUE(test::choose(o.bg(), "Własny kolor…"));
    EXPECT_EQ(boxes.shown[1].informative, "#A0B0C0");
    EXPECT_EQ(o.calls.back().bg_dark, "#102030");
    const QStringList own{"Własny  #A0B0C0", "Własny  #102030", "Własny kolor…"};
    EXPECT_EQ(texts(*o.bg()), PRESET_TEXTS + own) << "both own colours stay listed";
    // Cancelled: the current entry again, nothing applied.
    const std::size_t calls = o.calls.size();
    ASSERT_TRUE(test::choose(o.bg(), "Własny kolor…"));
    EXPECT_EQ(o.calls.size(), calls);
    EXPECT_EQ(o.bg()->currentText(), "Własny  #102030");
    // An own colour equal to a preset takes the preset.
    boxes.answers = {QString("#0e1621")};
    ASSERT_TRUE(test::choose(o.bg(), "Własny kolor…"));
    EXPECT_EQ(o.bg()->currentText(), "Granatowy  #0E1621");
    EXPECT_EQ(o.bg()->count(), 8);
}

TEST(ViewSettings, DefaultsThenCancelCallsBackWithTheDefaultsThenTheOpeningConfiguration) {
    const ViewConfig start = config("#ABCDEF", 3.0, false, Scheme::Cad, 5);
    Opened o(start);
    test::click(o.button("defaults"));
    ASSERT_EQ(o.calls.size(), 1u) << "once, whatever the controls do";
    EXPECT_EQ(o.calls[0], ViewSettingsDialog::defaults());
    EXPECT_EQ(o.bg()->currentText(), "Ciemny (domyślny)  #121212");
    EXPECT_EQ(o.line()->value(), 1.25);
    EXPECT_TRUE(o.antialias()->isChecked());
    EXPECT_EQ(o.fill()->currentText(), "Automatyczny (zielony)");
    EXPECT_EQ(o.scheme()->currentIndex(), 0);
    test::click(o.button("cancel"));
    ASSERT_EQ(o.calls.size(), 2u);
    EXPECT_EQ(o.calls[1], start);
    EXPECT_EQ(o.d.result(), QDialog::Rejected);
}

TEST(ViewSettings, EscapeAndClosingApplyTheOpeningConfiguration) {
    const ViewConfig start = config("#000000", 1.5);
    for (bool escape : {true, false}) {
        Opened o(start);
        test::focus(o.line());
        test::key(o.line(), Qt::Key_Down);
        ASSERT_EQ(o.calls.size(), 1u);
        if (escape)
            test::key(o.line(), Qt::Key_Escape);
        else
            o.d.close();
        ASSERT_EQ(o.calls.size(), 2u) << (escape ? "Escape" : "close");
        EXPECT_EQ(o.calls[1], start);
        EXPECT_EQ(o.d.result(), QDialog::Rejected);
    }
}

}  // namespace
}  // namespace vm::dialogs
