/*
 * Fills the menu's random pictures page and registers it under kRandomPageName. MakeRandomPage
 * puts a title above a carousel node, then adds a content::RandomPuzzle and hands it that node, a
 * function that makes a panel and one that loads a scene. CarouselFit sits on the node and
 * rescales and recentres it each frame, so it follows both the page's size and the panels present
 * at that moment.
 */
#include "scenes/random_page.h"

#include <algorithm>

#include "content/random_pictures.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "scenes/catalogue_page.h"
#include "scenes/menu_scene.h"
#include "scenes/scene_kit.h"
#include "shell/language_parser.h"
#include "shell/scene_loader.h"
#include "shell/theme_palette.h"

namespace scenes {

using engine::GameObject;
using engine::RectTransform;

namespace {

GameObject* CarouselPanel(engine::Transform* parent) {
    GameObject* panel = CataloguePanel(parent, false);
    Place(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {280, 360});
    return panel;
}

}  // namespace

void CarouselFit::LateUpdate() {
    engine::Transform* parent = transform()->parent();
    if (!parent) return;
    const engine::Rect r = RectTransform::Of(parent->gameObject())->rect();
    // A parent without a size yet would give a scale of zero or less, so the present scale is kept
    // until it has one.
    if (r.width <= 0 || r.height <= 0) return;
    const float s = std::min(r.width / designW, r.height / designH);
    transform()->setLocalScale({s, s, 1});
    float lo = 0, hi = 0;
    bool any = false;
    for (int i = 0; i < transform()->childCount(); ++i) {
        const float x = transform()->GetChild(i)->localPosition().x;
        lo = any ? std::min(lo, x) : x;
        hi = any ? std::max(hi, x) : x;
        any = true;
    }
    // Child positions are in the node's own unscaled units, so their midpoint is multiplied by `s`
    // to become an offset in the parent: panels at 0 and 300 with s = 0.5 put the node at x = -75.
    // Without children it returns to 0.
    if (auto* rt = RectTransform::Of(gameObject()))
        rt->setAnchoredPosition({any ? -(lo + hi) / 2 * s : 0.f, rt->anchoredPosition().y});
}

GameObject* CarouselNode(GameObject* page, float bottom, float top) {
    GameObject* area = Node("CarouselArea", page);
    Span(area, {0, bottom}, {1, top}, {0, 0}, {0, 0});
    GameObject* snap = Node("scrollSnap", area);
    Centred(snap, {0, 0}, {0, 0});
    snap->AddComponent<CarouselFit>();
    return snap;
}

void MakeRandomPage(GameObject* page) {
    engine::Text* title = Label(page, shell::Say("Offers.Random"), {.size = 44, .style = kBold},
                                Anchors{{0, 0.86f}, {1, 1}, {0, 0}, {0, 0}}, "Title");
    ThemedRole(title->gameObject(), shell::ThemeRole::Accent, "Text");
    GameObject* snap = CarouselNode(page, 0.02f, 0.84f);
    auto* random = page->AddComponent<content::RandomPuzzle>();
    random->scrollSnap = snap->transform();
    random->posY = 0;
    random->PanelPrefab = CarouselPanel;
    random->loadScene = LoadWithLoader;
}

void AddRandomPage() {
    AddMenuPage(kRandomPageName, &MakeRandomPage);
}

}  // namespace scenes
