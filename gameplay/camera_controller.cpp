#include "gameplay/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "board/grid_controller.h"
#include "board/puzzle_move_controller.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/ui/event_system.h"
#include "gameplay/great_screen_manager.h"
#include "gameplay/sprite_outliner.h"

namespace gameplay {
namespace {

using engine::Input;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

const Vector3 kReanchor{0, 0, 1};
// Whatever the ratio or the framing, the camera never reaches a size of 0 (a singular view) or
// below (the picture drawn upside down).
constexpr float kSmallestSize = 1e-3f;

bool primaryDown() {
    if (Input::touchCount() > 0) return Input::GetTouch(0).phase == TouchPhase::Began;
    return Input::GetMouseButtonDown(0);
}
bool primaryHeld() {
    if (Input::touchCount() > 0) {
        const TouchPhase ph = Input::GetTouch(0).phase;
        return ph != TouchPhase::Ended && ph != TouchPhase::Canceled;
    }
    return Input::GetMouseButton(0);
}
bool primaryUp() {
    if (Input::touchCount() > 0) {
        const TouchPhase ph = Input::GetTouch(0).phase;
        return ph == TouchPhase::Ended || ph == TouchPhase::Canceled;
    }
    return Input::GetMouseButtonUp(0);
}

// Runs once when the library is loaded, so the board finds its gameplay partners even before
// the first camera controller wakes.
const bool kHooksInstalled = (InstallBoardHooks(), true);

}  // namespace

void InstallBoardHooks() {
    (void)kHooksInstalled;
    using board::PuzzleMoveController;
    PuzzleMoveController::findCameraController = [](engine::GameObject* go) -> engine::Component* {
        return go ? go->GetComponent<CameraController>() : nullptr;
    };
    PuzzleMoveController::setCameraPanningDisabled = [](engine::Component* c, bool off) {
        if (auto* cam = dynamic_cast<CameraController*>(c)) cam->disablePanning = off;
    };
    PuzzleMoveController::cameraPanningDisabled = [](engine::Component* c) {
        auto* cam = dynamic_cast<CameraController*>(c);
        return cam && cam->disablePanning;
    };
    PuzzleMoveController::deviceType = [] { return GreatScreenManager::GetDeviceType(); };
    RegisterOutlineShader();
    board::GridController::addOutliner = [](engine::GameObject* go) {
        if (go && !go->GetComponent<SpriteOutliner>()) go->AddComponent<SpriteOutliner>();
    };
}

CameraController::CameraController() {
    InstallBoardHooks();
}

void CameraController::Awake() {
    InstallBoardHooks();
}

void CameraController::Start() {
    startUp();
}

void CameraController::ReInit() {
    startUp();
}

void CameraController::startUp() {
    engine::Camera* cam = controlledCamera.get();
    if (!cam) cam = GetComponent<engine::Camera>();
    if (!cam) {
        cam = engine::Camera::main();
        engine::Log::Warning(
            "There's no <i>camera</i> attached/assigned for <b>CameraController<b> component of " +
            gameObject()->name() + ". We'll use first found Main Camera.");
        if (!cam) {
            engine::Log::Error("We can't find any camera in scene - please add it");
            return;
        }
    }
    camera_ = cam;
    cameraTransform = cam->transform();
    if (defaultZoom != 0) cam->orthographicSize = defaultZoom;
    initialZoom = cam->orthographicSize;
    cam->transform()->setPosition(defaultPositions);
    initialPosition = cam->transform()->position();
    currentPanLimits = panLimits;
}

Vector3 CameraController::pointerWorld() const {
    const Vector3 m = Input::mousePosition();
    engine::Camera* cam = camera_.get();
    return cam ? cam->ScreenToWorldPoint(Vector3(m.x, m.y, 0)) : m;
}

void CameraController::LateUpdate() {
    engine::Camera* cam = camera_.get();
    if (!cam || !cameraTransform) return;

    // 1. One-finger pan.
    if (!disablePanning && Input::touchCount() <= 1) {
        inMovement = false;
        if (primaryDown() || oldPointerPosition == kReanchor) oldPointerPosition = pointerWorld();
        if (primaryHeld()) {
            inMovement = true;
            const Vector3 now = pointerWorld();
            deltaPosition = oldPointerPosition - now;
            if (std::fabs(deltaPosition.x) > 0.001f || std::fabs(deltaPosition.y) > 0.001f) {
                MoveCameraWithinLimits(deltaPosition.x, deltaPosition.y);
                oldPointerPosition = pointerWorld();
            }
        }
    }

    // 2. Limits for the screen and device.
    zoomLimits = chooseZoomLimits();

    if (disableZooming) return;

    // 4. Pinch.
    if (Input::touchCount() >= 2) {
        oldPointerPosition = kReanchor;
        const engine::Touch t0 = Input::GetTouch(0);
        const engine::Touch t1 = Input::GetTouch(1);
        const float previous =
            ((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition)).magnitude();
        const float current = (t0.position - t1.position).magnitude();
        cam->orthographicSize += (previous - current) * zoomSpeed / 100.f;
    }

    // 5. Double tap. A release over the UI is a press of a control, not a tap on the board:
    // two quick presses of different tools (Grid, then Edge) must not zoom the board.
    if (doubleClickZooming && primaryUp() && engine::Time::timeScale > 0 &&
        engine::EventSystem::IsPointerOverUI()) {
        doubleClickDelay = 0;
    } else if (doubleClickZooming && primaryUp() && engine::Time::timeScale > 0) {
        const double now = engine::Time::time;
        if (doubleClickDelay > now) {
            if (cam->orthographicSize < initialZoom) {
                cam->orthographicSize = initialZoom;
            } else {
                Vector3 p = pointerWorld();
                p.x = std::clamp(p.x, initialPosition.x - currentPanLimits.x,
                                 initialPosition.x + currentPanLimits.x);
                p.y = std::clamp(p.y, initialPosition.y - currentPanLimits.y,
                                 initialPosition.y + currentPanLimits.y);
                p.z = cameraTransform->position().z;
                cameraTransform->setPosition(p);
                cam->orthographicSize = ClosestSize();
            }
            doubleClickDelay = 0;
        } else {
            doubleClickDelay = static_cast<float>(now) + doubleClickMaxDelay;
        }
    }

    if (Input::touchCount() == 0) wheelZoom(*cam);

    // 6-8. Clamp the size, widen the pan box with the zoom, keep the camera inside it.
    cam->orthographicSize = std::clamp(cam->orthographicSize, ClosestSize(), FarthestSize());
    updatePanBox(cam->orthographicSize);
    MoveCameraWithinLimits(0, 0);

    // 9. The tray follows the new view.
    if (!moveController) {
        if (engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main"))
            moveController = main->GetComponent<board::PuzzleMoveController>();
    }
    if (moveController) moveController->ZoomAdjust();
}

Vector2 CameraController::chooseZoomLimits() const {
    const bool portrait = engine::Screen::height > engine::Screen::width;
    if (GreatScreenManager::GetDeviceType() == GreatScreenManager::Tablet)
        return portrait ? tabletVerticalZoom : tabletHorizontalZoom;
    return portrait ? verticalZoomLimits : horizontalZoomLimits;
}

void CameraController::FitPanToArea(const engine::Bounds& area) {
    zoomLimits = chooseZoomLimits();
    const float closest = ClosestSize();
    // The box is symmetric about the initial position, which the framing may set off the
    // board's middle (to clear the toolbar and the tray's bar): by that offset the view's middle
    // stops short of one edge and goes past the other, the least uneven a symmetric box can be.
    panLimits = Vector2(area.extents.x, area.extents.y) * (closest / 6.f);
    const float size = camera_ ? camera_->orthographicSize : initialZoom;
    updatePanBox(size > 0 ? size : closest);
    MoveCameraWithinLimits(0, 0);
}

float CameraController::ClosestSize() const {
    return std::max({initialZoom + zoomLimits.y, initialZoom * minimumZoomRatio, kSmallestSize});
}

float CameraController::FarthestSize() const {
    return std::max(initialZoom + zoomLimits.x, ClosestSize());
}

void CameraController::updatePanBox(float size) {
    if (size > 0)
        currentPanLimits = Vector2(panLimits.x / (size / 6.f), panLimits.y / (size / 6.f));
}

bool CameraController::wheelBelongsToOthers() const {
    if (engine::EventSystem::IsPointerOverUI()) return true;
    board::PuzzleMoveController* tray = moveController.get();
    if (!tray) {
        if (engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main"))
            tray = main->GetComponent<board::PuzzleMoveController>();
    }
    // The tray scrolls its row under the wheel.
    return tray && !tray->isOut(pointerWorld());
}

// The point under the pointer stays under it, as in a map: the camera moves by what the new size
// would shift that point, then keeps inside the pan box of the new size.
void CameraController::wheelZoom(engine::Camera& cam) {
    const float notches = Input::mouseScrollDelta().y;
    if (notches == 0 || wheelZoomStep <= 0 || wheelBelongsToOthers()) return;
    const Vector3 before = pointerWorld();
    cam.orthographicSize = std::clamp(cam.orthographicSize * std::pow(wheelZoomStep, notches),
                                      ClosestSize(), FarthestSize());
    updatePanBox(cam.orthographicSize);
    const Vector3 after = pointerWorld();
    MoveCameraWithinLimits(before.x - after.x, before.y - after.y);
}

void CameraController::FitBoard() {
    fitting_.Stop();
    fitting_ = StartCoroutine(glideToInitialFraming(fitBoardSeconds));
}

// Eased in and out, on the unscaled clock so a paused game still gets its view back.
engine::Routine CameraController::glideToInitialFraming(float seconds) {
    engine::Camera* cam = camera_.get();
    if (!cam || !cameraTransform) co_return;
    const Vector3 fromPosition = cameraTransform->position();
    const float fromSize = cam->orthographicSize;
    float elapsed = 0;
    for (;;) {
        cam = camera_.get();
        if (!cam || !cameraTransform) co_return;
        const float t = seconds > 0 ? std::min(elapsed / seconds, 1.f) : 1.f;
        const float k = t * t * (3 - 2 * t);
        const Vector3 to(initialPosition.x, initialPosition.y, fromPosition.z);
        cameraTransform->setPosition(fromPosition + (to - fromPosition) * k);
        cam->orthographicSize = fromSize + (initialZoom - fromSize) * k;
        if (t >= 1) co_return;
        co_await engine::NextFrame{};
        elapsed += engine::Time::unscaledDeltaTime;
    }
}

void CameraController::MoveCameraWithinLimits(Vector2 delta) {
    if (!cameraTransform) return;
    const Vector3 p = cameraTransform->position();
    const float x = std::clamp(p.x + delta.x, initialPosition.x - currentPanLimits.x,
                               initialPosition.x + currentPanLimits.x);
    const float y = std::clamp(p.y + delta.y, initialPosition.y - currentPanLimits.y,
                               initialPosition.y + currentPanLimits.y);
    cameraTransform->setPosition(Vector3(x, y, p.z));
}

void CameraController::ReturnCamera(bool resetZoom) {
    if (!cameraTransform) return;
    cameraTransform->setPosition(initialPosition);
    if (resetZoom && camera_) camera_->orthographicSize = initialZoom;
}

void CameraController::SetDefaultZoom() {
    StartCoroutine(SmoothZooming(2.5f));
}

engine::Routine CameraController::SmoothZooming(float seconds) {
    float elapsed = 0;
    while (elapsed < seconds) {
        engine::Camera* cam = camera_.get();
        if (!cam) co_return;
        const float target = FarthestSize();
        if (cam->orthographicSize == target) co_return;
        cam->orthographicSize += (target - cam->orthographicSize) * (elapsed / seconds);
        elapsed += engine::Time::deltaTime;
        co_await engine::EndOfFrame{};
    }
}

}  // namespace gameplay
