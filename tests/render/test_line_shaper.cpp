// Line advances shaped from the fonts' tables against Qt's own measure of
// the same line, to the bit, with the system's fonts (offscreen Qt
// application; the families the project installs).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include "render/fonts.h"
#include "render/line_shaper.h"

using namespace vm;

namespace {

// Random plain Latin lines: letters that kern, Polish letters, digits,
// spaces and the punctuation of notes and dimensions.
std::vector<QString> random_lines(unsigned seed, int count) {
    const QString alphabet = QString::fromUtf16(
        u"AVTWYLPFvwyoaer ffil.,;:-()[]0123456789 \u0105\u0107\u0119\u0142\u0144\u00F3\u015B\u017A\u017C"
        u"\u0104\u0106\u0118\u0141\u0143\u00D3\u015A\u0179\u017B\u00B0\u00B1\u00D8\u00A0\u2013\u201E\u201D\u2026\u20AC");
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> len(1, 60), pick(0, static_cast<int>(alphabet.size()) - 1);
    std::vector<QString> out;
    for (int i = 0; i < count; ++i) {
        QString s;
        for (int k = len(rng); k > 0; --k) s += alphabet[pick(rng)];
        out.push_back(s);
    }
    return out;
}

struct Face {
    const char* family;
    bool bold, italic;
};

class LineShaper : public ::testing::TestWithParam<Face> {};

TEST_P(LineShaper, AnswersAsQtMeasuresToTheBit) {
    const Face f = GetParam();
    const QFont font = fonts::make_font(f.family, f.bold, f.italic);
    const QFontMetricsF metrics(font);
    int answered = 0;
    for (const QString& line : random_lines(7, 400)) {
        const auto ours = line_shaper::advance_px(font, line);
        if (!ours) continue;
        ++answered;
        ASSERT_EQ(*ours, metrics.horizontalAdvance(line)) << line.toStdString() << " in " << f.family;
    }
    // The project's fonts are trusted: the measure is not left to Qt.
    EXPECT_EQ(answered, 400) << f.family << " (" << QFontInfo(font).family().toStdString() << ")";
}

INSTANTIATE_TEST_SUITE_P(Families, LineShaper,
                         ::testing::Values(Face{"", false, false}, Face{"Arial", true, false},
                                           Face{"DejaVu Sans", false, true}, Face{"DejaVu Serif", true, true},
                                           Face{"Liberation Serif", false, false},
                                           Face{"Liberation Mono", false, false},
                                           Face{"Times New Roman", true, true}));

// Where Qt's engine measures otherwise (full hinting rounds every advance
// to whole pixels), the font fails its probe and every line is left to Qt.
TEST(LineShaperLines, AFontMeasuredOtherwiseIsLeftToQt) {
    QFont hinted = fonts::make_font("DejaVu Sans");
    hinted.setHintingPreference(QFont::PreferFullHinting);
    const QFont plain = fonts::make_font("DejaVu Sans");
    bool differs = false;
    for (const QString& line : random_lines(5, 100)) {
        const double qt = QFontMetricsF(hinted).horizontalAdvance(line);
        differs = differs || qt != QFontMetricsF(plain).horizontalAdvance(line);
        if (const auto ours = line_shaper::advance_px(hinted, line)) {
            ASSERT_EQ(*ours, qt) << line.toStdString();
            EXPECT_FALSE(differs);
        }
    }
}

TEST(LineShaperLines, KerningOffIsMeasuredWithout) {
    QFont font = fonts::make_font("DejaVu Sans");
    font.setKerning(false);
    int answered = 0;
    for (const QString& line : random_lines(9, 100)) {
        const auto ours = line_shaper::advance_px(font, line);
        if (!ours) continue;
        ++answered;
        ASSERT_EQ(*ours, QFontMetricsF(font).horizontalAdvance(line)) << line.toStdString();
    }
    EXPECT_EQ(answered, 100);
    EXPECT_NE(*line_shaper::advance_px(font, u"AVATAR"), *line_shaper::advance_px(fonts::make_font("DejaVu Sans"), u"AVATAR"));
}

TEST(LineShaperLines, PlainLatinOnly) {
    struct Case {
        const char16_t* line;
        bool plain;
    };
    const Case cases[] = {
        {u"Blacha 2 mm", true},
        {u"Za\u017C\u00F3\u0142\u0107 \u00D820 \u00B10,1 10\u00B0", true},
        {u"\u201Ecytat\u201D \u2013 \u2026 \u20AC", true},
        {u"", true},
        {u"a\tb", false},             // a tab: placed by the line's layout
        {u"soft\u00ADhyphen", false},  // hidden or shown by the layout
        {u"\u041F\u0440\u0438\u0432\u0435\u0442", false},  // Cyrillic: an item of its own in Qt
        {u"\u05E9\u05DC\u05D5\u05DD", false},              // Hebrew: right to left
        {u"e\u0301", false},                               // a combining mark
        {u"\u2300 12", false},                             // diameter sign: the symbol fallback's
        {u"a\u200Fb", false},                              // a direction mark
        {u"\U0001F600", false},                            // beyond the basic plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(line_shaper::plain_latin(QStringView(c.line)), c.plain) << QString::fromUtf16(c.line).toStdString();
}

TEST(LineShaperLines, OtherLinesAreLeftToQt) {
    const QFont font = fonts::make_font("DejaVu Sans");
    EXPECT_FALSE(line_shaper::advance_px(font, u"\u041F\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_FALSE(line_shaper::advance_px(font, u"a\tb"));
    EXPECT_FALSE(line_shaper::advance_px(font, QString(1001, QLatin1Char('x'))));
    EXPECT_TRUE(line_shaper::advance_px(font, QString(1000, QLatin1Char('x'))));
    // A font at a point size (not the reference pixel size) is not one the
    // emulation knows: left to Qt.
    QFont points = font;
    points.setPointSizeF(12.0);
    EXPECT_FALSE(line_shaper::advance_px(points, u"Blacha"));
}

// A letter the main family lacks is taken by Qt from the fallback family;
// such a line is left to Qt, and the width the model gets is still Qt's.
TEST(LineShaperLines, MissingLettersAreLeftToQt) {
    const QFont font = fonts::make_font("Liberation Sans");
    const QString line = QString::fromUtf16(u"x \u1EFA y");  // not in Liberation Sans
    const QFontMetricsF metrics(font);
    if (!QRawFont::fromFont(font).supportsCharacter(QChar(0x1EFA))) {
        EXPECT_FALSE(line_shaper::advance_px(font, line));
    }
    const double cap = fonts::cap_height_px("Liberation Sans");
    EXPECT_EQ(*fonts::text_width(line.toStdString(), "Liberation Sans"), metrics.horizontalAdvance(line) / cap);
}

TEST(LineShaperLines, TheModelsWidthsAreQtsMeasure) {
    for (const QString& line : random_lines(11, 200)) {
        const std::string utf8 = line.toStdString();
        const QFont font = fonts::make_font("Arial", true, false);
        EXPECT_EQ(*fonts::text_width(utf8, "Arial", true, false),
                  QFontMetricsF(font).horizontalAdvance(line) / fonts::cap_height_px("Arial", true, false))
            << utf8;
    }
}

TEST(LineShaperLines, ThreadsMeasureAlike) {
    const QFont font = fonts::make_font("DejaVu Sans");
    const std::vector<QString> lines = random_lines(3, 300);
    std::vector<double> expect;
    for (const QString& l : lines) expect.push_back(QFontMetricsF(font).horizontalAdvance(l));
    std::vector<std::thread> pool;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&, t] {
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (line_shaper::advance_px(font, lines[i]).value_or(-1.0) != expect[i]) ++wrong[t];
        });
    for (std::thread& th : pool) th.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace
