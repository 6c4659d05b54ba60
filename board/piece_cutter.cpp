#include "board/piece_cutter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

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

// Reads the block and writes the masked pixels into the piece texture in one pass; the mask
// column and row of every texture pixel come from the picture-wide grid, computed once per piece.
void fillPiece(const engine::Texture2D& picture, const PuzzleElement& element, int i, int j,
               int cols, int rows, int baseSize, const PieceBlock& block, engine::Texture2D& result,
               std::vector<int>& columnOf) {
    const int PW = picture.width();
    const int PH = picture.height();
    const int w = block.width;
    const int h = block.height;
    const int mW = element.maskWidth;
    const int mH = element.maskHeight;
    const float* mask = element.mask().data();
    const engine::Color32* src = picture.GetPixels32().data();
    engine::Color32* dst = result.pixels32().data();

    const long long startColumn = maskStartColumn(element, j, baseSize);
    const long long startRow = maskStartRow(element, i, rows, baseSize);
    columnOf.resize(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        const long long c = gridCell(block.x + x, cols, baseSize, PW) - startColumn;
        columnOf[static_cast<size_t>(x)] = static_cast<int>(std::clamp<long long>(c, 0, mW - 1));
    }
    for (int y = 0; y < h; ++y) {
        const long long r =
            std::clamp<long long>(gridCell(block.y + y, rows, baseSize, PH) - startRow, 0, mH - 1);
        const float* maskRow = mask + r * mW;
        const engine::Color32* srcRow = src + static_cast<size_t>(block.y + y) * PW + block.x;
        engine::Color32* dstRow = dst + static_cast<size_t>(y) * w;
        std::memcpy(dstRow, srcRow, static_cast<size_t>(w) * sizeof(engine::Color32));
        for (int x = 0; x < w; ++x)
            dstRow[x].a = MaskedAlpha(dstRow[x].a, maskRow[columnOf[static_cast<size_t>(x)]]);
    }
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

    // Textures are made here, on the calling thread: memory a short-lived worker allocates comes
    // from its own heap arena, which glibc hands back to the system when the worker ends, so
    // every puzzle would fault its pixels in anew (ten times the page faults, half again the
    // time). The workers only fill the buffers, each piece by exactly one of them, so the result
    // does not depend on scheduling.
    for (size_t id = 0; id < count; ++id) {
        const int i = static_cast<int>(id) / cols;
        const int j = static_cast<int>(id) % cols;
        const PieceBlock& b = blocks[id];
        auto texture = std::make_shared<engine::Texture2D>(b.width, b.height);
        texture->wrapMode = engine::TextureWrapMode::Clamp;
        // The cell's top-left corner in picture pixels, relative to the block.
        const double cellLeft = static_cast<double>(PW) * j / cols - b.x;
        const double cellTop = static_cast<double>(PH) * (rows - i) / rows - b.y;
        grid[id].pivot = engine::Vector2(static_cast<float>(cellLeft / b.width),
                                         static_cast<float>(cellTop / b.height));
        grid[id].texture = std::move(texture);
    }

    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers =
        static_cast<unsigned>(std::min<size_t>(std::min(hardware, 8u), (count + 15) / 16));
    std::atomic<size_t> next{0};
    std::atomic<bool> outOfMemory{false};
    auto work = [&] {
        try {
            std::vector<int> columnOf;
            for (size_t id = next.fetch_add(1); id < count && !outOfMemory; id = next.fetch_add(1))
                fillPiece(picture, grid[id], static_cast<int>(id) / cols,
                          static_cast<int>(id) % cols, cols, rows, baseSize, blocks[id],
                          *grid[id].texture, columnOf);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;  // an exception must not leave a worker thread
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers: the calling thread finishes the rest
        }
    }
    work();
    for (std::thread& t : threads) t.join();

    if (outOfMemory) {
        for (PuzzleElement& element : grid) element.texture.reset();
        error = "There is not enough memory to cut the picture into " + std::to_string(cols) + "x" +
                std::to_string(rows) + " pieces.";
        return false;
    }
    for (PuzzleElement& element : grid) element.texture->Apply();
    return true;
}

}  // namespace board
