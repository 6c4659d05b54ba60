#include "board/piece_cutter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "engine/core/worker_pool.h"

namespace board {

namespace {

// floor(a / b) for b > 0.
long long floorDiv(long long a, long long b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Grid cell of picture pixel p, for a picture of `side` pixels cut into n cells of baseSize.
long long gridCell(long long p, long long n, long long baseSize, long long side) {
    return (2 * p + 1) * n * baseSize / (2 * side);
}

// The first pixel whose grid cell is at least `cell`, clamped to 0..side.
int firstPixel(long long cell, long long n, long long baseSize, long long side) {
    // gridCell(p) >= cell  <=>  (2p + 1) n B >= 2 side cell.
    const long long nb = n * baseSize;
    const long long p = -floorDiv(-(2 * side * cell - nb), 2 * nb);  // ceiling
    return static_cast<int>(std::clamp<long long>(p, 0, side));
}

// Where the piece's mask starts in grid cells: its first column and its first row from the
// picture's bottom.
long long maskStartColumn(const PuzzleElement& e, int j, int baseSize) {
    return static_cast<long long>(j) * baseSize - static_cast<long long>(e.pixelOffset.x);
}
long long maskStartRow(const PuzzleElement& e, int i, int rows, int baseSize) {
    return static_cast<long long>(rows - 1 - i) * baseSize -
           static_cast<long long>(e.pixelOffset.height);
}

// Runs body(index) for every index below count on the process's worker pool, `grain` indices a
// range; each index by exactly one thread, so results do not depend on scheduling.
template <class Body>
void parallelFor(size_t count, size_t grain, Body body) {
    engine::WorkerPool::Shared().ParallelFor(count, grain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) body(i);
    });
}

// The columns of one mask row split into spans that are exactly 0, exactly 1 or in between.
// Masked alpha is 0 over the first kind and the picture's own alpha over the second, so only
// the third needs the multiplication (and the result is the same to the byte).
enum class Span : uint8_t { Clear, Opaque, Soft };
struct MaskSpan {
    int begin;
    int end;
    Span kind;
    int values;  // Soft: where the span's mask values start in softValues
};
struct MaskSpans {
    std::vector<MaskSpan> spans;
    std::vector<size_t> rowStart;  // spans of row r: [rowStart[r], rowStart[r + 1])
    // The values of the soft spans, side by side: a few per cent of the mask, so they stay in
    // the cache while the mask itself would not.
    std::vector<float> softValues;
};

Span spanOf(float m) {
    return m == 0.f ? Span::Clear : m == 1.f ? Span::Opaque : Span::Soft;
}

MaskSpans spansOf(const PuzzleElement& element) {
    const int mW = element.maskWidth;
    const int mH = element.maskHeight;
    const float* mask = element.mask().data();
    MaskSpans out;
    out.rowStart.reserve(static_cast<size_t>(mH) + 1);
    for (int r = 0; r < mH; ++r) {
        out.rowStart.push_back(out.spans.size());
        const float* row = mask + static_cast<size_t>(r) * mW;
        for (int c = 0; c < mW;) {
            const int begin = c;
            const Span kind = spanOf(row[c]);
            if (kind == Span::Soft) {
                while (++c < mW && spanOf(row[c]) == Span::Soft) {
                }
            } else {
                const float value = row[c];
                while (++c < mW && row[c] == value) {
                }
            }
            int values = 0;
            if (kind == Span::Soft) {
                values = static_cast<int>(out.softValues.size());
                out.softValues.insert(out.softValues.end(), row + begin, row + c);
            }
            out.spans.push_back({begin, c, kind, values});
        }
    }
    out.rowStart.push_back(out.spans.size());
    return out;
}

// Sets the alpha of n pixels to 0, a word at a time where alpha is the top byte of the word.
void clearAlpha(engine::Color32* px, int n) {
    static_assert(sizeof(engine::Color32) == 4);
    if constexpr (std::endian::native == std::endian::little) {
        for (int x = 0; x < n; ++x) {
            uint32_t word;
            std::memcpy(&word, static_cast<const void*>(px + x), 4);
            word &= 0x00ffffffU;
            std::memcpy(static_cast<void*>(px + x), &word, 4);
        }
    } else {
        for (int x = 0; x < n; ++x) px[x].a = 0;
    }
}

// One piece's fill: where each texture column and row reads its mask cell, from the
// picture-wide grid. Built once per piece, or once per band of a piece split across threads.
class PieceFill {
  public:
    PieceFill(const engine::Texture2D& picture, const PuzzleElement& element,
              const MaskSpans& spans, int i, int j, int cols, int rows, int baseSize,
              const PieceBlock& block)
        : src_(picture.GetPixels32().data()),
          pictureWidth_(picture.width()),
          pictureHeight_(picture.height()),
          rows_(rows),
          baseSize_(baseSize),
          maskHeight_(element.maskHeight),
          spans_(spans),
          block_(block),
          startRow_(maskStartRow(element, i, rows, baseSize)) {
        const int w = block.width;
        const int mW = element.maskWidth;
        const long long startColumn = maskStartColumn(element, j, baseSize);
        columnOf_.resize(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) {
            const long long c = gridCell(block.x + x, cols, baseSize, pictureWidth_) - startColumn;
            columnOf_[static_cast<size_t>(x)] =
                static_cast<int>(std::clamp<long long>(c, 0, mW - 1));
        }
        // columnOf never decreases, so each mask span covers one run of texture columns.
        firstX_.resize(static_cast<size_t>(mW) + 1);
        for (int c = 0, x = 0; c <= mW; ++c) {
            while (x < w && columnOf_[static_cast<size_t>(x)] < c) ++x;
            firstX_[static_cast<size_t>(c)] = x;
        }
    }

