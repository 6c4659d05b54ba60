/*
 * Builds a graphic's quads and runs its tint fades. A fade request stores start, target and
 * duration, and Update advances the tint each frame until it ends; BuildMesh is separate and
 * leaves the tint out.
 */
#include "engine/ui/graphic.h"

#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

UiQuad UiQuad::FromRect(Rect r, Rect uv, Color c, std::shared_ptr<Texture2D> tex) {
    UiQuad q;
    q.texture = std::move(tex);
    q.pos[0] = {r.xMin(), r.yMin()};
    q.pos[1] = {r.xMin(), r.yMax()};
    q.pos[2] = {r.xMax(), r.yMax()};
    q.pos[3] = {r.xMax(), r.yMin()};
    q.uv[0] = {uv.xMin(), uv.yMin()};
    q.uv[1] = {uv.xMin(), uv.yMax()};
    q.uv[2] = {uv.xMax(), uv.yMax()};
    q.uv[3] = {uv.xMax(), uv.yMin()};
    q.color = c;
    return q;
}

void Graphic::Awake() {
    RectTransform::Of(gameObject());
}

RectTransform* Graphic::rectTransform() const {
    return RectTransform::Of(gameObject());
}

Canvas* Graphic::canvas() const {
    return gameObject()->GetComponentInParent<Canvas>();
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    // Without useAlpha the alpha stays at its present value, even if a fade was still moving it.
    if (!useAlpha) target.a = tint_.a;
    if (duration <= 0) {
        tint_ = tintFrom_ = tintTo_ = target;
        fadeDuration_ = 0;
        return;
    }
    // Starting from the current tint lets a new fade replace a running one without a jump.
    tintFrom_ = tint_;
    tintTo_ = target;
    fadeTime_ = 0;
    fadeDuration_ = duration;
    fadeUnscaled_ = ignoreTimeScale;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    Color t = tint_;
    t.a = alpha;
    CrossFadeColor(t, duration, ignoreTimeScale, true);
}

void Graphic::Update() {
    // A duration of 0 marks that no fade is running.
    if (fadeDuration_ <= 0) return;
    fadeTime_ += fadeUnscaled_ ? Time::unscaledDeltaTime : Time::deltaTime;
    float k = fadeTime_ / fadeDuration_;
    if (k >= 1) {
        // Ends exactly on the target however far the last frame overshot.
        tint_ = tintTo_;
        fadeDuration_ = 0;
    } else {
        tint_ = Color::Lerp(tintFrom_, tintTo_, k);
    }
}

std::vector<UiQuad> Graphic::BuildMesh() const {
    std::vector<UiQuad> quads;
    PopulateMesh(quads);
    // Effects share one list, so each enabled one changes what the previous ones left.
    for (MeshEffect* e : gameObject()->GetComponents<MeshEffect>())
        if (e->enabled()) e->ModifyMesh(quads);
    return quads;
}

}  // namespace engine
