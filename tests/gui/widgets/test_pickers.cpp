// The colour and linetype pickers: list contents and the extra entry, the
// mixed and by-layer states, palette matching of the colour dialog, user
// choices (dialogs stood in for) with signals only on a user's choice, and
// the pictures of colours and linetypes, and the full look fitted to the
// choice shown.
#include <gtest/gtest.h>

#include <QImage>

#include "core/model/colors.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/linetype_picker.h"
#include "support/pixels.h"

namespace vm::widgets {
namespace {

QStringList texts(const QComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
    return out;
}

struct Dialogs {
    std::optional<std::int64_t> rgb_answer;
    std::optional<int> aci_answer;
    colors::Rgb rgb_start{};
    int aci_start = -1;
    Dialogs() {
        testing::set_dialogs(
            [this](colors::Rgb s) {
                rgb_start = s;
                return rgb_answer;
            },
            [this](int s) {
                aci_start = s;
                return aci_answer;
            });
    }
    ~Dialogs() { testing::set_dialogs({}, {}); }
};

// The values a combo sent.
template <class Combo, class Signal, class V>
struct Spy {
    std::vector<V> got;
    Spy(Combo* c, Signal s) {
        QObject::connect(c, s, [this](V v) { got.push_back(v); });
    }
    std::size_t count() const { return got.size(); }
    V take() {
        V v = got.front();
        got.erase(got.begin());
        return v;
    }
    void clear() { got.clear(); }
};
using ColorSpy = Spy<ColorCombo, void (ColorCombo::*)(colors::Color), colors::Color>;
using LtSpy = Spy<LinetypeCombo, void (LinetypeCombo::*)(std::optional<std::string>), std::optional<std::string>>;

const QStringList BASIC_TEXTS{"Biały / czarny  (7)", "Czerwony  (1)", "Żółty  (2)", "Zielony  (3)",   "Cyjan  (4)",
                              "Niebieski  (5)",      "Magenta  (6)",  "Szary  (8)", "Jasnoszary  (9)"};

TEST(ColorCombo, ListExtraEntryAndHeldValue) {
    ColorCombo c;
    EXPECT_EQ(texts(c), (QStringList{"DuWarstwy"} + BASIC_TEXTS + QStringList{"Inny…", "Więcej kolorów…"}));
    EXPECT_EQ(c.aci(), colors::Color(7));
    EXPECT_EQ(c.currentText(), "Biały / czarny  (7)");
    EXPECT_EQ(c.minimumWidth(), 130);
    ColorSpy spy(&c, &ColorCombo::aci_chosen);
    c.set_aci(30);
    EXPECT_EQ(c.itemText(c.count() - 3), "Kolor 30");
    EXPECT_EQ(c.currentText(), "Kolor 30");
    c.set_aci(40);
    EXPECT_FALSE(texts(c).contains("Kolor 30"));
    EXPECT_EQ(c.itemText(c.count() - 3), "Kolor 40");
    const int n = c.count();
    c.set_aci(3);
    EXPECT_EQ(c.count(), n) << "a basic colour adds nothing";
    c.set_aci(colors::from_rgb(200, 120, 40));
    EXPECT_EQ(c.currentText(), "RGB #C87828");
    c.set_aci(std::nullopt);
    EXPECT_EQ(c.currentText(), "DuWarstwy");
    EXPECT_EQ(c.aci(), std::nullopt);
    EXPECT_EQ(spy.count(), 0u) << "showing from code sends nothing";
}

TEST(ColorCombo, MixedAndByLayerStates) {
    ColorCombo plain;
    plain.set_aci(ColorCombo::MIXED);
    EXPECT_EQ(plain.currentText(), "DuWarstwy");
    EXPECT_EQ(plain.aci(), std::nullopt);
    ColorCombo bare(nullptr, false, false);
    EXPECT_EQ(bare.itemText(0), "Biały / czarny  (7)");
    bare.set_aci(ColorCombo::MIXED);
    EXPECT_EQ(bare.aci(), colors::Color(7));
    bare.set_aci(std::nullopt);
    EXPECT_EQ(bare.aci(), colors::Color(7));
    ColorCombo mixed(nullptr, true, true, "Automatyczny");
    EXPECT_EQ(mixed.itemText(0), "*różne*");
    EXPECT_EQ(mixed.itemText(1), "Automatyczny");
    mixed.set_aci(ColorCombo::MIXED);
    EXPECT_EQ(mixed.currentText(), "*różne*");
    EXPECT_EQ(mixed.aci(), colors::Color(ColorCombo::MIXED));
}

TEST(ColorCombo, UserChoicesThroughTheDialogs) {
    Dialogs d;
    ColorCombo c(nullptr, true);
    ColorSpy spy(&c, &ColorCombo::aci_chosen);
    c.set_aci(ColorCombo::MIXED);
    emit c.activated(0);  // "*różne*"
    EXPECT_EQ(spy.count(), 0u);
    emit c.activated(c.findText("Czerwony  (1)"));
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy.take(), colors::Color(1));
    emit c.activated(c.findText("DuWarstwy"));
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy.take(), std::nullopt);

