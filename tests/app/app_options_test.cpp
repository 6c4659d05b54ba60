/*
 * Checks ParseAppOptions on argument lists alone, without starting the game. An empty error in the
 * ParseResult means the line was accepted, and only then are its options looked at. The cases
 * cover a line with many options at once, an empty line, and lines that must be refused.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(AppOptions, ParsesEveryOption) {
    const ParseResult r = ParseAppOptions({"--headless", "--frames", "120", "--screenshot", "x.png",
                                           "--data-dir", "/tmp/d", "--size", "2048x1536", "--dpi",
                                           "264", "--scene", "Demo", "--software", "--touch",
                                           "--picture", "p.png", "--server", "https://a.b/api"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    const AppOptions& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, "x.png");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.width, 2048);
    EXPECT_EQ(o.height, 1536);
    EXPECT_EQ(o.dpi, 264.f);
    EXPECT_EQ(o.scene, "Demo");
    EXPECT_TRUE(o.software);
    EXPECT_TRUE(o.touch);
    EXPECT_EQ(o.picture, "p.png");
    EXPECT_EQ(o.server, "https://a.b/api");
}

TEST(AppOptions, DefaultsAndZeroFrames) {
    ParseResult r = ParseAppOptions({});
    EXPECT_TRUE(r.error.empty());
    EXPECT_FALSE(r.options.headless);
    // Empty means the option was not given, which differs from the 0 parsed below; an empty
    // optional would not compare equal to 0.
    EXPECT_FALSE(r.options.frames.has_value());
    EXPECT_EQ(r.options.width, 1280);
    r = ParseAppOptions({"--frames", "0"});
    EXPECT_EQ(r.options.frames, 0);
}

TEST(AppOptions, RejectsBadValues) {
    // Each row is a whole command line with one fault. "nan" needs its own row because every
    // ordered comparison with NaN is false, so a plain "not above zero" test could miss it.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames", "-1"}, {"--frames", "1.5"}, {"--frames", ""},       {"--size", "100"},
        {"--size", "x100"}, {"--size", "100x"},  {"--size", "99999x10"}, {"--dpi", "0"},
        {"--dpi", "nan"},   {"--screenshot"},    {"--data-dir", ""},     {"extra"},
        {"--picture", ""},  {"--server", ""},    {"--picture"},
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(ParseAppOptions(args).error.empty()) << joined;
    }
}

}  // namespace
}  // namespace app
