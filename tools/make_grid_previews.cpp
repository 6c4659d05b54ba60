// Writes the set-up screen's grid previews: one picture per piece count (6, 24, 35, 54, 96, 150,
// 216, 294 pieces: 3x2 ... 21x14 columns by rows), the board's outline cut into its pieces with
// a knob on every inner edge, into Grids/<pieces>.png of the resources.
// Usage: make_grid_previews [resource directory]   (default: the source tree's resources/)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "engine/render/texture2d.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 300;

struct Canvas {
    std::vector<float> ink = std::vector<float>(kWidth * kHeight, 0.f);  // line coverage 0..1
    void dot(float x, float y, float radius) {
        const int x0 = std::max(0, static_cast<int>(x - radius - 1));
        const int x1 = std::min(kWidth - 1, static_cast<int>(x + radius + 1));
        const int y0 = std::max(0, static_cast<int>(y - radius - 1));
        const int y1 = std::min(kHeight - 1, static_cast<int>(y + radius + 1));
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const float d = std::hypot(static_cast<float>(px) + 0.5f - x,
                                           static_cast<float>(py) + 0.5f - y);
                const float cover = std::clamp(radius + 0.5f - d, 0.f, 1.f);
                float& v = ink[static_cast<size_t>(py * kWidth + px)];
                v = std::max(v, cover);
            }
    }
    // A polyline sampled densely enough for round dots to join.
    template <class F>
    void path(F&& at, float width) {
        const int steps = 400;
        for (int i = 0; i <= steps; ++i) {
            const auto [x, y] = at(static_cast<float>(i) / steps);
            dot(x, y, width / 2);
        }
    }
};

// One edge from a to b with a knob in its middle that bulges to the side `dir` (+1 or -1).
void Edge(Canvas& c, float ax, float ay, float bx, float by, int dir, float width) {
    const float dx = bx - ax, dy = by - ay;
    const float len = std::hypot(dx, dy);
    const float nx = -dy / len * static_cast<float>(dir), ny = dx / len * static_cast<float>(dir);
    const float r = len * 0.17f;
    c.path(
        [&](float t) {
            float x = ax + dx * t, y = ay + dy * t;
            const float s = (t - 0.5f) * len;  // distance from the middle along the edge
            if (std::fabs(s) < r) {
                const float h = std::sqrt(r * r - s * s) * 1.1f;
                x += nx * h;
                y += ny * h;
            }
            return std::pair<float, float>(x, y);
        },
        width);
}

bool WritePreview(const std::filesystem::path& file, int cols, int rows) {
    Canvas c;
    const float margin = 14;
    const float w = kWidth - 2 * margin, h = kHeight - 2 * margin;
    const float cw = w / static_cast<float>(cols), ch = h / static_cast<float>(rows);
    const float line = std::clamp(std::min(cw, ch) * 0.06f, 1.2f, 3.f);
    // Inner edges, knobs alternating like a real cut.
    for (int r = 0; r < rows; ++r)
        for (int k = 1; k < cols; ++k) {
            const float x = margin + cw * static_cast<float>(k);
            Edge(c, x, margin + ch * static_cast<float>(r), x,
                 margin + ch * static_cast<float>(r + 1), (r + k) % 2 ? 1 : -1, line);
        }
    for (int k = 1; k < rows; ++k)
        for (int col = 0; col < cols; ++col) {
            const float y = margin + ch * static_cast<float>(k);
            Edge(c, margin + cw * static_cast<float>(col), y,
                 margin + cw * static_cast<float>(col + 1), y, (k + col) % 2 ? 1 : -1, line);
        }
    // The frame.
    const float fw = line * 1.6f;
    for (float t : {margin, margin + h}) {
        c.path([&](float u) { return std::pair<float, float>(margin + w * u, t); }, fw);
    }
    for (float t : {margin, margin + w}) {
        c.path([&](float u) { return std::pair<float, float>(t, margin + h * u); }, fw);
    }

    engine::Texture2D tex(kWidth, kHeight);
    std::vector<engine::Color32> px(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= margin && x < margin + w && y >= margin && y < margin + h;
            const float v = c.ink[static_cast<size_t>(y * kWidth + x)];
            // A light board with dark lines; outside it, transparent.
            const float base = inside ? 0.96f : 0.f;
            const float a = inside ? 1.f : v;
            const float lum = base * (1 - v) + 0.18f * v;
            const auto b = static_cast<uint8_t>(std::lround(lum * 255));
            px[static_cast<size_t>(y * kWidth + x)] = {
                b, b, static_cast<uint8_t>(std::min(255L, std::lround(lum * 255) + 6)),
                static_cast<uint8_t>(std::lround(a * 255))};
        }
    tex.SetPixels32(std::move(px));
    std::filesystem::create_directories(file.parent_path());
    if (!engine::Files::WriteAllBytes(file.string(), tex.EncodeToPNG())) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("%s\n", file.string().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path root = argc > 1 ? argv[1] : TESSELLAR_RESOURCE_DIR;
    struct Grid {
        int pieces, cols, rows;
    };
    const Grid grids[8] = {{6, 3, 2},   {24, 6, 4},    {35, 7, 5},    {54, 9, 6},
                           {96, 12, 8}, {150, 15, 10}, {216, 18, 12}, {294, 21, 14}};
    bool ok = true;
    for (const Grid& g : grids)
        ok = WritePreview(root / "Grids" / (std::to_string(g.pieces) + ".png"), g.cols, g.rows) &&
             ok;
    return ok ? 0 : 1;
}
