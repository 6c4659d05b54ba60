/*
 * Finds the entries whose boxes may touch a given box without testing them all. Insert files an
 * entry under every square cell its box covers, and Query gathers the entries of the cells its own
 * box covers. Boxes too large for that go to wide_, which each cell query adds. The result holds
 * candidates that share a cell, not proven overlaps.
 */
#include "board/bounds_grid.h"

#include <algorithm>
#include <cmath>

namespace board {

namespace {
// Boxes over more cells than this a side are kept apart instead of in every cell they cover.
constexpr double kMaxSpan = 64;
constexpr double kMaxIndex = 1e9;

// Unique because y stays within 1e9 either way, a spread below the multiplier; the largest
// product, about 4e18, still fits in 64 bits.
long long Key(long long x, long long y) {
    return x * 4000000007LL + y;
}
}  // namespace

BoundsGrid::BoundsGrid(float cellSize)
    : cell_(std::isfinite(cellSize) && cellSize > 0 ? cellSize : 1.f) {}

// Writes `r` only for Span::Cells. With cells of 2, a box from -1 to 3 covers cells -1 to 1; floor
// keeps negative coordinates out of cell 0.
BoundsGrid::Span BoundsGrid::cellsOf(const engine::Bounds& box, Range& r) const {
    const engine::Vector3 mn = box.min(), mx = box.max();
    if (!std::isfinite(mn.x) || !std::isfinite(mn.y) || !std::isfinite(mx.x) ||
        !std::isfinite(mx.y))
        return Span::Nothing;
    const double x0 = std::floor(mn.x / cell_), x1 = std::floor(mx.x / cell_);
    const double y0 = std::floor(mn.y / cell_), y1 = std::floor(mx.y / cell_);
    if (x1 - x0 >= kMaxSpan || y1 - y0 >= kMaxSpan || std::fabs(x0) > kMaxIndex ||
        std::fabs(x1) > kMaxIndex || std::fabs(y0) > kMaxIndex || std::fabs(y1) > kMaxIndex)
        return Span::Everything;
    r = {static_cast<long long>(x0), static_cast<long long>(x1), static_cast<long long>(y0),
         static_cast<long long>(y1)};
    return Span::Cells;
}

void BoundsGrid::Insert(int entry, const engine::Bounds& box) {
    Range r;
    const Span span = cellsOf(box, r);
    if (span == Span::Nothing) return;
    all_.push_back(entry);
    if (span == Span::Everything) {
        wide_.push_back(entry);
        return;
    }
    for (long long x = r.x0; x <= r.x1; ++x)
        for (long long y = r.y0; y <= r.y1; ++y) cells_[Key(x, y)].push_back(entry);
}

// `box` must be the one the entry was inserted with, since it alone decides which lists are
// searched.
void BoundsGrid::Remove(int entry, const engine::Bounds& box) {
    Range r;
    const Span span = cellsOf(box, r);
    if (span == Span::Nothing) return;
    if (auto it = std::find(all_.begin(), all_.end(), entry); it != all_.end()) all_.erase(it);
    if (span == Span::Everything) {
        std::erase(wide_, entry);
        return;
    }
    for (long long x = r.x0; x <= r.x1; ++x)
        for (long long y = r.y0; y <= r.y1; ++y)
            if (auto it = cells_.find(Key(x, y)); it != cells_.end()) std::erase(it->second, entry);
}

void BoundsGrid::Query(const engine::Bounds& box, std::vector<int>& out) const {
    out.clear();
    Range r;
    const Span span = cellsOf(box, r);
    if (span == Span::Nothing) return;
    if (span == Span::Everything) {
        out = all_;
    } else {
        for (long long x = r.x0; x <= r.x1; ++x)
            for (long long y = r.y0; y <= r.y1; ++y)
                if (auto it = cells_.find(Key(x, y)); it != cells_.end())
                    out.insert(out.end(), it->second.begin(), it->second.end());
        out.insert(out.end(), wide_.begin(), wide_.end());
    }
    std::sort(out.begin(), out.end());
    // An entry in several cells was gathered once for each; sorting first lets unique drop the
    // repeats and gives ascending order.
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace board
