/*
 * Fits a picture grid's cells to its width, switches or redraws the panels directly under a grid,
 * and moves a header with the scroll offset. The column count is chosen once at start, while the
 * cell size is worked out again on every update, so a grid that changes width is followed. The
 * header code likewise sets positions from a recorded start instead of adding to them, so repeated
 * frames do not drift.
 */
#include "shell/menu_widgets_grid.h"

#include <algorithm>
#include <string>
#include <vector>

#include "content/grid_element.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "gameplay/great_screen_manager.h"

namespace shell {

void GridViewAdapter::Start() {
    if (!script) return;
    const bool tablet =
        gameplay::GreatScreenManager::GetDeviceType() == gameplay::GreatScreenManager::Tablet;
    script->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    script->constraintCount = tablet ? 3 : 2;
}

void GridViewAdapter::Update() {
    engine::GridLayoutGroup* g = script.get();
    if (!g) return;
    // A count below 1 is taken as one column, which keeps the divisor below from being zero.
    const int columns = std::max(g->constraintCount, 1);
    const float gridWidth = g->rectTransform()->rect().width;
    const float cellWidth =
        (gridWidth - static_cast<float>(g->padding.left) - static_cast<float>(g->padding.right) -
         g->spacing.x * static_cast<float>(columns - 1)) /
        static_cast<float>(columns);
    // With width 1000, side paddings of 20, spacing 20 and two columns, a cell is (1000 - 40 - 20)
    // / 2 = 470 wide; a 400 x 600 cell becomes 470 x 705. On the next frame the ratio is 1, so
    // nothing changes.
    const float oldWidth = g->cellSize.x;
    if (cellWidth <= 0 || oldWidth <= 0) return;
    g->cellSize = {cellWidth, g->cellSize.y * cellWidth / oldWidth};
}

void GridViewButtonsDisabler::SetButtons(bool state) {
    engine::Log::Info(std::string("Buttons:") + (state ? "True" : "False"));
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (auto* button = t->GetChild(i)->gameObject()->GetComponent<engine::Button>())
            button->setInteractable(state);
}

void GridViewButtonsDisabler::UpdateElements() {
    // Gathered first: a panel that adds or removes a component while redrawing must not
    // disturb the walk.
    std::vector<engine::Ref<engine::Component>> elements;
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i)
        for (auto& c : t->GetChild(i)->gameObject()->components())
            if (dynamic_cast<content::GridElement*>(c.get())) elements.emplace_back(c.get());
    // The cast is repeated on what each reference holds now, so an empty one is skipped.
    for (const auto& ref : elements)
        if (auto* element = dynamic_cast<content::GridElement*>(ref.get()))
            element->UpdateElement();
}

void SwipeControlScrollRect::Start() {
    startTop_ = engine::RectTransform::Of(gameObject())->offsetMax().y;
    started_ = true;
}

void SwipeControlScrollRect::LateUpdate() {
    auto* scroll = GetComponent<engine::ScrollRect>();
    if (!scroll || !started_) return;
    // A negative animationSize counts as 0, since std::clamp needs its lower bound not to exceed
    // the upper.
    const float s = std::clamp(scroll->contentOffset().y, 0.f, std::max(animationSize, 0.f));
    for (const auto& part : {banners, buttons}) {
        if (!part) continue;
        engine::Vector2 p = part->anchoredPosition();
        p.y = s;
        part->setAnchoredPosition(p);
    }
    engine::RectTransform* own = engine::RectTransform::Of(gameObject());
    engine::Vector2 top = own->offsetMax();
    top.y = startTop_ + s;
    own->setOffsetMax(top);
}

}  // namespace shell
