// Piece masks: sizes, margins, where each side's knob is stamped and which way it points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "board/piece_mask.h"
#include "engine/render/image_ops.h"
#include "generator_fixture.h"

namespace board {
namespace {

using engine::Color32;

// With these sizes a knob's box starts (200 - 80) / 2 = 60 in from each end of a side and reaches
// 40 deep. Because 40 is less than 60, boxes on adjacent sides never share a pixel, so the order
// in which the sides are stamped cannot change the result.
constexpr int kB = 200, kW = 80, kH = 40;

// The mask a piece must have, built from what each code means on the page rather than from
// FillMask's index walk: a tab's base row touches the cell and its tip points outwards; a
// blank's base lies on the cell's outer edge and the knob points into the cell.
std::vector<float> ExpectedMask(int top, int left, int bottom, int right,
                                const std::vector<Color32>& tab, int& mW, int& mH) {
    // Only a tab (code 1) enlarges the mask; a flat side or a blank adds nothing. Left 1 and right
    // 1 give 200 + 40 + 40 = 280.
    mW = kB + (left == 1) * kH + (right == 1) * kH;
    mH = kB + (top == 1) * kH + (bottom == 1) * kH;
    const int ox = left == 1 ? kH : 0, oy = top == 1 ? kH : 0;
    std::vector<float> m(static_cast<size_t>(mW) * mH, 0.f);
    auto at = [&](int c, int r) -> float& { return m[static_cast<size_t>(r) * mW + c]; };
    // Row 0 is the bottom of the piece, so the top margin is taken off the high end of the row
    // range. With a bottom tab the cell starts at row 40, otherwise at row 0.
    for (int r = mH - oy - kB; r < mH - oy; ++r)
        for (int c = ox; c < ox + kB; ++c) at(c, r) = 1;
    // First column of the top and bottom knob boxes and first row of the left and right ones, both
    // centred on the cell rather than on the widened mask. With a left tab, cx is 40 + 60 = 100.
    const int cx = ox + (kB - kW) / 2, ry = mH - kB - oy + (kB - kW) / 2;
    // A tab lands in the empty margin, so its alpha simply replaces the 0 there. A blank lands on
    // the cell, where multiplying by 1 - a removes as much as the tab picture covers.
    auto stamp = [&](int code, int c, int r, float a) {
        if (code == 1)
            at(c, r) = a;
        else
            at(c, r) *= 1 - a;
    };
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float a = tab[static_cast<size_t>(y) * kW + x].a / 255.f;
            if (top == 1) stamp(1, cx + x, mH - kH + y, a);
            // The picture is turned by half a turn here, exactly as for the bottom tab below. Tab
            // pixel x therefore falls in the same cell column on both sides of a seam, and the
            // upper piece's tab fills the lower piece's blank even if the picture is not
            // symmetric.
            if (top == -1) stamp(-1, cx + kW - 1 - x, mH - 1 - y, a);
        }
    }
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float a = tab[static_cast<size_t>(y) * kW + x].a / 255.f;
            if (bottom == 1) stamp(1, cx + kW - 1 - x, kH - 1 - y, a);
            if (bottom == -1) stamp(-1, cx + x, y, a);
        }
    }
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float a = tab[static_cast<size_t>(y) * kW + x].a / 255.f;
            // On the side edges the picture's x runs along the rows and its y along the columns. A
            // left tab and a right blank both use row ry + x, while a right tab and a left blank
            // both use the reversed row, so touching pieces match here too.
            if (left == 1) stamp(1, kH - 1 - y, ry + x, a);
            if (left == -1) stamp(-1, y, ry + kW - 1 - x, a);
        }
    }
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float a = tab[static_cast<size_t>(y) * kW + x].a / 255.f;
            if (right == 1) stamp(1, mW - kH + y, ry + kW - 1 - x, a);
            if (right == -1) stamp(-1, mW - 1 - y, ry + x, a);
        }
    }
    return m;
}

PuzzleElement MakeElement(int top, int left, int bottom, int right, const std::vector<Color32>& tab,
                          int baseSize = kB) {
    // The quarter turn makes the 80 x 40 picture 40 wide and 80 high, the shape of a knob's box on
    // the left and right sides. The piece takes both pictures, and the rotated one must come from
    // the same tab or the sides would disagree.
    const auto rotated = engine::ImageOps::Rotate90(tab, kW, kH, false);
    return PuzzleElement(top, left, bottom, right, baseSize, kW, kH, tab, rotated);
}

