#include "engine/render/material.h"

namespace engine {

// "_Color" is the main colour of every sprite effect: it reads and writes `color`, so a
// renderer's tint and the property set by name are the same value.
namespace {
constexpr const char* kMainColor = "_Color";
}

Color Material::GetColor(const std::string& n) const {
    if (n == kMainColor) return color;
    auto it = colors_.find(n);
    return it == colors_.end() ? Color::clear() : it->second;
}

bool Material::HasProperty(const std::string& n) const {
    return n == kMainColor || colors_.count(n) || floats_.count(n) || vectors_.count(n) ||
           textures_.count(n);
}

float Material::GetFloat(const std::string& n) const {
    auto it = floats_.find(n);
    return it == floats_.end() ? 0.f : it->second;
}

Vector4 Material::GetVector(const std::string& n) const {
    auto it = vectors_.find(n);
    return it == vectors_.end() ? Vector4{} : it->second;
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? nullptr : it->second;
}

}  // namespace engine
