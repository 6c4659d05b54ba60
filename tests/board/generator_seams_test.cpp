// Assembled pieces cover the picture exactly once: along every shared edge of every grid from
// 2 x 2 to 35 x 35, a tab and the blank facing it neither overlap nor leave a gap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "engine/render/image_ops.h"
#include "engine/render/sprite_renderer.h"
#include "generator_fixture.h"

namespace board {
namespace {

using testing::GeneratorTest;

// Places every piece texture where its sprite sits in the solved puzzle and adds up the alphas
// per picture pixel. With TopLeft anchoring a piece's texture starts at world
// position - pivot * size, and world (X / ppu, (Y - PH) / ppu) is picture pixel (X, Y). Returns
// the number of pixels whose sum is off by more than `tolerance` (out of 255), counting also
// visible piece pixels that show another colour than the picture has there.
int CountSeamFaults(const PuzzleController& controller, const engine::Texture2D& picture, int ppu,
                    int tolerance, std::string& firstFault) {
    const int PW = picture.width(), PH = picture.height();
    const auto& source = picture.GetPixels32();
    std::vector<int> sum(static_cast<size_t>(PW) * PH, 0);
    int colourFaults = 0;
    for (engine::Transform* piece : controller.transform()->children()) {
        auto* renderer = piece->GetComponent<engine::SpriteRenderer>();
        const engine::Sprite& sprite = *renderer->sprite;
        const auto& texture = *sprite.texture();
        const int w = texture.width(), h = texture.height();
        const engine::Vector3 p = piece->localPosition();
        const int x0 = static_cast<int>(std::lround(p.x * ppu - sprite.pivot().x * w));
        const int y0 = static_cast<int>(std::lround(p.y * ppu - sprite.pivot().y * h + PH));
        const auto& px = texture.GetPixels32();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int X = x0 + x, Y = y0 + y;
                const engine::Color32 c = px[static_cast<size_t>(y) * w + x];
                if (X < 0 || Y < 0 || X >= PW || Y >= PH) {
                    if (c.a != 0) ++colourFaults;  // a visible pixel off the picture
                    continue;
                }
                const size_t at = static_cast<size_t>(Y) * PW + X;
                sum[at] += c.a;
                const engine::Color32 want = source[at];
                if (c.a != 0 && (c.r != want.r || c.g != want.g || c.b != want.b)) ++colourFaults;
            }
        }
    }
    int faults = colourFaults;
    for (int Y = 0; Y < PH; ++Y)
        for (int X = 0; X < PW; ++X) {
            const int s = sum[static_cast<size_t>(Y) * PW + X];
            if (std::abs(s - 255) > tolerance) {
                if (firstFault.empty())
                    firstFault = "pixel " + std::to_string(X) + "," + std::to_string(Y) +
                                 " alpha sum " + std::to_string(s);
                ++faults;
            }
        }
    if (colourFaults && firstFault.empty()) firstFault = "colours differ from the picture";
    return faults;
}

// Every pixel's colour names its place, so a piece showing a shifted block is caught.
engine::TexturePtr CoordinatePicture(int width, int height) {
    auto picture = std::make_shared<engine::Texture2D>(width, height);
    auto& px = picture->pixels32();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[static_cast<size_t>(y) * width + x] = {
                static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4)), 255};
    picture->Apply();
    return picture;
}

// One case per column count, so the sweep runs in parallel under ctest.
class GeneratorSeamSweep : public GeneratorTest, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratorSeamSweep, EverySharedEdgeOfEveryGridIsComplementary) {
    constexpr int kPpu = 100;
    constexpr int kTolerance = 2;  // 8-bit rounding of a and 1 - a
    // The knobs at a quarter of their size: the base size follows them down to 48..96 mask
    // pixels, which keeps a sweep over 1156 grids quick while the shapes stay the real ones.
    std::vector<engine::TexturePtr> knobs;
    for (auto shape : {tools::KnobShape::Smooth, tools::KnobShape::Square, tools::KnobShape::Arrow})
        knobs.push_back(engine::ImageOps::Scale(testing::KnobTexture(shape), 24, 12));
    generator->elementBaseSize = 50;
    int failures = 0;
    const int cols = GetParam();
    {
        for (int rows = 2; rows <= 35; ++rows) {
            // Small cells of uneven size, so picture pixels per mask pixel are never round.
            const int PW = cols * 9 + (cols * 5) % 7;
            const int PH = rows * 8 + (rows * 3) % 5;
            generator->subElement = knobs[static_cast<size_t>((cols + rows) % 3)];
            generator->cols = cols;
            generator->rows = rows;
            generator->pixelsPerUnit = kPpu;
            auto picture = CoordinatePicture(PW, PH);
            PuzzleController* controller = generator->CreatePuzzleFromImage(picture);
            ASSERT_NE(controller, nullptr) << cols << "x" << rows;
            std::string first;
            const int faults = CountSeamFaults(*controller, *picture, kPpu, kTolerance, first);
            if (faults != 0 && ++failures <= 5)
                ADD_FAILURE() << cols << "x" << rows << " (" << PW << "x" << PH << "): " << faults
                              << " faulty pixels, first " << first;
            engine::DestroyImmediate(controller->gameObject());
        }
    }
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Columns, GeneratorSeamSweep, ::testing::Range(2, 36),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Columns";
                         });

TEST_F(GeneratorTest, SeamsHoldAtTheDefaultScaleAndForTranslucentKnobEdges) {
    // A real-sized picture cut at the default base size: the soft knob edges add up to one.
    generator->cols = 7;
    generator->rows = 5;
    generator->pixelsPerUnit = 200;
    for (auto shape :
         {tools::KnobShape::Smooth, tools::KnobShape::Square, tools::KnobShape::Arrow}) {
        SCOPED_TRACE(tools::KnobName(shape));
        generator->subElement = testing::KnobTexture(shape);
        auto picture = CoordinatePicture(1403, 1001);
        PuzzleController* controller = generator->CreatePuzzleFromImage(picture);
        ASSERT_NE(controller, nullptr);
        std::string first;
        EXPECT_EQ(CountSeamFaults(*controller, *picture, 200, 2, first), 0) << first;
        engine::DestroyImmediate(controller->gameObject());
    }
}

}  // namespace
}  // namespace board