    // Texture row y: the picture's pixels, their alpha masked while the row is in the cache, so
    // every pixel is written once.
    void Row(int y, engine::Color32* dstRow) const {
        const int w = block_.width;
        const long long r = std::clamp<long long>(
            gridCell(block_.y + y, rows_, baseSize_, pictureHeight_) - startRow_, 0,
            maskHeight_ - 1);
        const engine::Color32* srcRow =
            src_ + static_cast<size_t>(block_.y + y) * pictureWidth_ + block_.x;
        std::memcpy(dstRow, srcRow, static_cast<size_t>(w) * sizeof(engine::Color32));
        const size_t last = spans_.rowStart[static_cast<size_t>(r) + 1];
        for (size_t s = spans_.rowStart[static_cast<size_t>(r)]; s < last; ++s) {
            const MaskSpan& span = spans_.spans[s];
            const int x0 = firstX_[static_cast<size_t>(span.begin)];
            const int x1 = firstX_[static_cast<size_t>(span.end)];
            if (span.kind == Span::Clear) {
                clearAlpha(dstRow + x0, x1 - x0);
            } else if (span.kind == Span::Soft) {
                const float* values = spans_.softValues.data() + span.values;
                for (int x = x0; x < x1; ++x)
                    dstRow[x].a = MaskedAlpha(
                        dstRow[x].a, values[columnOf_[static_cast<size_t>(x)] - span.begin]);
            }
        }
    }

  private:
    const engine::Color32* src_;
    int pictureWidth_;
    int pictureHeight_;
    int rows_;
    int baseSize_;
    int maskHeight_;
    const MaskSpans& spans_;
    PieceBlock block_;
    long long startRow_;
    std::vector<int> columnOf_;  // mask column of each texture column
    std::vector<int> firstX_;    // first texture column of each mask column (and the end)
};

// A share of the pixel work: rows [y0, y1) of one piece's texture.
struct FillUnit {
    size_t piece;
    int y0;
    int y1;
};

// Below this a band costs more to set up and to hand out than running it elsewhere saves.
constexpr size_t kMinBandPixels = size_t{1} << 15;

// The work split by pixels, not by pieces: a piece larger than its share of the threads' work
// is cut into bands of rows, so six pieces keep as many threads busy as six hundred. `split`
// marks the pieces whose texture is filled by several bands.
std::vector<FillUnit> planFill(const std::vector<PieceBlock>& blocks, unsigned threads,
                               std::vector<bool>& split) {
    size_t total = 0;
    for (const PieceBlock& b : blocks)
        total += static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
    // Several bands a thread even out pieces of unequal size and threads that start late.
    const size_t share = std::max(kMinBandPixels, total / (size_t{threads} * 8));
    std::vector<FillUnit> units;
    units.reserve(blocks.size());
    split.assign(blocks.size(), false);
    for (size_t id = 0; id < blocks.size(); ++id) {
        const PieceBlock& b = blocks[id];
        const size_t pixels = static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
        const size_t bands =
            std::min<size_t>(static_cast<size_t>(b.height), (pixels + share - 1) / share);
        if (bands <= 1) {
            units.push_back({id, 0, b.height});
            continue;
        }
        split[id] = true;
        for (size_t k = 0; k < bands; ++k)
            units.push_back({id, static_cast<int>(k * static_cast<size_t>(b.height) / bands),
                             static_cast<int>((k + 1) * static_cast<size_t>(b.height) / bands)});
    }
    return units;
}

}  // namespace

