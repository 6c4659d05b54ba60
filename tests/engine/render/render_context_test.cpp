// The CPU device: reading back what was drawn (the part of the asked rectangle that lies on the
// target, bottom row first), and which pixels a frame draws again.
#include "engine/render/render_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

// Which pixels a frame redraws: the calls it shares with the frame shown, in the same order,
// keep their pixels; every other call's pixels are drawn again; what cannot be bounded is drawn
// in full. Either way the target ends up as a full redraw of the frame would leave it.
struct Sprite {
    Rect rect;
    Color color;
    bool textured = false;
};
struct Frame {
    std::vector<Sprite> sprites;
    std::optional<Rect> clip;
};

void DrawFrame(RenderContext& ctx, const Frame& f, const Texture2D& tex) {
    ctx.Fill(Rect(0, 0, 64, 48), Color::black());
    ctx.SetClipRect(f.clip);
    for (const Sprite& s : f.sprites) {
        if (s.textured)
            ctx.DrawTexture(&tex, s.rect, Rect(0, 0, 1, 1), s.color);
        else
            ctx.DrawRect(s.rect, s.color);
    }
    ctx.SetClipRect(std::nullopt);
}

std::vector<uint32_t> Pixels(RenderContext& ctx) {
    const uint32_t* p = ctx.cpuPixels();
    return {p, p + static_cast<size_t>(ctx.width()) * ctx.height()};
}

bool Covers(const std::vector<DeviceRect>& damage, int x, int y) {
    for (const DeviceRect& r : damage)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
}

