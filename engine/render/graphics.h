#pragma once
// Blits: drawing one image into another, optionally through a material. Material effects are
// CPU functions registered under the shader name (the snapshot filters, bake filters and the
// outline register theirs); a material whose shader has no function draws as a plain copy
// tinted by its colour, with one warning per unknown name.
//
//   Graphics::Blit(src, dst)               resample src to dst's size (src's filter mode:
//                                          Point = nearest, else bilinear)
//   Graphics::Blit(src, dst, m)            every pass of m's shader in order, each reading the
//                                          previous pass's output
//   Graphics::Blit(src, dst, m, pass)      that pass only
#include <functional>
#include <string>

#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"

namespace engine {

class Shader {
  public:
    // One pass: read src (any size), write every pixel of dst.
    using Pass =
        std::function<void(const Texture2D& src, RenderTexture& dst, const Material& m, int pass)>;
    static void Register(const std::string& name, Pass fn, int passCount = 1);
    static bool Exists(const std::string& name);
    static int passCount(const std::string& name);    // 0 for an unknown shader
    static void Unregister(const std::string& name);  // tests
};

class Graphics {
  public:
    static void Blit(const Texture2D& src, RenderTexture& dst);
    static void Blit(const Texture2D& src, RenderTexture& dst, const Material& m, int pass = -1);
    static void Blit(const RenderTexture& src, RenderTexture& dst) { Blit(*src.texture(), dst); }
    static void Blit(const RenderTexture& src, RenderTexture& dst, const Material& m,
                     int pass = -1) {
        Blit(*src.texture(), dst, m, pass);
    }
    // Sample of src at normalised (u, v) honouring its filter mode (what blits and shaders use).
    static Color Sample(const Texture2D& src, float u, float v);
};

}  // namespace engine
