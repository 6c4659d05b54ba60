#pragma once
// A uniform grid over boxes in the board's plane: finds the entries whose boxes may overlap a box
// without testing every pair. Entries are small ints (the caller's places in a list); a query
// gives them ascending and once each, so the caller keeps its list order.
#include <unordered_map>
#include <vector>

#include "engine/core/bounds.h"

namespace board {

class BoundsGrid {
  public:
    // Cells of this side (not positive or not finite: 1). Boxes up to a cell cover 4 cells at most.
    explicit BoundsGrid(float cellSize);

    void Insert(int entry, const engine::Bounds& box);
    // `box` as the entry was inserted with.
    void Remove(int entry, const engine::Bounds& box);
    // Every entry whose box shares a cell with `box`: all that overlap it in x and y, and maybe
    // a few more. Boxes that are not finite overlap nothing.
    void Query(const engine::Bounds& box, std::vector<int>& out) const;

  private:
    enum class Span { Nothing, Cells, Everything };
    struct Range {
        long long x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    };
    Span cellsOf(const engine::Bounds& box, Range& r) const;

    float cell_;
    std::unordered_map<long long, std::vector<int>> cells_;
    std::vector<int> wide_;  // boxes over very many cells: part of every query
    std::vector<int> all_;   // every entry, for a query box over very many cells
};

}  // namespace board
