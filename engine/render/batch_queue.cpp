/*
 * Turns quads given in y-up screen pixels into indexed triangles whose y runs down from the top of
 * the target. Push hands a quad to pushQuad whole, or cuts it into a grid first and hands over the
 * cells that may be visible. Vertices and indices grow together until Clear empties both, since
 * each index counts from the start of the vertex array.
 */
#include "engine/render/batch_queue.h"

#include <algorithm>
#include <cmath>

namespace engine {

void BatchQueue::Clear() {
    vertices_.clear();
    indices_.clear();
}

void BatchQueue::pushQuad(const Vector2 corners[4], const Vector2 uvs[4], uint32_t rgba,
                          int targetHeight) {
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i < 4; ++i) {
        vertices_.push_back(SoftVertex{
            corners[i].x, static_cast<float>(targetHeight) - corners[i].y, uvs[i].x, 1.f - uvs[i].y,
            uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)});
    }
    // Both triangles share the diagonal from corner 0 to 2; a second quad, with base 4, adds 4, 5,
    // 6, 4, 6, 7.
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

int BatchQueue::CellsForSmallTriangles(const Vector2 corners[4], int textureSide) {
    // Half the cross product of the diagonals is the quad's area, whatever its rotation.
    const float area =
        0.5f * std::fabs((corners[0].x - corners[2].x) * (corners[1].y - corners[3].y) -
                         (corners[1].x - corners[3].x) * (corners[0].y - corners[2].y));
    const double side = textureSide;
    // A 1920 x 1080 quad with a 2048 texel side gives a load of about 17, so 5 cells per side.
    const double load = 4.0 * area * side / 1.0e9;  // n^2 cells keep each triangle below 1e9
    // At most 1024 x 1024 cells: a quad zoomed (or gone infinite) past that stays a bounded
    // loop and a defined conversion.
    if (load > 1) return static_cast<int>(std::ceil(std::sqrt(std::min(load, 1048576.0))));
    return 1;
}

void BatchQueue::Push(const Vector2 corners[4], const Vector2 uvs[4], uint32_t rgba, int cells,
                      int targetWidth, int targetHeight) {
    const int n = cells;
    if (n <= 1) {
        pushQuad(corners, uvs, rgba, targetHeight);
        return;
    }
    // Bilinear in the corners: s runs bottom -> top (corner 0 -> 1), t left -> right (0 -> 3).
    auto at = [](const Vector2 q[4], float s, float t) {
        const Vector2 left = q[0] + (q[1] - q[0]) * s;
        const Vector2 right = q[3] + (q[2] - q[3]) * s;
        return left + (right - left) * t;
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Neighbouring cells compute their shared edge from the same fractions, so no gap
            // opens between them.
            const float s0 = float(i) / n, s1 = float(i + 1) / n;
            const float t0 = float(j) / n, t1 = float(j + 1) / n;
            const Vector2 cc[4] = {at(corners, s0, t0), at(corners, s1, t0), at(corners, s1, t1),
                                   at(corners, s0, t1)};
            float minX = cc[0].x, maxX = cc[0].x, minY = cc[0].y, maxY = cc[0].y;
            for (const Vector2& p : cc) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            // The bounding box may keep a cell that misses the target, but never drops one that
            // touches it.
            if (maxX < 0 || maxY < 0 || minX > targetWidth || minY > targetHeight) continue;
            const Vector2 uu[4] = {at(uvs, s0, t0), at(uvs, s1, t0), at(uvs, s1, t1),
                                   at(uvs, s0, t1)};
            pushQuad(cc, uu, rgba, targetHeight);
        }
    }
}

}  // namespace engine
