#pragma once
// A named effect with named properties. The effects themselves (outline, filters) are CPU
// functions registered under shaderName (see graphics.h): a sprite whose material names a
// registered effect is drawn from its texture passed through the effect (re-run when the
// texture, the material's properties or its colour change); any other name draws the sprite
// plainly, tinted by color.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/render/texture2d.h"

namespace engine {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

class Material {
  public:
    explicit Material(std::string shader = "Sprites/Default") : shaderName(std::move(shader)) {}
    std::string shaderName;
    int renderQueue = 3000;
    Color color = Color::white();

    // "_Color" is the main colour: it is `color` itself.
    void SetColor(const std::string& n, Color c) {
        if (n == "_Color")
            color = c;
        else
            colors_[n] = c;
        ++version_;
    }
    Color GetColor(const std::string& n) const;
    bool HasProperty(const std::string& n) const;
    void SetFloat(const std::string& n, float v) {
        floats_[n] = v;
        ++version_;
    }
    float GetFloat(const std::string& n) const;
    void SetVector(const std::string& n, Vector4 v) {
        vectors_[n] = v;
        ++version_;
    }
    Vector4 GetVector(const std::string& n) const;
    void SetTexture(const std::string& n, std::shared_ptr<Texture2D> t) {
        textures_[n] = std::move(t);
        ++version_;
    }
    std::shared_ptr<Texture2D> GetTexture(const std::string& n) const;
    // Bumps on every Set* call (the renderer re-runs a sprite's effect when it changes).
    uint64_t version() const { return version_; }

  private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, std::shared_ptr<Texture2D>> textures_;
    uint64_t version_ = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
