// The three tab pictures: the committed resources are what the knob tool draws, their size fits
// the default base size, and each knob is a knob (joined to the piece, wider at its head than
// at its neck so neighbours interlock).
#include <gtest/gtest.h>

#include <string>

#include "board/puzzle_generator.h"
#include "board/tab_pictures.h"
#include "engine/io/files.h"
#include "generator_fixture.h"
#include "tests/support/engine_reset.h"
#include "tools/knob_art.h"

namespace board {
namespace {

// Counts the pixels of one row that are at least half opaque, wherever they lie, so the soft edge
// pixels below 128 do not widen the result.
int OpaqueRun(const tools::KnobPicture& k, int row) {
    int n = 0;
    for (int x = 0; x < k.width; ++x) n += k.alpha[static_cast<size_t>(row) * k.width + x] >= 128;
    return n;
}

TEST(KnobPictures, ResourcesMatchTheToolAndFitTheDefaultBaseSize) {
    engine::Files::SetResourcePath(TESSELLAR_RESOURCE_DIR);
    for (auto shape :
         {tools::KnobShape::Smooth, tools::KnobShape::Square, tools::KnobShape::Arrow}) {
        SCOPED_TRACE(tools::KnobName(shape));
        const tools::KnobPicture drawn = tools::DrawKnob(shape);
        auto loaded = LoadTabPicture(tools::KnobName(shape));
        ASSERT_TRUE(loaded) << "run make_knobs and commit resources/knobs";
        // Matching sizes are required first, because the pixel loop uses one index for both
        // pictures.
        ASSERT_EQ(loaded->width(), drawn.width);
        ASSERT_EQ(loaded->height(), drawn.height);
        for (size_t i = 0; i < drawn.alpha.size(); ++i)
            ASSERT_EQ(loaded->GetPixels32()[i].a, drawn.alpha[i]) << "pixel " << i << " is stale";
        // Together these two lines keep the width between 50 and 100, a quarter to a half of the
        // base size 200.
        EXPECT_LE(2 * drawn.width, 200);
        EXPECT_GE(4 * drawn.width, 200);
        // At the widest, 100, a centred knob starts 50 from the corner and may be at most 50 deep,
        // so it just stays clear of the knob on the next side. A narrower knob leaves more room.
        EXPECT_LE(2 * drawn.height, drawn.width) << "knobs of neighbouring sides never meet";
    }
}

TEST(KnobPictures, EachKnobJoinsThePieceAndHasAHeadWiderThanItsNeck) {
    for (auto shape :
         {tools::KnobShape::Smooth, tools::KnobShape::Square, tools::KnobShape::Arrow}) {
        SCOPED_TRACE(tools::KnobName(shape));
        const tools::KnobPicture k = tools::DrawKnob(shape);
        const int centre = k.width / 2;
        // Row 0 is the bottom row, so the index is simply the column; the row's middle must be
        // solid while its two ends are clear.
        EXPECT_EQ(k.alpha[static_cast<size_t>(centre)], 255) << "the bottom row joins the piece";
        EXPECT_EQ(k.alpha[0], 0);
        EXPECT_EQ(k.alpha[static_cast<size_t>(k.width - 1)], 0);
        EXPECT_EQ(k.alpha.back(), 0) << "top corners stay clear";
        // The starting values are the opposite extremes, so the first measured row replaces them.
        int neck = k.width, head = 0;
        for (int row = 0; row < k.height; ++row) {
            const int run = OpaqueRun(k, row);
            // The neck is the narrowest row of the lower half, leaving out rows 0 to 2 where the
            // knob meets the piece. The head may be found in any row.
            if (row > 2 && row < k.height / 2) neck = std::min(neck, run);
            head = std::max(head, run);
        }
        EXPECT_GT(head, neck + 10);
        bool soft = false;
        for (uint8_t a : k.alpha) soft |= a > 0 && a < 255;
        EXPECT_TRUE(soft) << "anti-aliased edges";
    }
}

TEST(KnobPictures, AssignTabPicturesSetsAllThree) {
    engine::Files::SetResourcePath(TESSELLAR_RESOURCE_DIR);
    // Resetting here and again at the end keeps objects of other tests out of this one and this
    // generator out of later ones.
    testsupport::ResetEngine();
    auto* generator =
        engine::GameObject::Create("Generator")->AddComponent<PuzzleGenerator_Runtime>();
    EXPECT_TRUE(AssignTabPictures(*generator));
    // Assigning the pictures also selects one: the smooth knob becomes the current element, which
    // the generator reports as type 0.
    EXPECT_EQ(generator->subElement, generator->smooth);
    EXPECT_EQ(generator->GetPieceType(), 0);
    EXPECT_EQ(generator->square->name(), "square");
    testsupport::ResetEngine();
}

}  // namespace
}  // namespace board
