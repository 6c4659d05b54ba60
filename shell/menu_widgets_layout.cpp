#include "shell/menu_widgets_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/transform.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "gameplay/great_screen_manager.h"

namespace shell {
namespace {

bool isTablet() {
    return gameplay::GreatScreenManager::GetDeviceType() == gameplay::GreatScreenManager::Tablet;
}

void show(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}

std::unique_ptr<SafeAreaService>& installedSafeArea() {
    static std::unique_ptr<SafeAreaService> service;
    return service;
}

}  // namespace

void Panel::Update() {
    if (!vertical || !horizontal) return;
    const bool useVertical = engine::Screen::height >= engine::Screen::width || isTablet();
    show(vertical, useVertical);
    show(horizontal, !useVertical);
}

void DeviceCanvas::Start() {
    const bool tabletScreen = isTablet();
    show(tablet, tabletScreen);
    show(phone, !tabletScreen);
}

void DeviceController::Start() {
    if (isTablet())
        tablet.Invoke();
    else
        phone.Invoke();
}

void DeviceController::SetLayoutSpace(int spacing) {
    if (layout) layout->spacing = static_cast<float>(spacing);
}

void DeviceController::SetScrollElastic(engine::ScrollRect* scroll) {
    if (scroll) scroll->movementType = engine::ScrollRect::MovementType::Elastic;
}

void DeviceController::SetScrollClamped(engine::ScrollRect* scroll) {
    if (scroll) scroll->movementType = engine::ScrollRect::MovementType::Clamped;
}

template <class F>
void DeviceController::eachGrid(F&& apply) {
    if (grid) apply(*grid);
    if (grid2) apply(*grid2);
}

void DeviceController::SetGridCellWidth(int width) {
    eachGrid([&](engine::GridLayoutGroup& g) { g.cellSize.x = static_cast<float>(width); });
}

void DeviceController::SetGridCellHeight(int height) {
    eachGrid([&](engine::GridLayoutGroup& g) { g.cellSize.y = static_cast<float>(height); });
}

void DeviceController::SetGridSpacingX(int spacing) {
    eachGrid([&](engine::GridLayoutGroup& g) { g.spacing.x = static_cast<float>(spacing); });
}

void DeviceController::SetGridSpacingY(int spacing) {
    eachGrid([&](engine::GridLayoutGroup& g) { g.spacing.y = static_cast<float>(spacing); });
}

void DynamicSize::Start() {
    base_ = engine::RectTransform::Of(gameObject())->size();
    started_ = true;
    apply(width, height);
}

void DynamicSize::LateUpdate() {
    const bool byWidth = width || widthByCall_;
    if (!canvas || (!byWidth && !height)) return;
    if (canvas->size() != lastCanvas_) apply(byWidth, height);
}

void DynamicSize::SetWidth() {
    widthByCall_ = true;  // and on every later resize, or the next one would undo it
    apply(true, false);
}

void DynamicSize::apply(bool byWidth, bool byHeight) {
    if (!canvas || (!byWidth && !byHeight)) return;
    engine::RectTransform* own = engine::RectTransform::Of(gameObject());
    if (!started_) {
        base_ = own->size();
        started_ = true;
    }
    const engine::Vector2 c = canvas->size();
    lastCanvas_ = c;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float w = byWidth ? c.x - fx : base_.x - fx;
    const float h = byHeight ? c.y - fy : base_.y - fy;
    // A canvas narrower than the margin leaves an empty element, not a negative one.
    own->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, std::max(w, 0.f));
    own->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, std::max(h, 0.f));
}

SafeAreaService& SafeAreaService::Current() {
    static DesktopSafeArea desktop;
    if (auto& installed = installedSafeArea()) return *installed;
    return desktop;
}

void SafeAreaService::Set(std::unique_ptr<SafeAreaService> service) {
    installedSafeArea() = std::move(service);
}

float DesktopSafeArea::NotchHeight() const {
    // Screen y grows upwards: the safe area's top edge below the screen's top is the notch.
    const float top = static_cast<float>(engine::Screen::height);
    return std::max(0.f, top - engine::Screen::safeArea.yMax());
}

void SafeAreaPanels::Start() {
    // A UI element's world place is written by the layout pass: bring it up to date first.
    if (auto* rt = GetComponent<engine::RectTransform>()) rt->SyncChain();
    defaultY = transform()->position().y;
}

void SafeAreaPanels::Update() {
    const float notch = SafeAreaService::Current().NotchHeight();
    if (notch <= 0) return;
    auto* rt = GetComponent<engine::RectTransform>();
    if (rt) rt->SyncChain();
    engine::Transform* t = transform();
    engine::Vector3 p = t->position();
    // Someone else moved it (or it has moved already): it is where the scene wants it.
    if (std::fabs(p.y - defaultY) > 1e-3f) return;
    // An overlay canvas' world units are screen pixels; a world object without a camera to
    // measure by moves the one unit it always did.
    float drop = rt ? notch : 1.f;
    if (!rt) {
        if (engine::Camera* cam = engine::Camera::main()) {
            const engine::Vector3 top = cam->ScreenToWorldPoint({0, notch, 0});
            const engine::Vector3 bottom = cam->ScreenToWorldPoint({0, 0, 0});
            drop = top.y - bottom.y;
        }
    }
    p.y -= drop;
    t->setPosition(p);
}

void PlatformDisabler::Awake() {
    gameObject()->SetActive(false);
}

}  // namespace shell
