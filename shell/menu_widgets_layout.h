#pragma once
// Menu widgets that fit a screen to the device: portrait or landscape variants, phone or
// tablet variants, sizes that follow the canvas, and panels kept clear of a notch.
//
//   widget          acts                 shows / does
//   CanvasUI        every frame          width < height: vertical, else horizontal
//   Panel           every frame          height >= width or a tablet: vertical, else horizontal
//   DeviceCanvas    start                a tablet: tablet, else phone
//   DeviceController start              raises tablet or phone; setters for the listeners
//   DynamicSize     start, canvas resize sizes against the canvas (any orientation)
//   SafeAreaPanels  every frame          moves down clear of a notch, once
//   PlatformDisabler wake                hides its object
// Phone or tablet is gameplay::GreatScreenManager::GetDeviceType().
#include <memory>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "gameplay/generate_ui_controller.h"

namespace engine {
class GridLayoutGroup;
class HorizontalLayoutGroup;
class RectTransform;
class ScrollRect;
}  // namespace engine

namespace shell {

// The canvas switcher's marker already switches its own portrait and landscape variants.
using CanvasUI = gameplay::CanvasUI;

class Panel : public engine::Component {
  public:
    engine::Ref<engine::GameObject> vertical;
    engine::Ref<engine::GameObject> horizontal;

    void Update() override;
};

class DeviceCanvas : public engine::Component {
  public:
    engine::Ref<engine::GameObject> phone;
    engine::Ref<engine::GameObject> tablet;

    void Start() override;
};

class DeviceController : public engine::Component {
  public:
    engine::Event<> phone;
    engine::Event<> tablet;
    engine::Ref<engine::GridLayoutGroup> grid;
    engine::Ref<engine::GridLayoutGroup> grid2;
    engine::Ref<engine::HorizontalLayoutGroup> layout;

    void Start() override;

    void SetLayoutSpace(int spacing);
    void SetScrollElastic(engine::ScrollRect* scroll);
    void SetScrollClamped(engine::ScrollRect* scroll);
    void SetGridCellWidth(int width);
    void SetGridCellHeight(int height);
    void SetGridSpacingX(int spacing);
    void SetGridSpacingY(int spacing);

  private:
    template <class F>
    void eachGrid(F&& apply);
};

// Sizes its element against the canvas: `width` takes the canvas width less x, `height` the
// canvas height less y; the other axis keeps the element's own size less x (or y).
//
// The sizes are reckoned from the element's size when it started, not its current one, so
// sizing again on every canvas resize (a desktop window, a device turned) gives the same
// element for the same canvas instead of shrinking it by x or y each time. Sizing does not wait
// for a portrait screen: a landscape window or tablet never turns portrait.
class DynamicSize : public engine::Component {
  public:
    bool width = false;
    bool height = false;
    int x = 0;
    int y = 0;
    engine::Ref<engine::RectTransform> canvas;

    void Start() override;
    void LateUpdate() override;
    // Applies the `width` rule now, and from then on with the others on every resize.
    void SetWidth();

  private:
    void apply(bool byWidth, bool byHeight);

    bool started_ = false;
    bool widthByCall_ = false;
    engine::Vector2 base_;
    engine::Vector2 lastCanvas_{-1, -1};
};

// Where the screen's top is cut by a notch or a camera hole.
class SafeAreaService {
  public:
    virtual ~SafeAreaService() = default;
    // Screen pixels the notch takes from the top of the screen; 0 for none.
    virtual float NotchHeight() const = 0;
    bool HasNotch() const { return NotchHeight() > 0; }

    // The desktop implementation unless another was installed.
    static SafeAreaService& Current();
    // Installs `service` for every later Current(); nullptr goes back to the desktop one.
    static void Set(std::unique_ptr<SafeAreaService> service);
};

// What the window reports as its safe area (engine::Screen::safeArea). SDL 2 offers no safe-area
// query, so a desktop window reports the whole window: no notch, which is true of a desktop.
class DesktopSafeArea : public SafeAreaService {
  public:
    float NotchHeight() const override;
};

class ScriptedSafeArea : public SafeAreaService {
  public:
    explicit ScriptedSafeArea(float notch) : notch(notch) {}
    float NotchHeight() const override { return notch; }
    float notch;
};

// Moves a panel down out from under a notch, once: the move happens only while it still stands
// where it started. The move is the notch's height on screen (on an overlay canvas a world unit
// is a screen pixel, so a fixed world unit would not clear anything); a world object with a
// camera moves by the same height in the camera's units.
class SafeAreaPanels : public engine::Component {
  public:
    float defaultY = 0;  // the world y it started at

    void Start() override;
    void Update() override;
};

// Objects meant for another platform.
class PlatformDisabler : public engine::Component {
  public:
    void Awake() override;
};

// Holds the scene's landscape canvas for whoever looks it up.
class UIController : public engine::Component {
  public:
    engine::Ref<engine::GameObject> _horizontalCanvas;
};

}  // namespace shell