    // "Inny…" cancelled shows the previous entry again, also "*różne*".
    c.set_aci(ColorCombo::MIXED);
    const int other = c.findText("Inny…");
    c.setCurrentIndex(other);
    emit c.activated(other);
    EXPECT_EQ(d.aci_start, 1);
    EXPECT_EQ(c.currentText(), "*różne*");
    EXPECT_EQ(spy.count(), 0u);
    d.aci_answer = 30;
    emit c.activated(other);
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy.take(), colors::Color(30));
    EXPECT_EQ(c.currentText(), "Kolor 30");
    emit c.activated(c.findText("Inny…"));
    EXPECT_EQ(d.aci_start, 30) << "the dialog starts at the held number";

    const int more = c.findText("Więcej kolorów…");
    emit c.activated(more);  // cancelled
    EXPECT_EQ(c.currentText(), "Kolor 30");
    EXPECT_EQ(spy.count(), 1u);
    spy.clear();
    d.rgb_answer = colors::from_rgb(1, 2, 3);
    emit c.activated(c.findText("Więcej kolorów…"));
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy.take(), colors::Color(colors::from_rgb(1, 2, 3)));
    EXPECT_EQ(c.currentText(), "RGB #010203");
}

TEST(ColorPicker, PaletteMatchingStartValuesAndTexts) {
    const colors::Rgb red = colors::aci_rgb(1);
    EXPECT_EQ(color_of_rgb(red), 1) << "exactly the palette colour of ACI 1";
    EXPECT_NE(color_of_rgb(colors::aci_rgb(7)), 7) << "never 7";
    EXPECT_EQ(color_of_rgb({1, 2, 3}), colors::from_rgb(1, 2, 3));
    // The first of equal palette entries wins.
    for (int n = 1; n <= 255; ++n) {
        if (n == 7) continue;
        const std::int64_t got = color_of_rgb(colors::aci_rgb(n));
        ASSERT_LE(got, n);
        EXPECT_EQ(colors::aci_rgb(int(got)), colors::aci_rgb(n));
    }
    EXPECT_EQ(rgb_start(std::nullopt), (colors::Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_start(ColorCombo::MIXED), (colors::Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_start(300), (colors::Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_start(5), colors::aci_rgb(5));
    EXPECT_EQ(rgb_start(colors::from_rgb(9, 8, 7)), (colors::Rgb{9, 8, 7}));
    EXPECT_EQ(aci_start(colors::from_rgb(9, 8, 7)), 1) << "a true colour starts the ACI dialog at 1";
    EXPECT_EQ(aci_start(200), 200);
    EXPECT_EQ(aci_start(std::nullopt), 1);
    EXPECT_EQ(aci_label(std::nullopt), "DuWarstwy");
    EXPECT_EQ(aci_label(-5), "DuWarstwy");
    EXPECT_EQ(aci_label(2), "Żółty");
    EXPECT_EQ(item_text(30), "Kolor 30");
    EXPECT_EQ(item_text(colors::from_rgb(0xC8, 0x78, 0x28)), "RGB #C87828");
    EXPECT_EQ(BASIC, (std::array<int, 9>{7, 1, 2, 3, 4, 5, 6, 8, 9}));
}

TEST(ColorPicker, Swatches) {
    auto img = [](const colors::Color& c, int layer = 7) {
        return swatch(c, layer).pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage bylayer = img(std::nullopt, 1);
    // Opaque to the edge: the colours with their alpha.
    EXPECT_TRUE(test::near_color(bylayer.pixelColor(0, 0), QColor("#8A8680"), test::PIXEL_TOLERANCE, true));
    EXPECT_TRUE(test::near_color(bylayer.pixelColor(13, 13), QColor("#8A8680"), test::PIXEL_TOLERANCE, true));
    EXPECT_TRUE(test::near_color(bylayer.pixelColor(2, 2), QColor("#1E1E1E"), test::PIXEL_TOLERANCE, true));
    const colors::Rgb red = colors::aci_rgb(1);
    EXPECT_TRUE(test::near_color(bylayer.pixelColor(6, 6), QColor(red.r, red.g, red.b), test::PIXEL_TOLERANCE, true));
    const QImage seven = img(7);
    EXPECT_TRUE(test::near_color(seven.pixelColor(3, 3), QColor("#FFFFFF"), test::PIXEL_TOLERANCE, true));
    EXPECT_TRUE(test::near_color(seven.pixelColor(9, 9), QColor("#000000"), test::PIXEL_TOLERANCE, true));
    EXPECT_TRUE(test::near_color(img(colors::from_rgb(200, 120, 40)).pixelColor(6, 6), QColor(200, 120, 40),
                                 test::PIXEL_TOLERANCE, true));
    EXPECT_TRUE(test::near_color(img(3).pixelColor(6, 6), QColor(0, 255, 0), test::PIXEL_TOLERANCE, true));
}

TEST(LinetypeCombo, ListStatesAndChoices) {
    LinetypeCombo c(nullptr, true);
    EXPECT_EQ(texts(c), (QStringList{"*różne*", "DuWarstwy", "Ciągła", "Ukryta (przerywana)", "Osiowa (kreska-kropka)",
                                     "Dwupunktowa"}));
    EXPECT_EQ(c.minimumWidth(), 150);
    LtSpy spy(&c, &LinetypeCombo::lt_chosen);
    c.set_lt(std::string("*mixed*"));
    EXPECT_EQ(c.currentText(), "*różne*");
    EXPECT_EQ(c.value(), std::optional<std::string>("*mixed*"));
    c.set_lt(std::string("ACAD_ISO10W100_DASHDOT"));
    EXPECT_EQ(c.currentText(), "Osiowa (kreska-kropka)");
    c.set_lt(std::string("ZUPELNIE_OBCA"));
    EXPECT_EQ(c.currentText(), "Ciągła");
    c.set_lt(std::nullopt);
    EXPECT_EQ(c.currentText(), "DuWarstwy");
    EXPECT_EQ(c.value(), std::nullopt);
    EXPECT_EQ(spy.count(), 0u);
    emit c.activated(0);
    EXPECT_EQ(spy.count(), 0u) << "choosing *różne* sends nothing";
    c.setCurrentIndex(3);
    emit c.activated(3);
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy.take(), std::optional<std::string>("HIDDEN"));
    c.setCurrentIndex(1);
    emit c.activated(1);
    ASSERT_EQ(spy.count(), 1u);
    EXPECT_EQ(spy.take(), std::nullopt);

    LinetypeCombo bare(nullptr, false, false);
    EXPECT_EQ(bare.itemText(0), "Ciągła");
    bare.set_lt(std::nullopt);
    EXPECT_EQ(bare.currentIndex(), 0) << "no entry: the first";
}

TEST(LinetypeCombo, IconsPictureThePattern) {
    auto row = [](const std::optional<std::string>& name) {
        const QImage img = lt_icon(name).pixmap(44, 14).toImage().convertToFormat(QImage::Format_ARGB32);
        std::vector<int> ink;
        for (int x = 0; x < 44; ++x) ink.push_back(qAlpha(img.pixel(x, 7)) > 128 ? 1 : 0);
        return std::make_pair(img, ink);
    };
    const auto [solid, solid_ink] = row(std::string("Continuous"));
    EXPECT_TRUE(test::near_color(solid.pixelColor(20, 7), QColor("#3A3630")));
    EXPECT_EQ(qAlpha(solid.pixel(0, 7)), 0) << "two pixels free at either end";
    int runs = 0;
    const auto [dashed, dash_ink] = row(std::string("HIDDEN"));
    for (int x = 1; x < 44; ++x) runs += dash_ink[x] && !dash_ink[x - 1];
    EXPECT_GE(runs, 2) << "the hidden line is drawn in dashes";
    const auto [bylayer, bl_ink] = row(std::nullopt);
    EXPECT_TRUE(test::near_color(bylayer.pixelColor(20, 7), QColor("#8A8680")));
    EXPECT_EQ(bl_ink, solid_ink) << "by layer is drawn continuous";
    EXPECT_EQ(lt_icon(std::nullopt, 60, 20).availableSizes().value(0), QSize(60, 20));
}

// Fitted to the choice (the status bar's pickers): the full look asks for
// the width of the entry shown, at least the minimum width, and says so each
// time another entry is shown, also when shown from code with the signals
// blocked; the picture-only look asks for the picture alone. Without the
// option a combo asks for its longest entry whatever it shows.
TEST(PictureCombo, TheFullLookFittedToTheChoiceAsksForTheEntryShown) {
    LinetypeCombo plain;
    plain.set_lt(std::nullopt);
    const int longest = plain.sizeHint().width();
    plain.set_lt(std::string("CENTER"));
    EXPECT_EQ(plain.sizeHint().width(), longest);

    LinetypeCombo c;
    c.setMinimumWidth(125);
    int told = 0;
    QObject::connect(&c, &PictureCombo::fit_changed, [&] { ++told; });
    c.set_fit_choice(true);
    c.set_lt(std::nullopt);
    EXPECT_EQ(told, 1);
    const int bylayer = c.sizeHint().width();
    EXPECT_GE(bylayer, 125);
    EXPECT_EQ(c.minimumSizeHint().width(), bylayer);
    c.set_lt(std::string("CENTER"));
    EXPECT_EQ(told, 2);
    const int centre = c.sizeHint().width();
    EXPECT_GT(centre, bylayer);
    EXPECT_LE(centre, longest);
    c.setCurrentIndex(0);  // as the user's choice sets it
    EXPECT_EQ(told, 3);
    EXPECT_EQ(c.currentText(), "DuWarstwy");
    EXPECT_EQ(c.sizeHint().width(), bylayer);
    c.set_picture_only(true);
    EXPECT_LT(c.sizeHint().width(), 60);
    c.set_lt(std::string("CENTER"));
    EXPECT_EQ(told, 4) << "the full look's width changed, though the picture is shown";
    c.set_picture_only(false);
    EXPECT_EQ(c.sizeHint().width(), centre);

    ColorCombo colour;
    int colour_told = 0;
    QObject::connect(&colour, &PictureCombo::fit_changed, [&] { ++colour_told; });
    colour.set_fit_choice(true);
    colour.set_aci(1);
    const int red = colour.sizeHint().width();
    colour.set_aci(7);
    EXPECT_EQ(colour_told, 2);
    EXPECT_GE(red, 130);
    EXPECT_GT(colour.sizeHint().width(), red) << "„Biały / czarny  (7)” is longer than „Czerwony  (1)”";
}

}  // namespace
}  // namespace vm::widgets
