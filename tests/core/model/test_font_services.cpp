// The installed font services: what the guard puts back, and what the
// model answers with fonts and without.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/model/entities.h"
#include "core/model/font_services.h"
#include "core/model/lasertext.h"
#include "support/fake_fonts.h"

using namespace vm;

namespace {

std::shared_ptr<test::FakeFonts> font_of_width(double w) {
    auto f = std::make_shared<test::FakeFonts>();
    f->width = [w](std::string_view) -> std::optional<double> { return w; };
    return f;
}

}  // namespace

TEST(FontServices, GuardPutsBackThePreviousServicesEvenWhenTheBodyThrows) {
    const auto outer = font_of_width(1.0);
    const auto inner = font_of_width(2.0);
    const FontServices* const before = font_services();
    {
        const ScopedFontServices a(outer);
        EXPECT_EQ(font_services(), outer.get());
        EXPECT_THROW(
            {
                const ScopedFontServices b(inner);
                EXPECT_EQ(font_services(), inner.get());
                throw std::runtime_error("a failed check");
            },
            std::runtime_error);
        EXPECT_EQ(font_services(), outer.get());
        {
            const ScopedFontServices none(nullptr);  // "no fonts" inside fonts
            EXPECT_EQ(font_services(), nullptr);
        }
        EXPECT_EQ(font_services(), outer.get());
    }
    EXPECT_EQ(font_services(), before);
    // The guard holds its services: they live while installed.
    std::weak_ptr<test::FakeFonts> gone;
    {
        auto temporary = font_of_width(3.0);
        gone = temporary;
        const ScopedFontServices use(std::move(temporary));
        EXPECT_FALSE(gone.expired());
    }
    EXPECT_TRUE(gone.expired());
}

TEST(FontServices, TextsAreMeasuredByTheInstalledServicesOrEstimated) {
    const ScopedFontServices none(nullptr);
    Text t;
    t.height = 2;
    const double estimate = 2 * 2 * Text::CHAR_W;
    EXPECT_DOUBLE_EQ(t.line_width("AB"), estimate);
    {
        const ScopedFontServices use(font_of_width(0.25));
        EXPECT_DOUBLE_EQ(t.line_width("AB"), 0.5);
        // No value from the services (no engine ready): the estimate.
        const ScopedFontServices silent(std::make_shared<test::FakeFonts>());
        EXPECT_DOUBLE_EQ(t.line_width("AB"), estimate);
    }
    EXPECT_DOUBLE_EQ(t.line_width("AB"), estimate);
}

TEST(FontServices, LaserTextsNeedReadyServices) {
    {
        const ScopedFontServices none(nullptr);
        EXPECT_FALSE(lasertext::available());
    }
    auto f = std::make_shared<test::FakeFonts>();
    const ScopedFontServices use(f);
    EXPECT_TRUE(lasertext::available());
    f->is_ready = false;
    EXPECT_FALSE(lasertext::available());
}