PieceBlock BlockOf(const PuzzleElement& element, int i, int j, int pictureWidth, int pictureHeight,
                   int cols, int rows, int baseSize) {
    const long long startColumn = maskStartColumn(element, j, baseSize);
    const long long startRow = maskStartRow(element, i, rows, baseSize);
    PieceBlock b;
    b.x = firstPixel(startColumn, cols, baseSize, pictureWidth);
    b.y = firstPixel(startRow, rows, baseSize, pictureHeight);
    b.width = firstPixel(startColumn + element.maskWidth, cols, baseSize, pictureWidth) - b.x;
    b.height = firstPixel(startRow + element.maskHeight, rows, baseSize, pictureHeight) - b.y;
    return b;
}

bool CutPieces(const engine::Texture2D& picture, int cols, int rows, int baseSize,
               std::vector<PuzzleElement>& grid, std::string& error) {
    const int PW = picture.width();
    const int PH = picture.height();
    const size_t count = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    if (grid.size() != count) {
        error = "The piece grid does not match the puzzle size.";
        return false;
    }

    std::vector<PieceBlock> blocks(count);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            const size_t id = static_cast<size_t>(i * cols + j);
            blocks[id] = BlockOf(grid[id], i, j, PW, PH, cols, rows, baseSize);
            if (blocks[id].width < 1 || blocks[id].height < 1 || !grid[id].hasMask()) {
                error = "The picture (" + std::to_string(PW) + "x" + std::to_string(PH) +
                        " pixels) is too small to be cut into " + std::to_string(cols) + "x" +
                        std::to_string(rows) + " pieces.";
                return false;
            }
        }
    }

    // The masks' spans, once per distinct mask (pieces of one code combination share theirs).
    std::map<const float*, size_t> spanIndex;
    std::vector<const PuzzleElement*> distinct;
    std::vector<size_t> spansOfPiece(count);
    for (size_t id = 0; id < count; ++id) {
        const auto [it, added] = spanIndex.emplace(grid[id].mask().data(), distinct.size());
        if (added) distinct.push_back(&grid[id]);
        spansOfPiece[id] = it->second;
    }

    try {
        std::vector<MaskSpans> spans(distinct.size());
        parallelFor(distinct.size(), 1, [&](size_t k) { spans[k] = spansOf(*distinct[k]); });

        std::vector<bool> split;
        const std::vector<FillUnit> units =
            planFill(blocks, engine::WorkerPool::Shared().concurrency(), split);
        // The pixel buffers are reserved here, on the calling thread, so they live in the main
        // heap like every other texture's rather than in the arenas of the pool's threads, which
        // would keep a destroyed puzzle's pages. A piece filled by one thread grows its buffer
        // row by row, so each pixel is written once and the new pages are first touched side by
        // side by the threads instead of one thread faulting them all in; a piece shared by
        // several bands is sized first (also in parallel), since bands write into its middle.
        std::vector<std::vector<engine::Color32>> pixels(count);
        std::vector<size_t> shared;
        for (size_t id = 0; id < count; ++id) {
            pixels[id].reserve(static_cast<size_t>(blocks[id].width) *
                               static_cast<size_t>(blocks[id].height));
            if (split[id]) shared.push_back(id);
        }
        parallelFor(shared.size(), 1, [&](size_t k) {
            const PieceBlock& b = blocks[shared[k]];
            pixels[shared[k]].resize(static_cast<size_t>(b.width) * static_cast<size_t>(b.height));
        });
        parallelFor(units.size(), 1, [&](size_t u) {
            const FillUnit& unit = units[u];
            const size_t id = unit.piece;
            const PieceFill fill(picture, grid[id], spans[spansOfPiece[id]],
                                 static_cast<int>(id) / cols, static_cast<int>(id) % cols, cols,
                                 rows, baseSize, blocks[id]);
            const size_t w = static_cast<size_t>(blocks[id].width);
            std::vector<engine::Color32>& out = pixels[id];
            for (int y = unit.y0; y < unit.y1; ++y) {
                // Color32's member defaults make an element-wise insert slow; a row of zeros in
                // the cache costs next to nothing before the copy.
                if (!split[id]) out.resize(out.size() + w);
                fill.Row(y, out.data() + static_cast<size_t>(y) * w);
            }
        });

        for (size_t id = 0; id < count; ++id) {
            const int i = static_cast<int>(id) / cols;
            const int j = static_cast<int>(id) % cols;
            const PieceBlock& b = blocks[id];
            auto texture =
                std::make_shared<engine::Texture2D>(b.width, b.height, std::move(pixels[id]));
            texture->wrapMode = engine::TextureWrapMode::Clamp;
            texture->Apply();
            // The cell's top-left corner in picture pixels, relative to the block.
            const double cellLeft = static_cast<double>(PW) * j / cols - b.x;
            const double cellTop = static_cast<double>(PH) * (rows - i) / rows - b.y;
            grid[id].pivot = engine::Vector2(static_cast<float>(cellLeft / b.width),
                                             static_cast<float>(cellTop / b.height));
            grid[id].texture = std::move(texture);
        }
    } catch (const std::bad_alloc&) {
        for (PuzzleElement& element : grid) element.texture.reset();
        error = "There is not enough memory to cut the picture into " + std::to_string(cols) + "x" +
                std::to_string(rows) + " pieces.";
        return false;
    }
    return true;
}

