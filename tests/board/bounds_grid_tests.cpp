// The grid the regrouping finds overlapping pieces with: it may return a few more entries than
// overlap, never fewer, in ascending order and once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "board/bounds_grid.h"
#include "board/puzzle_piece.h"

namespace board {
namespace {

using engine::Bounds;
using engine::Vector3;

TEST(BoundsGrid, FindsEveryOverlapInOrderAndForgetsRemovedBoxes) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(-20, 20), side(0.05f, 1.2f);
    std::vector<Bounds> boxes;
    for (int i = 0; i < 300; ++i)
        boxes.emplace_back(Vector3(at(rng), at(rng), 0), Vector3(side(rng), side(rng), 0));
    boxes.emplace_back(Vector3(0, 0, 0), Vector3(500, 1, 0));  // spans very many cells
    BoundsGrid grid(1.2f);
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
        grid.Insert(i, boxes[static_cast<size_t>(i)]);
    // Move every third box somewhere else.
    for (int i = 0; i < static_cast<int>(boxes.size()); i += 3) {
        grid.Remove(i, boxes[static_cast<size_t>(i)]);
        boxes[static_cast<size_t>(i)].center = Vector3(at(rng), at(rng), 0);
        grid.Insert(i, boxes[static_cast<size_t>(i)]);
    }
    std::vector<int> found;
    for (const Bounds& q : boxes) {
        grid.Query(q, found);
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
        EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
            if (OverlapXY(q, boxes[static_cast<size_t>(i)])) {
                EXPECT_TRUE(std::binary_search(found.begin(), found.end(), i)) << i;
            }
    }
    // A query over very many cells sees everything; one that is not finite sees nothing.
    grid.Query(Bounds(Vector3(), Vector3(1e6f, 1e6f, 0)), found);
    EXPECT_EQ(found.size(), boxes.size());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    grid.Query(Bounds(Vector3(nan, 0, 0), Vector3(1, 1, 0)), found);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace board
