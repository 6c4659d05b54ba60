#pragma once
// The catalogue on the menu: a page of category cards (cover, name, price or "open"), each
// opening the "Category" screen, and the pieces of look the category screen shares with it.
#include <string>

#include "engine/core/color.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace shell {
class Theme;
enum class ThemeRole;
}  // namespace shell

namespace scenes {

inline constexpr const char* kCataloguePageName = "Catalogue";

// Fills the menu's page (a full-size rectangle) with the category list.
void MakeCataloguePage(engine::GameObject* page);
// Adds the page to the menu, which builds it each time it opens.
void AddCataloguePage();

// Loads a scene through the screen's SceneLoader (its cover and the back history) when it has
// one, else at once.
void LoadWithLoader(const std::string& scene);

// The colours of a palette role on the object, following the light and dark looks.
shell::Theme* ThemedRole(engine::GameObject* go, shell::ThemeRole role, const char* type = "Image");

// A screen's camera on the look's ground, and the scene-change cover in that colour, as every
// screen reached from the menu opens.
void MakeThemedScreenCamera();

// A category card or picture panel: the picture over the whole panel, a band with its "Text"
// at the foot, the "loading" mark in the middle and a button, as the catalogue's controller
// expects them. A category card adds its price badge, a picture panel the "youtube" mark (a
// padlock: the picture is not open yet) and its "Credit" line.
engine::GameObject* CataloguePanel(engine::Transform* parent, bool categoryCard);

// Lays the cards of its object out in rows that fit its rectangle, centred, in the number of
// rows that gives the largest cards of `cardAspect` (width / height).
class CardStrip : public engine::Component {
  public:
    float cardAspect = 0.8f;
    float gap = 28;
    void LateUpdate() override;
};

// Keeps a caption whole: lines break only between words, and when the widest word (or the
// words' lines) would not fit the rectangle, the font shrinks until they do, down to minSize.
// Measured again only when the text or the rectangle changes.
class CaptionFit : public engine::Component {
  public:
    int minSize = 16;
    void LateUpdate() override;
    // The size the caption was made with (0 until the first frame).
    int baseSize() const { return baseSize_; }

  private:
    int baseSize_ = 0;
    std::string fittedText_;
    float fittedW_ = -1, fittedH_ = -1;
};

// The badge of a category card: the price with a coin while it is for sale, "open" once the
// player may play it (from the card's PanelProperties, every frame).
class CategoryBadge : public engine::Component {
  public:
    void LateUpdate() override;

  private:
    int shownPrice_ = -1;
    int shownState_ = -1;
    float shownCardW_ = -1;
};

}  // namespace scenes