bool BuildElements(const std::vector<EdgeCodes>& codes, int baseSize, int tabWidth, int tabHeight,
                   const std::vector<engine::Color32>& topPixels,
                   const std::vector<engine::Color32>& leftPixels, std::vector<PuzzleElement>& grid,
                   std::string& error) {
    // One prototype per code combination (3^4 of them at most).
    auto keyOf = [](const EdgeCodes& c) {
        return static_cast<size_t>(((c.top + 1) * 3 + (c.left + 1)) * 9 + (c.bottom + 1) * 3 +
                                   (c.right + 1));
    };
    std::array<int, 81> prototypeOf;
    prototypeOf.fill(-1);
    std::vector<EdgeCodes> combinations;
    for (const EdgeCodes& c : codes) {
        for (int code : {c.top, c.left, c.bottom, c.right}) {
            if (code < -1 || code > 1) {
                error = "Edge code " + std::to_string(code) + " is none of -1, 0 and 1.";
                return false;
            }
        }
        int& p = prototypeOf[keyOf(c)];
        if (p < 0) {
            p = static_cast<int>(combinations.size());
            combinations.push_back(c);
        }
    }
    grid.clear();
    try {
        std::vector<std::optional<PuzzleElement>> prototypes(combinations.size());
        parallelFor(combinations.size(), 1, [&](size_t k) {
            const EdgeCodes& c = combinations[k];
            prototypes[k].emplace(c.top, c.left, c.bottom, c.right, baseSize, tabWidth, tabHeight,
                                  topPixels, leftPixels);
        });
        grid.reserve(codes.size());
        for (const EdgeCodes& c : codes)
            grid.push_back(*prototypes[static_cast<size_t>(prototypeOf[keyOf(c)])]);
    } catch (const std::bad_alloc&) {
        grid.clear();
        error = "There is not enough memory to shape " + std::to_string(codes.size()) + " pieces.";
        return false;
    }
    return true;
}

}  // namespace board
