#pragma once
// A named effect with named properties. The effects themselves (outline, filters) are image ops
// or backend shaders looked up by shaderName.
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
    }
    Color GetColor(const std::string& n) const;
    bool HasProperty(const std::string& n) const;
    void SetFloat(const std::string& n, float v) { floats_[n] = v; }
    float GetFloat(const std::string& n) const;
    void SetVector(const std::string& n, Vector4 v) { vectors_[n] = v; }
    Vector4 GetVector(const std::string& n) const;
    void SetTexture(const std::string& n, std::shared_ptr<Texture2D> t) { textures_[n] = std::move(t); }
    std::shared_ptr<Texture2D> GetTexture(const std::string& n) const;

private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, std::shared_ptr<Texture2D>> textures_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