TEST(PuzzleElementMask, WorkedExampleSizesMarginsAndStampRegions) {
    // B 200, tab 80 x 40, codes top 0, left 1, bottom -1, right 1.
    const std::vector<Color32> opaque(static_cast<size_t>(kW) * kH, Color32{255, 255, 255, 255});
    // Alpha 255 turns each stamp into exactly 1 or 0, which is why the loop below can compare
    // floats for equality.
    const PuzzleElement e = MakeElement(0, 1, -1, 1, opaque);
    EXPECT_EQ(e.maskWidth, 280);
    EXPECT_EQ(e.maskHeight, 200);
    // The four values are margins in the order left, top, right, bottom, not a position and a
    // size. Only the two tabs leave one; the bottom blank does not.
    EXPECT_EQ(e.pixelOffset, engine::Rect(40, 0, 40, 0));
    // The size is asserted before the lookup below indexes the buffer, so a wrong size stops the
    // test instead of reading out of range.
    ASSERT_EQ(e.mask().size(), 280u * 200u);
    auto m = [&](int c, int r) { return e.mask()[static_cast<size_t>(r) * 280 + c]; };
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 280; ++c) {
            // Rows 60 to 139 are the centred 80 of the 200 rows; there is no vertical margin to
            // add because neither top nor bottom has a tab.
            const bool leftTab = c < 40 && r >= 60 && r < 140;
            const bool rightTab = c >= 240 && r >= 60 && r < 140;
            // The blank starts at column 100, the left margin of 40 plus 60, and takes the lowest
            // 40 rows because row 0 is the bottom.
            const bool bottomBlank = c >= 100 && c < 180 && r < 40;
            const bool cell = c >= 40 && c < 240;
            const float want = leftTab || rightTab ? 1.f : (cell && !bottomBlank ? 1.f : 0.f);
            ASSERT_EQ(m(c, r), want) << "column " << c << " row " << r;
        }
    }
}

TEST(PuzzleElementMask, EveryCodeCombinationStampsEachSideInPlaceAndTurnedRight) {
    // A tab picture with a different alpha in every pixel: a stamp that is shifted, mirrored or
    // turned the wrong way differs from the expected mask somewhere.
    const auto tab = testing::PatternedTab(kW, kH);
    // Three codes on four sides give 81 masks, so each side is also tested beside every mix of
    // margins that the other sides can cause.
    const std::array<int, 3> codes{-1, 0, 1};
    for (int top : codes)
        for (int left : codes)
            for (int bottom : codes)
                for (int right : codes) {
                    SCOPED_TRACE("codes t" + std::to_string(top) + " l" + std::to_string(left) +
                                 " b" + std::to_string(bottom) + " r" + std::to_string(right));
                    const PuzzleElement e = MakeElement(top, left, bottom, right, tab);
                    int mW = 0, mH = 0;
                    const auto want = ExpectedMask(top, left, bottom, right, tab, mW, mH);
                    // Both sizes must hold before the loop: they decide which pixel an index
                    // means, and a wrong width would report every later pixel as an error.
                    ASSERT_EQ(e.maskWidth, mW);
                    ASSERT_EQ(e.maskHeight, mH);
                    EXPECT_EQ(e.pixelOffset,
                              engine::Rect(left == 1 ? kH : 0, top == 1 ? kH : 0,
                                           right == 1 ? kH : 0, bottom == 1 ? kH : 0));
                    ASSERT_EQ(e.mask().size(), want.size());
                    // The tolerance covers float rounding only. Two neighbouring alpha values
                    // differ by 1 / 255, about 0.0039, so a pixel taken from the wrong place still
                    // fails.
                    for (size_t i = 0; i < want.size(); ++i)
                        ASSERT_NEAR(e.mask()[i], want[i], 1e-6f)
                            << "column " << i % mW << " row " << i / mW;
                }
}

