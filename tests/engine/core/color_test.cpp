/*
 * Pins down the edges of colour handling: rounding and clamping to bytes, clamped blending,
 * tolerant equality, and hex parsing that writes its output only on success.
 */
#include "engine/core/color.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(CoreColor, ToColor32RoundsAndClamps) {
    // 0.5 * 255 = 127.5 rounds up to 128, and an alpha of 2 clamps to 255.
    EXPECT_EQ(Color(1, 0, 0.5f, 2).ToColor32(), (Color32{255, 0, 128, 255}));
    EXPECT_EQ(Color(-1, 0.999f, 0.002f, 0).ToColor32(), (Color32{0, 255, 1, 0}));
    EXPECT_EQ(Color(Color32{10, 20, 30, 40}).ToColor32(), (Color32{10, 20, 30, 40}));
}

TEST(CoreColor, LerpAndEquality) {
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 3), Color::white());
    // The tolerance lies between these two offsets: 5e-6 counts as equal, 5e-5 does not.
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f), Color(0.1f + 5e-6f, 0.2f, 0.3f));
    EXPECT_NE(Color(0.1f, 0.2f, 0.3f), Color(0.1f + 5e-5f, 0.2f, 0.3f));
}

TEST(CoreColor, TryParseHtml) {
    Color c;
    ASSERT_TRUE(Color::TryParseHtml("#FF8000", c));
    EXPECT_EQ(c.ToColor32(), (Color32{255, 128, 0, 255}));
    // Eight digits put alpha last, 0x40 = 64; with six, alpha is 255.
    ASSERT_TRUE(Color::TryParseHtml("#ff800040", c));
    EXPECT_EQ(c.ToColor32(), (Color32{255, 128, 0, 64}));
    const Color before = c;
    for (const char* bad : {"FF8000", "#FF800", "#GG8000", "#FF80001", "", "#"})
        EXPECT_FALSE(Color::TryParseHtml(bad, c)) << bad;
    EXPECT_FALSE(Color::TryParseHtml(nullptr, c));
    EXPECT_EQ(c, before);  // untouched on failure
}

}  // namespace
}  // namespace engine
