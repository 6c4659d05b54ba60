#pragma once
// The tab pictures the scenes give the generator, read from the built-in resources
// ("knobs/smooth.png", "knobs/square.png", "knobs/arrow.png").
#include <memory>
#include <string>

#include "engine/render/texture2d.h"

namespace board {

class PuzzleGenerator_Runtime;

// The knob picture of that name ("smooth", "square" or "arrow"), or null with a warning when the
// resource is missing or does not decode.
std::shared_ptr<engine::Texture2D> LoadTabPicture(const std::string& name);

// Sets the generator's three tab pictures from the resources and makes the smooth one current.
// False when any of them is missing.
bool AssignTabPictures(PuzzleGenerator_Runtime& generator);

}  // namespace board
