#pragma once
// The GPU device: draws through the window's SDL renderer (triangles by its geometry call),
// whatever driver SDL picked for it (OpenGL, GLES, or SDL's own software renderer).
#include <memory>

#include "engine/render/render_device.h"

namespace engine {

// sdlRenderer is the window's SDL renderer, passed untyped so that no header of the engine
// names an SDL type; the window backend owns it, and it must outlive the device.
std::unique_ptr<RenderDevice> CreateGpuDevice(void* sdlRenderer);

}  // namespace engine
