// Reading back what was drawn, on the CPU device: the part of the asked rectangle that lies on
// the target, bottom row first.
#include "engine/render/render_context.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RenderContextTest, ReadPixelsReturnsThePartOfTheRectangleOnTheTarget) {
    RenderContext ctx(4, 3);
    const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    ctx.Fill(Rect(0, 0, 4, 3), Color::red());
    ctx.Fill(Rect(0, 0, 1, 1), Color::blue());  // the bottom-left pixel
    struct Case {
        const char* name;
        Rect rect;
        size_t pixels;
        Color32 first;
    } cases[] = {
        {"whole target", Rect(0, 0, 4, 3), 12, blue},
        {"over the bottom-left corner", Rect(-2, -2, 3, 3), 1, blue},
        {"over the top-right corner", Rect(2, 1, 10, 10), 4, red},
        {"larger than the target", Rect(-5, -5, 20, 20), 12, blue},
        {"beside the target", Rect(4, 0, 2, 2), 0, {}},
        {"above the target", Rect(0, 3, 4, 1), 0, {}},
        {"empty", Rect(1, 1, 0, 2), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Color32> px = ctx.ReadPixels(c.rect);
        ASSERT_EQ(px.size(), c.pixels);
        if (!px.empty()) {
            EXPECT_EQ(px.front(), c.first);
        }
    }
}

}  // namespace
}  // namespace engine
