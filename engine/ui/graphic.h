#pragma once
// Base of everything a canvas draws: a colour, whether it takes pointer hits, and the quads it
// is made of (in the element's local coordinates; the canvas transforms and clips them).
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

class Canvas;
class RectTransform;

// One textured (or flat, texture null) quad. Corners and uvs: bottom-left, top-left, top-right,
// bottom-right.
struct UiQuad {
    std::shared_ptr<Texture2D> texture;
    Vector2 pos[4];
    Vector2 uv[4];
    Color color = Color::white();
    bool pixelSnap = false;  // move to whole screen pixels (text stays crisp)

    static UiQuad FromRect(Rect r, Rect uvRect, Color c, std::shared_ptr<Texture2D> tex = {});
};

class Graphic : public Component {
  public:
    Color color = Color::white();
    // A graphic that ignores hits lets the pointer through to what lies below it.
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;  // the nearest canvas above (or on) this object

    // The tint that controls (a button's colour states) put on top of color, faded over time.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale = true,
                        bool useAlpha = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale = true);
    Color tint() const { return tint_; }

    // The quads in local coordinates, with color applied (tint and group alpha are applied when
    // the canvas draws them), after the mesh effects (Outline) of this object.
    std::vector<UiQuad> BuildMesh() const;
    // A precise hit test inside the rectangle (default: the whole rectangle counts).
    virtual bool IsRaycastLocationValid(Vector2 /*screen*/) const { return true; }

    void Awake() override;
    void Update() override;

  protected:
    virtual void PopulateMesh(std::vector<UiQuad>& out) const = 0;

  private:
    mutable Ref<RectTransform> rect_;
    Color tint_ = Color::white();
    Color tintFrom_ = Color::white();
    Color tintTo_ = Color::white();
    float fadeTime_ = 0;
    float fadeDuration_ = 0;
    bool fadeUnscaled_ = true;
};

// Changes the mesh of the graphic on the same object (outlines, shadows).
class MeshEffect : public Component {
  public:
    virtual void ModifyMesh(std::vector<UiQuad>& quads) const = 0;
};

}  // namespace engine
