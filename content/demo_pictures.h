#pragma once
// Demo pictures made by code (gradients, shapes and noise), for tests, benchmarks and a first
// run without downloaded content. The same pattern, size and seed always give the same pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/texture2d.h"

namespace content {

enum class DemoPattern {
    Gradient = 0,  // diagonal colour gradient
    Shapes = 1,    // discs and rectangles over a gradient
    Noise = 2,     // smooth value noise in colour
    Mixed = 3,     // all three: the most picture-like
};

// Opaque pixels, row-major, bottom row first. width and height must be at least 1.
std::vector<engine::Color32> DemoPicturePixels(int width, int height, DemoPattern pattern,
                                               uint32_t seed);
// The same as a texture named `name` (the name the puzzle root's name is built from).
std::shared_ptr<engine::Texture2D> MakeDemoPicture(int width, int height, DemoPattern pattern,
                                                   uint32_t seed, const std::string& name = "demo");
std::string DemoPatternName(DemoPattern pattern);

}  // namespace content
