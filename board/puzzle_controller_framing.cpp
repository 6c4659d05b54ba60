// Placing the board relative to the camera and giving it a backdrop. Everything here works from
// puzzleBounds as Prepare measured it.
#include <cmath>

#include "board/puzzle_controller.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"

namespace board {

using engine::Vector3;

// Builds a backdrop sprite from the image as a child of the board root and returns its renderer,
// or null with a warning when there is no image. The scale and position are set only when
// _adjustToPuzzle is true.
engine::SpriteRenderer* PuzzleController::GenerateBackground(
    const std::shared_ptr<engine::Texture2D>& _image, bool _adjustToPuzzle, bool _centerAnchoring) {
    if (!_image) {
        engine::Log::Warning("There's no source image passed (or puzzle generated)",
                             gameObject()->name());
        return nullptr;
    }
    engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();
    engine::GameObject* bg = engine::GameObject::Create(_image->name() + "_background");
    bg->transform()->SetParent(root, true);
    // SetAnchor looks for the backdrop only at child 0, so it has to stay first among the siblings
    // and carry the tag set below.
    bg->transform()->SetAsFirstSibling();

    auto* r = bg->AddComponent<engine::SpriteRenderer>();
    const engine::Vector2 pivot =
        _centerAnchoring ? engine::Vector2(0.5f, 0.5f) : engine::Vector2(0.f, 1.f);
    r->sprite = engine::Sprite::Create(_image,
                                       engine::Rect(0, 0, static_cast<float>(_image->width()),
                                                    static_cast<float>(_image->height())),
                                       pivot, 100.f);

    if (_adjustToPuzzle) {
        bg->SetActive(true);
        const Vector3 rs = r->bounds().size();
        const Vector3 ps = puzzleBounds.size();
        const Vector3 scale = bg->transform()->localScale();
        // Stretches each axis on its own, so the image's proportions may change: 8 units wide
        // against a 12 unit puzzle gives an x scale of 1.5. An axis with no extent keeps its
        // scale, which avoids dividing by zero.
        bg->transform()->setLocalScale(
            Vector3(rs.x != 0 ? ps.x / rs.x : scale.x, rs.y != 0 ? ps.y / rs.y : scale.y, scale.z));
        bg->transform()->setLocalPosition(Vector3(0, 0, 0.2f));
    }

    bg->setTag("Puzzle_Background");
    if (!r->material) r->material = std::make_shared<engine::Material>();
    r->material->color = engine::Color(1, 1, 1, 1);
    return r;
}

// Shifts the pieces and the backdrop by half the puzzle's size while the root stays put, and
// returns the anchoring now in force. A caller can tell a refusal by getting the old value back.
PuzzleAnchor PuzzleController::SetAnchor(PuzzleAnchor _anchor) {
    // The shift is relative, so applying the same anchor twice would move the pieces twice.
    if (_anchor == anchoring) return anchoring;
    const Vector3 size = puzzleBounds.size();
    if (size == Vector3()) {
        engine::Log::Warning(
            "<b>PuzzleController: </b> <i> Can't set puzzle anchor</i>. Please ensure that "
            "you've called <i>Prepare</i> function heretofore.</br> Or just press 'RECALCULATE'",
            gameObject()->name());
        return anchoring;
    }
    const float f = _anchor == PuzzleAnchor::Center ? 0.5f : -0.5f;
    // For an 8 by 6 puzzle, Center moves everything by (-4, +3); any other anchor moves it by (+4,
    // -3), which undoes that.
    const Vector3 delta(-f * size.x, f * size.y, 0);
    for (auto& p : pieces)
        if (p->transform) p->transform->setPosition(p->transform->position() + delta);
    engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();
    if (root->childCount() > 0) {
        engine::Transform* first = root->GetChild(0);
        if (first->gameObject()->CompareTag("Puzzle_Background"))
            first->setPosition(first->position() + delta);
    }
    anchoring = _anchor;
    return anchoring;
}

// Moves the board's root to the middle of the view; the camera stays where it is and at most
// changes its size.
void PuzzleController::AlignWithCameraCenter(engine::Camera* _camera, bool _centerAnchoring,
                                             bool changeCameraSize, float _cameraSizeTuner) {
    engine::Camera* cam = _camera ? _camera : engine::Camera::main();
    if (!cam) {
        engine::Log::Warning("Please ensure that <i>_camera</i> exists", gameObject()->name());
        return;
    }
    const Vector3 p = cam->ViewportToWorldPoint(Vector3(0.5f, 0.5f, 0));
    engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();
    if (_centerAnchoring) {
        root->setPosition(Vector3(p.x, p.y, 0));
    } else {
        const Vector3 b = puzzleBounds.center;
        // Subtracting the centre puts a board whose middle lies b away from the root in mid-view.
        root->setPosition(Vector3(p.x - b.x, p.y - b.y, root->position().z));
    }
    // The width counts a side area and its offset on both sides: 8 wide with areas of 4 and
    // offsets of 1 gives 18 * 0.25 = 4.5, rounded up to 5. The tuner is added after rounding, so
    // it may be fractional.
    if (changeCameraSize)
        cam->orthographicSize = std::ceil((puzzleBounds.size().x +
                                           2 * (horizontalAreasSize.x + horizontalAreaOffset.x)) *
                                          0.25f) +
                                _cameraSizeTuner;
}

// Works the other way round from AlignWithCameraCenter: the camera moves and resizes, and the
// board stays.
void PuzzleController::FitToScreen(engine::Camera* _camera, ScreenAnchor _anchor) {
    if (_anchor == ScreenAnchor::None) return;
    engine::Camera* cam = _camera ? _camera : engine::Camera::main();
    if (!cam) {
        engine::Log::Warning("Please ensure that <i>_camera</i> exists", gameObject()->name());
        return;
    }
    engine::Transform* ct = cam->transform();
    const Vector3 c = puzzleBounds.center, m = puzzleBounds.min();
    ct->setPosition(Vector3(c.x, c.y, ct->position().z));

    const Vector3 v = cam->WorldToViewportPoint(puzzleBounds.max());
    const float size = cam->orthographicSize;
    // Makes the board exactly fill the view's width, which holds only because the camera was
    // centred first. With size 5 and the right edge at 0.8, the result is 5 + 10 * -0.2 = 3.
    cam->orthographicSize = size + 2 * size * (v.x - 1);

    // Must be measured after the resize, since the vertical gap depends on the new size.
    const Vector3 u = cam->WorldToViewportPoint(puzzleBounds.min());
    const float k = _anchor == ScreenAnchor::TopLeft  ? 1.f
                    : _anchor == ScreenAnchor::Center ? 0.5f
                                                      : 0.f;
    // A board without height would put its lower edge at 0.5 and make the divisor zero.
    if (0.5f - u.y != 0) {
        const Vector3 pos = ct->position();
        // For a board from y 0 down to -6 with u.y at 0.2, k = 1 lowers the camera by 2, so the
        // board touches the top of the view; 0.5 leaves it centred, and 0 raises the camera by 2,
        // so the board touches the bottom.
        ct->setPosition(Vector3(pos.x, pos.y - u.y * (c.y - k * m.y) / (0.5f - u.y), pos.z));
    }
}

}  // namespace board
