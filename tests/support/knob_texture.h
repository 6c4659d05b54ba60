#pragma once
// The tab pictures as textures, drawn by the knob tool rather than read from the resources, so
// tests of the board and of the game need no files and always cut with the current artwork.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/texture2d.h"
#include "tools/knob_art.h"

namespace testsupport {

// White pixels whose alpha is the knob's shape.
inline engine::TexturePtr KnobTexture(tools::KnobShape shape) {
    const tools::KnobPicture knob = tools::DrawKnob(shape);
    auto texture = std::make_shared<engine::Texture2D>(knob.width, knob.height);
    std::vector<engine::Color32> px(knob.alpha.size());
    for (size_t i = 0; i < px.size(); ++i) px[i] = {255, 255, 255, knob.alpha[i]};
    texture->SetPixels32(std::move(px));
    texture->setName(tools::KnobName(shape));
    texture->Apply();
    return texture;
}

}  // namespace testsupport
