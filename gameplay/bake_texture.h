#pragma once
// Loads the picture chosen for play (the preference "Path") into two preview elements, once
// through a picture filter when one is given.
#include <memory>

#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class RawImage;
}

namespace gameplay {

class BakeTexture : public engine::Component {
  public:
    engine::Ref<engine::RawImage> output;
    engine::Ref<engine::RawImage> outputTablet;
    engine::MaterialPtr publicShader;  // null: no filter
    bool isDone = true;

    void Bake(engine::MaterialPtr material);
    engine::Routine LoadImage();

    // The texture the previews show (null before a load finished).
    engine::TexturePtr shown() const { return shown_; }
    void show(engine::TexturePtr texture);

  private:
    engine::TexturePtr shown_;
    int generation_ = 0;  // a second Bake retires the load of the first
};

}  // namespace gameplay
