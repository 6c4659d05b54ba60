#pragma once
// Turns the picture being edited by 90 degrees and crops it to the frame, writing the result
// over the picture's file (the preference "Path" without "file://"), so that the next game is
// cut from the edited picture.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class RawImage;
class RectTransform;
}  // namespace engine

namespace gameplay {

class BakeTexture;

class RotateTexture : public engine::Component {
  public:
    engine::Ref<engine::RawImage> rawImage;
    int originalWidth = 820;
    int originalHeight = 550;
    engine::Ref<BakeTexture> baker;
    engine::MaterialPtr material;
    engine::Ref<engine::RectTransform> mask;
    int width = 0;
    int height = 0;

    void Rotate(bool clockwise);
    engine::Routine RotateImage(bool clockwise);
    void SaveCropedTexture();
    void SaveTexture();
    engine::TexturePtr CropedImage(const engine::Texture2D& texture);
    int CurrentWidth(const engine::Texture2D& texture) const;
    int CurrentHeight(const engine::Texture2D& texture) const;
    engine::Vector2 CurrentSize(float w, float h) const;

    // The turned copy of a picture (the new texture is H wide and W high).
    static engine::TexturePtr Turned(const engine::Texture2D& source, bool clockwise);
    // The crop's resize, keeping its proportions: narrower than 1080 -> width 1080; then lower
    // than 720 -> height 720 (nearest neighbour, the other side scaled by the same ratio).
    static engine::TexturePtr ResizedForPlay(engine::TexturePtr texture);
    // The file "Path" names, without "file://".
    static std::string PathFile();

  private:
    bool writeOverPath(const engine::Texture2D& texture);
};

}  // namespace gameplay