TEST(PuzzleElementMask, EdgeCases) {
    const std::vector<Color32> opaque(static_cast<size_t>(kW) * kH, Color32{0, 0, 0, 255});
    const std::vector<Color32> clear(static_cast<size_t>(kW) * kH, Color32{0, 0, 0, 0});
    // Alpha 102 is 102 / 255 = 0.4, so a blank cut with it should leave about 0.6 of the cell.
    const std::vector<Color32> half(static_cast<size_t>(kW) * kH, Color32{0, 0, 0, 102});

    {  // all flat: B x B of ones, no margins
        const PuzzleElement e = MakeElement(0, 0, 0, 0, opaque);
        EXPECT_EQ(e.maskWidth, kB);
        EXPECT_EQ(e.maskHeight, kB);
        EXPECT_EQ(e.pixelOffset, engine::Rect(0, 0, 0, 0));
        for (float v : e.mask()) ASSERT_EQ(v, 1.f);
    }
    {  // a tab whose picture is transparent widens the piece by an invisible strip
        const PuzzleElement e = MakeElement(0, 0, 0, 1, clear);
        EXPECT_EQ(e.maskWidth, kB + kH);
        for (int r = 0; r < e.maskHeight; ++r)
            for (int c = kB; c < kB + kH; ++c)
                ASSERT_EQ(e.mask()[static_cast<size_t>(r) * e.maskWidth + c], 0.f);
    }
    {  // an opaque blank leaves exactly 0; a partial one leaves 1 - a
        const PuzzleElement hard = MakeElement(-1, 0, 0, 0, opaque);
        const PuzzleElement soft = MakeElement(-1, 0, 0, 0, half);
        const int cx = (kB - kW) / 2;
        // The top blank lies in the highest 40 rows, 160 to 199, and in columns 60 to 139. With no
        // tab on any side the mask stays kB wide, so kB serves as the row stride.
        for (int r = kB - kH; r < kB; ++r)
            for (int c = cx; c < cx + kW; ++c) {
                ASSERT_EQ(hard.mask()[static_cast<size_t>(r) * kB + c], 0.f);
                ASSERT_FLOAT_EQ(soft.mask()[static_cast<size_t>(r) * kB + c], 1.f - 102 / 255.f);
            }
    }
    {  // tabs on top and bottom: B + 2H high, the cell in rows H .. H + B - 1
        const PuzzleElement e = MakeElement(1, 0, 1, 0, clear);
        EXPECT_EQ(e.maskHeight, kB + 2 * kH);
        EXPECT_EQ(e.pixelOffset, engine::Rect(0, kH, 0, kH));
        for (int r = 0; r < e.maskHeight; ++r) {
            const float want = r >= kH && r < kH + kB ? 1.f : 0.f;
            // Column 5 lies left of the knob boxes, which start at column 60, so it shows the
            // cell's rows alone.
            ASSERT_EQ(e.mask()[static_cast<size_t>(r) * kB + 5], want) << "row " << r;
        }
    }
}

