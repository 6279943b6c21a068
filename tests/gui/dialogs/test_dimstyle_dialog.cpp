// The dimension-style dialog's pieces that a driver script does not reach:
// the stored default read back (empty, unreadable, a bad field), the nearest
// ISO scale on an exact tie, the sample's own drawing and its centre marks
// painted in the chosen colour, and the dialog leaving the drawing alone.
// A user's steps go through `vmprobe dialog dimstyle` (tests/tools/).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QSettings>

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "gui/dialogs/dimstyle_dialog.h"
#include "support/pixels.h"
#include "support/settings_store.h"

namespace vm::dialogs {
namespace {

using dimstyle::DimStyle;

TEST(DimStyleDialog, SavedDefaultIsNothingForEmptyOrUnreadableTexts) {
    test::ScopedSettingsStore store;
    QSettings s("Halvern", "Ostranvelde");
    EXPECT_FALSE(saved_default(s)) << "no key";
    for (const char* bad : {"", "   ", "nie json", "[1, 2]", "{\"text_h\": ", "42"}) {
        s.setValue(QString::fromStdString(std::string(DEFAULT_KEY)), QString(bad));
        EXPECT_FALSE(saved_default(s)) << bad;
    }
    // A readable object: each field on its own, a bad one keeps the factory value.
    s.setValue("dimstyle_default", R"({"text_h": 5, "arrow": "duża", "decimals": 9, "unit": "tak"})");
    const auto st = saved_default(s);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->text_h, 5.0);
    EXPECT_EQ(st->arrow, DimStyle{}.arrow);
    EXPECT_EQ(st->decimals, dimstyle::MAX_DECIMALS);
    EXPECT_TRUE(st->unit);
}

TEST(DimStyleDialog, SavedDefaultRoundTripsThroughTheDialog) {
    test::ScopedSettingsStore store;
    QSettings s("Halvern", "Ostranvelde");
    Document doc;
    DimStyle st;
    st.text_h = 2.5;
    st.arrow_kind = ArrowKind::Dot;
    st.color_text = 3;
    DimStyleDialog d(doc, &s);
    d.load(st, std::nullopt);
    d.save_default();
    s.sync();
    EXPECT_EQ(test::stored_setting(store.file(), "dimstyle_default").has_value(), true);
    const auto back = saved_default(s);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->to_dict(), st.to_dict());
}

TEST(DimStyleDialog, NearestIsoScaleTakesTheLargerOnATie) {
    Document doc;
    DimStyleDialog d(doc);
    auto* scale = d.findChild<QComboBox*>("scale");
    ASSERT_TRUE(scale);
    // 0.75 lies exactly between 1:1 and 1:2 when 1 / (1 / 0.75) gives 0.75 back.
    const double k = 1.0 / 0.75;
    ASSERT_EQ(1.0 / k, 0.75);
    d.load(DimStyle{}, k);
    EXPECT_EQ(scale->currentText(), "1:1");
    EXPECT_EQ(d.scale_k(), 1.0);
    d.load(DimStyle{}, 3.0);
    EXPECT_EQ(scale->currentText(), "1:5");
    d.load(DimStyle{}, 1e6);  // far below every ISO scale
    EXPECT_EQ(scale->currentText(), "1:500");
    d.load(DimStyle{}, std::nullopt);
    EXPECT_TRUE(d.is_auto());
}

TEST(DimStyleDialog, TheDialogLeavesTheDrawingAlone) {
    Document doc;
    doc.add(make<Line>(Pt{0, 0}, Pt{1500, 1000}));
    doc.dim_style->text_h = 7;
    doc.dimscale_auto = false;
    doc.set_dimscale(20, false);
    const auto before = doc.dim_style->to_dict();
    {
        DimStyleDialog d(doc);
        EXPECT_FALSE(d.is_auto());
        EXPECT_EQ(d.scale_k(), 20.0);
        EXPECT_EQ(d.style().text_h, 7.0);
        d.load(DimStyle{}, std::nullopt);  // as "Ustawienia fabryczne"
        EXPECT_EQ(d.scale_k(), 10.0) << "the automatic k computed at the opening";
        d.accept();
    }
    EXPECT_EQ(doc.dim_style->to_dict(), before);
    EXPECT_EQ(doc.dimscale, 20.0);
    EXPECT_FALSE(doc.dimscale_auto);
}

TEST(DimStyleDialog, TheSampleHoldsItsPlateHoleAndFiveDimensions) {
    StylePreview p;
    const Document& doc = p.document();
    EXPECT_TRUE(doc.layers.contains("WYMIARY"));
    EXPECT_TRUE(doc.layers.contains("OSIE"));
    ASSERT_EQ(p.dimensions().size(), 5u);
    // Plate, circle, two centre-mark lines and the five dimensions.
    EXPECT_EQ(doc.entities.size(), 9u);
    const Dimension& height = *p.dimensions()[1];
    EXPECT_EQ(height.tol, TolKind::Dev);
    EXPECT_DOUBLE_EQ(height.tol_up, 0.2);
    EXPECT_DOUBLE_EQ(height.tol_low, -0.1);
    EXPECT_NEAR(p.dimensions()[4]->measurement(), 10.0, 1e-9) << "the corner arc's radius";
    EXPECT_NEAR(p.dimensions()[3]->measurement(), 16.0, 1e-9) << "the hole's diameter";
}

// Reddish pixels: what ACI 1 draws on either background.
int red_pixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

TEST(DimStyleDialog, TheSampleDrawsCentreMarksInTheChosenColour) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        StylePreview p(dark);
        p.resize(480, 360);
        DimStyle st;
        QImage by_layer = p.grab().toImage();
        EXPECT_TRUE(vm::test::near_color(by_layer.pixelColor(2, 2), dark ? QColor("#1E1E1E") : QColor(Qt::white)));
        EXPECT_EQ(red_pixels(by_layer), 0) << "DuWarstwy: the OSIE layer's colour 7";
        st.color_center = 1;
        p.set_style(st);
        const QImage red = p.grab().toImage();
        EXPECT_GT(red_pixels(red), 20) << "the centre marks in red";
        // The centre marks only: the dimensions stay in their layer's colour.
        st.color_center.reset();
        st.color_dim = 1;
        p.set_style(st);
        EXPECT_GT(red_pixels(p.grab().toImage()), 20);
        EXPECT_FALSE(p.document().dim_style->color_center);
    }
}

}  // namespace
}  // namespace vm::dialogs
