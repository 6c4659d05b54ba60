#include "engine/core/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

TEST(CoreFormatGeneral, Examples) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {-3.14159265f, "-3.141593"},
        {0.5f, "0.5"},
        {12.f, "12"},
        {1e-5f, "1E-05"},
        {12345678.f, "1.234568E+07"},
        {0.f, "0"},
        {-0.f, "0"},
        {-2.25f, "-2.25"},
        {9999999.f, "9999999"},
        {10000000.f, "1E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {0.000012345f, "1.2345E-05"},
        {0.1f, "0.1"},
        {100.f, "100"},
        {1234567.f, "1234567"},
        {123.456f, "123.456"},
        {-0.001234567f, "-0.001234567"},
        {1.0000001f, "1"},  // the 8th digit is rounded away
        {2.5e-10f, "2.5E-10"},
        {3e38f, "3E+38"},
        {1999.99988f, "2000"},  // rounding carries through every digit
        {9.9999997e6f, "1E+07"},
        {1.0078125f, "1.007813"},  // an exact tie rounds away from zero
        {-1.0078125f, "-1.007813"},
        {1234568.5f, "1234569"},
        {999999.94f, "999999.9"},
        {99999999.f, "1E+08"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.text) << c.value;
}

TEST(CoreFormatGeneral, NonFinite) {
    EXPECT_EQ(FormatGeneral(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(FormatGeneral(std::numeric_limits<float>::infinity()), "Infinity");
    EXPECT_EQ(FormatGeneral(-std::numeric_limits<float>::infinity()), "-Infinity");
}

TEST(CoreParseGeneral, ReadsWhatFormatWrites) {
    const float values[] = {
        -3.14159265f, 0.5f,    12.f,  1e-5f,           12345678.f, 0.f,     -7.5f,     9999999.f,
        1e7f,         0.0001f, 1e-5f, 1.17549435e-38f, 1.4e-45f,   3.4e38f, 0.333333f, -1e-30f};
    for (float v : values) {
        const std::string text = FormatGeneral(v);
        const auto back = ParseGeneral(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(FormatGeneral(*back), text);
        EXPECT_NEAR(*back, v, std::fabs(v) * 1e-6f) << text;
    }
}

TEST(CoreParseGeneral, AcceptsPlainForms) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"1", 1.f},  {"-1", -1.f},    {"+2.5", 2.5f},    {".5", 0.5f},
        {"5.", 5.f}, {"1e3", 1000.f}, {"1E+03", 1000.f}, {"2.5e-1", 0.25f},
        {"-0", 0.f}, {"007", 7.f},    {"1e-50", 0.f},    {"123456789", 123456792.f},
    };
    for (const auto& c : cases) {
        const auto v = ParseGeneral(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_FLOAT_EQ(*v, c.value) << c.text;
    }
}

TEST(CoreParseGeneral, RejectsEverythingElse) {
    const char* bad[] = {"",     " 1", "1 ",  "1,5",  "1.2.3", "e5",  "1e",       "1e+",
                         "--1",  "+",  ".",   "NaN",  "nan",   "inf", "Infinity", "-Infinity",
                         "0x10", "1f", "abc", "1e39", "-1e39", "1.5x"};
    for (const char* t : bad) EXPECT_FALSE(ParseGeneral(t).has_value()) << '"' << t << '"';
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Saved strings come from files a player's device may have cut short or garbled: whatever the
// text, the parser answers without crashing, and what it accepts survives a second round trip.
TEST(CoreParseGeneral, GarbledTextNeverCrashesAndAcceptedValuesRoundTrip) {
    const char alphabet[] = "0123456789.eE+- x,";
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const size_t len = next() % 12;
        for (size_t k = 0; k < len; ++k) text += alphabet[next() % (sizeof alphabet - 1)];
        const auto v = ParseGeneral(text);
        if (!v) continue;
        ++accepted;
        ASSERT_TRUE(std::isfinite(*v)) << text;
        const std::string once = FormatGeneral(*v);
        const auto again = ParseGeneral(once);
        ASSERT_TRUE(again.has_value()) << text << " -> " << once;
        EXPECT_EQ(FormatGeneral(*again), once) << text;
    }
    EXPECT_GT(accepted, 100);  // the generator does reach valid numbers
}

}  // namespace
}  // namespace engine
