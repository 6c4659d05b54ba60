#pragma once
// Draws what the cameras see. Each frame, cameras in depth order:
//
//   1 clip to the camera's viewport; fill it with backgroundColor (clearFlags SolidColor)
//   2 sprite renderers that are enabled, on active objects, with a sprite, sorted by
//       a) material render queue below 2500 first (backgrounds), the rest after
//       b) sorting layer ("Default" below "Foreground")
//       c) sortingOrder
//       d) render queue
//       e) distance along the camera's view, far to near (a smaller z is nearer)
//       f) creation order
//      each drawn as its four projected corners (a tilted sprite is a projected quad), tinted
//      by renderer colour x material colour; a material whose shader names a registered
//      effect (Shader::Register) draws the sprite's texture as passed through that effect,
//      tinted by the renderer colour, re-running the effect only when the texture, the
//      material's properties or its colour changed
//   3 post-process hook (onRenderImage): the viewport's pixels go through the hook and the
//      result replaces them
// A camera with a targetTexture draws into that target instead of the screen (its pixels are
// read back into the RenderTexture).
#include "engine/render/render_context.h"

namespace engine {

class Camera;

class SceneRenderer {
  public:
    static void DrawCameras(RenderContext& ctx);
    // One camera into the current target of ctx (tests, tools).
    static void DrawCamera(RenderContext& ctx, Camera& camera);
};

}  // namespace engine