TEST(PuzzleElementMask, FillMaskCopiesCutsAndWalksBothWays) {
    // As fractions the alphas are 0, 0.2, 0.4 and 1. All four differ, so the order in which they
    // arrive reveals the direction of the walk.
    const std::vector<Color32> fill{{0, 0, 0, 0}, {0, 0, 0, 51}, {0, 0, 0, 102}, {0, 0, 0, 255}};
    struct Case {
        const char* name;
        // The cases pin down both switches: invertion 1 reads the fill from its first element, -1
        // from its last, and 0 stays on the first. A negative of 1 overwrites the mask, and -1
        // multiplies it by 1 - a.
        int invertion, negative;
        std::array<float, 4> want;  // the 2 x 2 rectangle, row-major from (1, 1)
    };
    const float a1 = 51 / 255.f, a2 = 102 / 255.f;
    const Case cases[] = {
        {"copy forwards", 1, 1, {0, a1, a2, 1}},
        {"copy backwards", -1, 1, {1, a2, a1, 0}},
        {"cut forwards", 1, -1, {0.5f, 0.5f * (1 - a1), 0.5f * (1 - a2), 0}},
        {"cut backwards", -1, -1, {0, 0.5f * (1 - a2), 0.5f * (1 - a1), 0.5f}},
        {"invertion 0 repeats the first element", 0, 1, {0, 0, 0, 0}},
        {"invertion 0 cuts with the first element", 0, -1, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 0.5 separates the two modes: copying alpha 0.4 gives 0.4, while cutting
        // gives 0.5 * 0.6 = 0.3. It also makes any write outside the rectangle visible.
        std::vector<float> mask(4 * 3, 0.5f);  // 4 wide, 3 high
        PuzzleElement::FillMask(1, 1, 3, 3, 4, mask, fill, c.invertion, c.negative);
        EXPECT_FLOAT_EQ(mask[1 * 4 + 1], c.want[0]);
        EXPECT_FLOAT_EQ(mask[1 * 4 + 2], c.want[1]);
        EXPECT_FLOAT_EQ(mask[2 * 4 + 1], c.want[2]);
        EXPECT_FLOAT_EQ(mask[2 * 4 + 2], c.want[3]);
        // Outside the rectangle (end column and end row are exclusive) nothing changes.
        for (int i : {0, 3, 4, 7, 8, 11}) EXPECT_EQ(mask[static_cast<size_t>(i)], 0.5f);
    }
    // A rectangle reaching past the mask is clipped instead of writing out of bounds.
    std::vector<float> small(4, 1.f);
    // The rectangle spans -1 to 2 both ways, 16 cells to match the 16 fill elements, while the
    // mask holds only the 2 x 2 part inside it. Those four cells must still be cut to 0.
    PuzzleElement::FillMask(-1, -1, 3, 3, 2, small, std::vector<Color32>(16, {0, 0, 0, 255}), 1,
                            -1);
    for (float v : small) EXPECT_EQ(v, 0.f);
}

TEST(PuzzleElementMask, ApplyMaskLooksUpNearestNeighbourAtTheResultSize) {
    const auto tab = testing::PatternedTab(kW, kH);
    const PuzzleElement e = MakeElement(1, -1, 0, 1, tab);
    // At scale 1 every pixel has its own mask value. At scale 2 each mask value covers a 2 x 2
    // block, so pixels 0 and 1 both read mask column 0.
    for (int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const int w = e.maskWidth * scale, h = e.maskHeight * scale;
        std::vector<Color32> src(static_cast<size_t>(w) * h, Color32{9, 8, 7, 255});
        engine::Texture2D result(w, h);
        // Taken before the call, since the upload is recognised only by the version growing past
        // this value.
        const uint64_t before = result.version();
        std::vector<Color32> pixels = src;
        e.ApplyMask(pixels, result);
        EXPECT_GT(result.version(), before) << "the result is uploaded";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float m = e.mask()[static_cast<size_t>(y / scale) * e.maskWidth + x / scale];
                const Color32 got = result.GetPixels32()[static_cast<size_t>(y) * w + x];
                // The source alpha is 255, so the result is the mask value scaled back to 8 bits.
                // Rounding matters: 255 * (a / 255.f) can land just below a, and plain truncation
                // would then lose one step.
                ASSERT_EQ(got.a, static_cast<uint8_t>(std::lround(255 * m))) << x << "," << y;
                ASSERT_EQ(got.r, 9);
                ASSERT_EQ(got.g, 8);
                ASSERT_EQ(got.b, 7);
                ASSERT_EQ(got, pixels[static_cast<size_t>(y) * w + x]) << "modified in place";
            }
    }
}

TEST(PuzzleElementMask, ReleasedMaskFreesTheBuffer) {
    PuzzleElement e = MakeElement(1, 1, 1, 1, testing::PatternedTab(kW, kH));
    PuzzleElement shared = MakeElement(0, 0, 0, 0, testing::PatternedTab(kW, kH));
    shared.ShareMaskOf(e);
    // Comparing addresses rather than contents proves that no copy was made.
    EXPECT_EQ(&shared.mask(), &e.mask()) << "pieces of one code combination share one buffer";
    // Both pieces give up their hold, since a buffer in shared use can only go once the last
    // holder lets go. Afterwards mask() must still be callable and return an empty buffer.
    e.ReleaseMask();
    shared.ReleaseMask();
    EXPECT_FALSE(e.hasMask());
    EXPECT_TRUE(e.mask().empty());
}

}  // namespace
}  // namespace board
