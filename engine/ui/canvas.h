#pragma once
// A screen-space overlay canvas: the root of a UI hierarchy, drawn after the cameras.
//
// A root canvas covers the whole screen. With ScaleWithScreenSize its canvas units are screen
// pixels divided by a scale factor taken from a reference resolution, so a layout designed for
// the reference holds on a 2400 x 1080 phone, a 2048 x 1536 tablet or a desktop window:
//   MatchWidthOrHeight  factor = 2^lerp(log2(W / refW), log2(H / refH), match)
//   Expand              factor = min(W / refW, H / refH): the whole reference box stays visible
//   Shrink              factor = max(W / refW, H / refH): the reference box fills the screen
// Canvases draw in sortingOrder order (ties: creation order); inside one, later siblings draw on
// top. A nested canvas with overrideSorting draws its subtree with its own sortingOrder.
#include <vector>

#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"

namespace engine {

class GameObject;
class Graphic;
class RectTransform;
class RenderContext;

enum class RenderMode { ScreenSpaceOverlay = 0 };
enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class Canvas : public Component {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;  // nested canvases only

    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    float constantScaleFactor = 1;  // ConstantPixelSize
    Vector2 referenceResolution{1080, 1920};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;  // 0 = width, 1 = height
    float referenceDpi = 160;      // ConstantPhysicalSize: one canvas unit per 1/160 inch

    // Raised when the canvas' size in canvas units changed (window resize, device turned).
    Event<Vector2> onResize;

    float scaleFactor() const;  // screen pixels per canvas unit
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    RectTransform* rectTransform() const;
    // This canvas' sorting order as drawn (a nested canvas without override uses its root's).
    int renderOrder() const;

    // Lays out every canvas (sizes of root canvases from the screen, anchors, layout groups)
    // so that positions read now are the ones that will be drawn.
    static void ForceUpdateCanvases();
    // Draws every active canvas (the UI draw pass).
    static void DrawAll(RenderContext& ctx);
    // The graphics taking hits at a screen point, top-most first.
    static std::vector<Graphic*> RaycastAll(Vector2 screen);
    static const std::vector<Canvas*>& all();
    // Registers the UI with the frame's draw passes (done by the first canvas; idempotent).
    static void InstallDrawPass();
    static constexpr int kDrawPassOrder = 100;

    // What a canvas draws, in drawing order (bottom first): tests and the hit test read it.
    struct Item {
        Graphic* graphic;
        float alpha;          // product of the canvas groups above
        bool blocksRaycasts;  // false under a canvas group that lets hits through
        bool clipped;
        Rect clip;  // screen rectangle the graphic is cut to (masks above)
    };
    static std::vector<Item> CollectDrawOrder();
    // The same hit test over a draw order collected once: a caller testing many points while
    // the UI stands still (scattering hundreds of pieces clear of it) walks the tree once.
    static std::vector<Graphic*> RaycastAll(Vector2 screen, const std::vector<Item>& drawOrder);

    ~Canvas() override;
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

  private:
    void updateRoot();
    Vector2 lastSize_{-1, -1};
};

}  // namespace engine