TEST(RenderContextTest, AFrameRedrawsOnlyThePixelsOfTheCallsThatChanged) {
    const Color red = Color::red(), half{0, 1, 0, 0.5f};
    const Frame two{{{Rect(4, 4, 8, 8), red}, {Rect(40, 30, 8, 8), half, true}}, std::nullopt};
    Frame moved = two;
    moved.sprites[0].rect = Rect(10, 4, 8, 8);
    Frame swapped{{two.sprites[1], two.sprites[0]}, std::nullopt};
    Frame overlapping{{{Rect(4, 4, 20, 20), red}, {Rect(10, 10, 20, 20), half}}, std::nullopt};
    Frame overlapSwapped{{overlapping.sprites[1], overlapping.sprites[0]}, std::nullopt};
    Frame clipped = two;
    clipped.clip = Rect(0, 0, 8, 48);
    Frame everywhere{{{Rect(0, 0, 64, 48), half}}, std::nullopt};
    enum What { None, Some, All };
    struct Case {
        const char* name;
        Frame before, after;
        What redrawn;
        // Device pixels (origin top-left) that must be redrawn, and one that must not.
        std::vector<std::pair<int, int>> in;
        std::pair<int, int> out;
        bool retexture = false, force = false, readPartWay = false;
    } cases[] = {
        {"the same frame", two, two, None, {}, {6, 38}},
        {"a sprite moved", two, moved, Some, {{5, 38}, {16, 38}}, {42, 12}},
        {"its texture changed", two, two, Some, {{42, 12}}, {6, 38}, true},
        // Apart, their order changes no pixel, but each is a call the other frame has elsewhere.
        {"two apart in the other order", two, swapped, Some, {{42, 12}}, {30, 30}},
        // Where only the one that stays in place reaches, nothing changes.
        {"two overlapping in the other order",
         overlapping,
         overlapSwapped,
         Some,
         {{20, 30}, {28, 20}},
         {6, 40}},
        {"the clip cut a sprite", two, clipped, Some, {{6, 38}, {42, 12}}, {30, 30}},
        {"all of the screen", two, everywhere, All, {}, {}},
        {"forced", two, two, All, {}, {}, false, true},
        {"read part-way", two, moved, All, {}, {}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D tex(4, 4);
        for (Color32& p : tex.pixels32()) p = Color32{200, 100, 50, 255};
        tex.Apply();
        RenderContext ctx(64, 48);
        ctx.BeginFrame();
        DrawFrame(ctx, c.before, tex);
        ctx.EndFrame();
        if (c.retexture) {
            tex.pixels32()[5] = Color32{0, 0, 255, 128};
            tex.Apply();
        }
        ctx.BeginFrame();
        DrawFrame(ctx, c.after, tex);
        if (c.readPartWay) ctx.ReadPixels(Rect(0, 0, 1, 1));
        EXPECT_EQ(ctx.EndFrame(c.force), c.redrawn != None);
        const std::vector<DeviceRect>& damage = ctx.frameDamage();
        switch (c.redrawn) {
            case None:
                EXPECT_TRUE(damage.empty());
                break;
            case Some:
                for (const auto& [x, y] : c.in) EXPECT_TRUE(Covers(damage, x, y)) << x << "," << y;
                EXPECT_FALSE(Covers(damage, c.out.first, c.out.second));
                break;
            case All:
                ASSERT_EQ(damage.size(), 1u);
                EXPECT_EQ(damage[0], (DeviceRect{0, 0, 64, 48}));
                break;
        }
        RenderContext fresh(64, 48);
        fresh.BeginFrame();
        DrawFrame(fresh, c.after, tex);
        fresh.EndFrame();
        EXPECT_EQ(Pixels(ctx), Pixels(fresh));
    }
}

// The first frame, and the first after a resize, have nothing to keep.
TEST(RenderContextTest, AFrameOnANewTargetIsDrawnInFull) {
    Texture2D tex(2, 2);
    RenderContext ctx(64, 48);
    const Frame f{{{Rect(4, 4, 8, 8), Color::red()}}, std::nullopt};
    for (const auto& [w, h] : {std::pair{64, 48}, std::pair{64, 48}, std::pair{32, 48}}) {
        if (w != ctx.width()) ctx.SetTargetSize(w, h);
        ctx.BeginFrame();
        DrawFrame(ctx, f, tex);
        const bool presented = ctx.EndFrame();
        if (w == 64 && presented) {
            ASSERT_EQ(ctx.frameDamage().size(), 1u);
            EXPECT_EQ(ctx.frameDamage()[0], (DeviceRect{0, 0, 64, 48}));
        }
    }
    ASSERT_EQ(ctx.frameDamage().size(), 1u);
    EXPECT_EQ(ctx.frameDamage()[0], (DeviceRect{0, 0, 32, 48}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The CPU device samples a texture's own pixels when it draws, not a copy made at upload: a draw
// recorded before the texture changes (new pixels, a new size, a new buffer) reads what the
// texture holds when the frame is drawn, through no pointer the change left behind.
TEST(RenderContextTest, RecordedDrawsReadTheTextureAsItIsWhenDrawn) {
    const Color32 green{0, 255, 0, 255};
    struct Case {
        const char* name;
        void (*change)(Texture2D&, Color32);
    } cases[] = {
        {"pixels written and applied",
         [](Texture2D& t, Color32 c) {
             for (Color32& p : t.pixels32()) p = c;
             t.Apply();
         }},
        {"resized and applied",
         [](Texture2D& t, Color32 c) {
             t.Resize(3, 5);
             for (Color32& p : t.pixels32()) p = c;
             t.Apply();
         }},
        {"given a new buffer",
         [](Texture2D& t, Color32 c) {
             t.SetPixels32(std::vector<Color32>(t.GetPixels32().size(), c));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D tex(16, 16);
        for (Color32& p : tex.pixels32()) p = Color32{255, 0, 0, 255};
        tex.Apply();
        RenderContext ctx(8, 6);
        ctx.BeginFrame();
        ctx.DrawTexture(&tex, Rect(0, 0, 8, 6), Rect(0, 0, 1, 1), Color::white());
        ctx.Flush();
        c.change(tex, green);
        ctx.EndFrame();
        const std::vector<Color32> px = ctx.ReadPixels(Rect(0, 0, 8, 6));
        ASSERT_EQ(px.size(), 48u);
        EXPECT_EQ(std::count(px.begin(), px.end(), green), 48);
    }
}

}  // namespace
}  // namespace engine
