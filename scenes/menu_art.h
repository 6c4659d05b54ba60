#pragma once
// The home screen's pictures, drawn in code at the pixel size they are shown so they stay crisp
// on every screen: the game's logo (four interlocking jigsaw tiles and the name), the icons of
// the menu's buttons and the coin.
//
// Icons are white on a clear ground, tinted by the Image that shows them (so they follow the
// look); the logo's tiles and the coin carry their own colours. CrispArt redraws a picture
// whenever the size it is shown at changes (a turned device, a resized window).
#include <functional>
#include <memory>

#include "engine/core/color.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"

namespace scenes {

enum class MenuIcon { Settings, Quit, Music, Sound, Play, MyPuzzles, Import, Gifts, Code };

// Ink coverage (0 to 1) of an icon at (u, v) in [0, 1] across its picture (v up), drawn for a
// picture of `px` pixels (one pixel of soft edge). A struck icon is crossed by a slash with a
// clear gap either side, the look of a switch that is off.
float MenuIconCoverage(MenuIcon icon, float u, float v, int px, bool struck = false);
std::shared_ptr<engine::Sprite> MenuIconSprite(MenuIcon icon, int px, bool struck = false);

// A chevron, white, `side` pixels square: the back and forward marks of lists and headers.
std::shared_ptr<engine::Sprite> ChevronSprite(int side, bool pointsLeft);

// A gold coin, `px` pixels across.
std::shared_ptr<engine::Sprite> CoinSprite(int px);

// The emblem alone: four jigsaw tiles locked into a rounded square, `px` pixels across.
std::shared_ptr<engine::Sprite> EmblemSprite(int px);
// The name "Tessellar" in the bold face, white (tinted by its Image), `heightPx` pixels tall.
std::shared_ptr<engine::Sprite> WordmarkSprite(int heightPx);
// The whole logo in a square of `px` pixels: the emblem above the name, the name in `ink`.
// Any screen may show it (the splash, the menu's header).
std::shared_ptr<engine::Sprite> LogoSprite(int px, engine::Color ink = engine::Color::white());

// Keeps the Image on its object showing `draw(width, height)` at the object's size in screen
// pixels (its rectangle at the canvas' scale), drawn again when that size changes.
class CrispArt : public engine::Component {
  public:
    std::function<std::shared_ptr<engine::Sprite>(int width, int height)> draw;

    void LateUpdate() override;
    // Draws now for the current size (a builder calls it so the first frame is sharp).
    void Refresh();

  private:
    int width_ = 0, height_ = 0;
};

}  // namespace scenes
