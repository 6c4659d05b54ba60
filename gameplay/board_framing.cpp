#include "gameplay/board_framing.h"

#include <algorithm>

#include "board/puzzle_controller.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/camera_controller.h"
#include "gameplay/loose_pieces_view.h"

namespace gameplay {

engine::Rect BoardArea(const std::vector<engine::Ref<engine::GameObject>>& bands) {
    const float w = static_cast<float>(engine::Screen::width);
    const float h = static_cast<float>(engine::Screen::height);
    float x0 = 0, y0 = 0, x1 = w, y1 = h;
    for (const auto& band : bands) {
        if (!band || !band->activeInHierarchy()) continue;
        const engine::Rect r = engine::RectTransform::Of(band.get())->worldRect();
        if (r.width >= 0.9f * w) {
            if (r.center().y < h / 2)
                y0 = std::max(y0, r.yMax());
            else
                y1 = std::min(y1, r.yMin());
        } else if (r.center().x < w / 2) {
            x0 = std::max(x0, r.xMax());
        } else {
            x1 = std::min(x1, r.xMin());
        }
    }
    return engine::Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

// Limits fixed in world units fit one board size only (a closest -3 turned a landscape view
// framed at 2.2 inside out).
void FitZoomToFraming(CameraController& c, float framedSize) {
    const engine::Vector2 limits{0.5f * framedSize, -0.75f * framedSize};
    c.verticalZoomLimits = limits;
    c.horizontalZoomLimits = limits;
    c.tabletVerticalZoom = limits;
    c.tabletHorizontalZoom = limits;
    c.zoomSpeed = 100.f * framedSize / static_cast<float>(std::max(1, engine::Screen::height));
}

void BoardFraming::LateUpdate() {
    engine::GameObject* root = engine::GameObject::FindWithTag("Puzzle_Main");
    auto* pc = root ? root->GetComponent<board::PuzzleController>() : nullptr;
    if (!pc || !camera || pc->pieces.empty()) return;
    const bool same =
        framed_.get() == pc && width_ == engine::Screen::width && height_ == engine::Screen::height;
    if (!same) {
        settleFrames_ = kSettleFrames;
        frame(*pc);
    }
    if (settleFrames_ > 0) {
        --settleFrames_;
        if (BoardArea(bands) != area_) frame(*pc);
        BringLoosePiecesIntoView(*camera, *pc, area_);
    }
}

void BoardFraming::frame(board::PuzzleController& pc) {
    framed_ = &pc;
    width_ = engine::Screen::width;
    height_ = engine::Screen::height;
    area_ = BoardArea(bands);
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    const engine::Vector3 size = pc.puzzleBounds.size();
    if (!(w > 0) || !(h > 0) || !(size.x > 0) || !(size.y > 0)) return;
    // Bands that leave no room (a window shrunk to a strip) frame on the whole screen.
    const engine::Rect area =
        area_.width >= 0.25f * w && area_.height >= 0.25f * h ? area_ : engine::Rect(0, 0, w, h);
    // World half-height that shows `extent` world units across `pixels` of an h-pixel-high
    // screen: the camera's size is half the world height the screen shows.
    const bool portrait = width_ < height_;
    const float byWidth = size.x * (portrait ? 1.02f : 1.08f) * h / (2 * area.width);
    const float byHeight = size.y * (portrait ? 1.2f : 1.08f) * h / (2 * area.height);
    camera->orthographicSize = std::max(byWidth, byHeight);
    // The board's centre under the area's centre: the camera stands off the board's centre by
    // what the area's centre is off the screen's, in world units at the new size.
    const float unit = 2 * camera->orthographicSize / h;
    const engine::Vector2 off = (area.center() - engine::Vector2(w / 2, h / 2)) * unit;
    const engine::Vector3 c = pc.puzzleBounds.center;
    const engine::Vector3 at(c.x - off.x, c.y - off.y, camera->transform()->position().z);
    if (CameraController* cc = cameraController.get()) {
        cc->defaultPositions = at;
        cc->ReInit();
        FitZoomToFraming(*cc, camera->orthographicSize);
        // A pan box in world units at size 6 suits one board size only: at a landscape framing
        // (a size of 2 to 3) it let the camera go 20 units and more, boards away.
        cc->FitPanToArea(pc.puzzleBounds);
    } else {
        camera->transform()->setPosition(at);
    }
}

}  // namespace gameplay
