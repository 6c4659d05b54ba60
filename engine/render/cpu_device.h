#pragma once
// The CPU device: our own rasteriser (soft_raster.h) into a width x height ARGB frame in memory,
// for headless runs and for windows without a usable GPU renderer.
#include <memory>

#include "engine/render/render_device.h"

namespace engine {

std::unique_ptr<RenderDevice> CreateCpuDevice(int width, int height);

}  // namespace engine
