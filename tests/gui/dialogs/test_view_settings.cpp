// The view settings dialog's widgets: the defaults, the lists and texts,
// and the background entry found by colour (any case) or added as an own
// colour, all shown without a call of the callback. A user's choices and
// what they apply are driven through `vmprobe dialog view` (tests/tools/).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include <vector>

#include "gui/dialogs/view_settings.h"
#include "gui/widgets/color_picker.h"

namespace vm::dialogs {
namespace {

using command_table::Scheme;

// Keeps the list order, so comparing the result checks the order and number of entries as well as
// their texts.
QStringList texts(const QComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
    return out;
}

// Only the background has no default, so the colour cases below vary it alone. An empty fill
// stands for the automatic colour.
ViewConfig config(std::string bg, double px = 1.25, bool aa = true, Scheme s = Scheme::Pl, colors::Color fill = {}) {
    return ViewConfig{std::move(bg), px, aa, s, fill};
}

// The dialog with the calls it made.
struct Opened {
    // Must stay declared before the dialog: members are built in order and destroyed in reverse,
    // so the list exists for any call the dialog makes, even from its constructor.
    std::vector<ViewConfig> calls;
    ViewSettingsDialog d;
    // The callback holds this object's address, so an Opened has to stay where it was built; its
    // dialog member, a QObject, already rules out copying.
    explicit Opened(const ViewConfig& c) : d(nullptr, c, [this](const ViewConfig& v) { calls.push_back(v); }) {
        d.show();
    }
    // These accessors search by object name and type on each call and give null if nothing
    // matches; the tests use the results unchecked.
    QComboBox* bg() const { return d.findChild<QComboBox*>("bg_dark"); }
    QComboBox* scheme() const { return d.findChild<QComboBox*>("cmd_scheme"); }
    widgets::ColorCombo* fill() const { return d.findChild<widgets::ColorCombo*>("fill_color"); }
    QDoubleSpinBox* line() const { return d.findChild<QDoubleSpinBox*>("line_px"); }
    QCheckBox* antialias() const { return d.findChild<QCheckBox*>("antialias"); }
    QPushButton* button(const char* name) const { return d.findChild<QPushButton*>(name); }
};

// The five presets in list order. Together with the closing "Własny kolor…" they make the 6
// entries counted in the background test.
const QStringList PRESET_TEXTS{"Ciemny (domyślny)  #121212", "Czarny  #000000", "Grafit (jak w v0.14)  #1E1E1E",
                               "Granatowy  #0E1621", "Szary (standard CAD)  #212830"};

TEST(ViewSettings, DefaultsAndLayout) {
    const ViewConfig def = ViewSettingsDialog::defaults();
    // The absent fill colour here is what the fill list shows further down as "Automatyczny
    // (zielony)".
    EXPECT_EQ(def, config("#121212", 1.25, true, Scheme::Pl, std::nullopt));
    Opened o(def);
    EXPECT_EQ(o.d.windowTitle(), "Ustawienia rysowania");
    EXPECT_EQ(texts(*o.bg()), PRESET_TEXTS + QStringList{"Własny kolor…"});
    // The closing entry carries no colour of its own. An entry with no data at all would pass too,
    // as an invalid QVariant also converts to an empty string.
    EXPECT_EQ(o.bg()->itemData(o.bg()->count() - 1).toString(), "");
    EXPECT_EQ(o.line()->minimum(), 0.5);
    EXPECT_EQ(o.line()->maximum(), 4.0);
    // The default width lies on this grid: 0.5 plus three steps of 0.25 is 1.25.
    EXPECT_EQ(o.line()->singleStep(), 0.25);
    EXPECT_EQ(o.line()->decimals(), 2);
    EXPECT_EQ(o.line()->suffix(), " px");
    EXPECT_EQ(o.antialias()->text(), "Wygładzanie linii (wyłączone = ostrzejsze, jaśniejsze linie 1 px)");
    EXPECT_EQ(o.fill()->currentText(), "Automatyczny (zielony)");
    // Only the beginning is compared, so the rest of the tooltip may be reworded without touching
    // the test.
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
    // Checked last, after the dialog was built, shown and read, so a call made at any of those
    // points would be caught.
    EXPECT_TRUE(o.calls.empty()) << "showing the configuration calls nothing";
}

TEST(ViewSettings, BackgroundEntryByColour) {
    struct Case {
        const char* stored;
        const char* current;
        int count;  // entries, "Własny kolor…" included
    };
    // "#1e1e1e" matches the preset "#1E1E1E" despite its case, so the count stays 6. "#ABCDEF"
    // matches none and gets an entry, making 7, and its text keeps the case it was stored in.
    const Case cases[] = {
        {"#1e1e1e", "Grafit (jak w v0.14)  #1E1E1E", 6},
        {"#121212", "Ciemny (domyślny)  #121212", 6},
        {"#0E1621", "Granatowy  #0E1621", 6},
        {"#ABCDEF", "Własny  #ABCDEF", 7},
        {"#abcdef", "Własny  #abcdef", 7},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so a colour added for one is not counted in the next.
        Opened o(config(c.stored));
        EXPECT_EQ(o.bg()->currentText(), QString::fromUtf8(c.current)) << c.stored;
        EXPECT_EQ(o.bg()->count(), c.count) << c.stored;
        // An added colour has to go in before this entry, which stays last whether the list holds
        // 6 or 7.
        EXPECT_EQ(o.bg()->itemText(o.bg()->count() - 1), "Własny kolor…");
        EXPECT_TRUE(o.calls.empty());
    }
}

}  // namespace
}  // namespace vm::dialogs
