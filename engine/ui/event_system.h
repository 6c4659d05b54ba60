#pragma once
// Pointer and selection events for the UI.
//
// The EventSystem turns the frame's input into one pointer stream: each touch is a pointer
// (its finger id), and on a device without touches the mouse is pointer -1. For each pointer,
// once per frame:
//
//   this frame               sent to                                  as
//   pointer moved onto/off   objects entered/left (with ancestors)    PointerEnter/Exit (hover)
//   went down                first handler up from the top-most hit   PointerDown
//                            first drag handler up from the hit       InitializePotentialDrag
//   moved past threshold     the drag handler                         BeginDrag; the pressed
//                            (pixelDragThreshold, dpi-scaled)         object gets PointerUp and
//                                                                     loses its click
//   moved while dragging     the drag handler                         Drag
//   released                 the pressed object                       PointerUp, then
//                                                                     PointerClick when released
//                                                                     over the same handler
//                            the drag handler                         EndDrag
//   wheel                    first scroll handler up from the hit     Scroll
//
// So a press and release on a button clicks it, a release outside does not, and a drag that
// starts on a button inside a scroll view scrolls the view instead of clicking.
#include <map>
#include <string>
#include <vector>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace engine {

class Graphic;

struct PointerEventData {
    int pointerId = -1;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    Ref<GameObject> pointerEnter;  // top-most hit under the pointer
    Ref<GameObject> pointerPress;  // what received PointerDown (and may get the click)
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;  // what receives the drag events
    Ref<GameObject> lastPress;    // for double clicks
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;
    std::vector<Ref<GameObject>> hovered;  // pointerEnter and its ancestors that got Enter
    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
};

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData&) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData&) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData&) = 0;
};
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

// Finding and calling handlers on objects (active and enabled components only).
struct ExecuteEvents {
    template <class H>
    static std::vector<H*> Handlers(GameObject* go) {
        std::vector<H*> out;
        if (!go || !go->activeInHierarchy()) return out;
        for (auto& c : go->components())
            if (auto* h = dynamic_cast<H*>(c.get());
                h && c->isActiveAndEnabled() && !c->destroyRequested())
                out.push_back(h);
        return out;
    }
    // The object itself or the nearest ancestor with a handler of this kind.
    template <class H>
    static GameObject* GetEventHandler(GameObject* go) {
        for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
            if (!Handlers<H>(t->gameObject()).empty()) return t->gameObject();
        return nullptr;
    }
    template <class H, class F>
    static bool Execute(GameObject* go, F&& call) {
        auto hs = Handlers<H>(go);
        for (H* h : hs) call(*h);
        return !hs.empty();
    }
    // Executes on GetEventHandler<H>(go) and returns that object (nullptr: nobody handled).
    template <class H, class F>
    static GameObject* ExecuteHierarchy(GameObject* go, F&& call) {
        GameObject* target = GetEventHandler<H>(go);
        if (target) Execute<H>(target, call);
        return target;
    }
    // Hands a drag that this object does not take (a list inside a list, pages inside a
    // vertical list) to the nearest ancestor that drags, as if the drag had begun there.
    // False when no ancestor takes drags.
    static bool PassDragToParent(Transform* self, PointerEventData& e);
};

class EventSystem : public Component {
  public:
    // Movement (in pixels at 160 dpi; scaled with the screen's dpi) before a press becomes a drag.
    float pixelDragThreshold = 10;
    // Seconds between two clicks that count as a double click.
    float doubleClickTime = 0.3f;

    static EventSystem* current();  // the enabled EventSystem of the loaded scenes, or null

    // A UI element (that takes hits) under the primary pointer: the first touch, or the mouse.
    bool IsPointerOverGameObject() const;
    // The same for one pointer (-1 the mouse, else a finger id).
    bool IsPointerOverGameObject(int pointerId) const;
    // Works without an EventSystem in the scene (what the board and the camera ask).
    static bool IsPointerOverUI();
    // Objects of the graphics taking hits at a screen point, top-most first.
    static std::vector<GameObject*> RaycastAll(Vector2 screen);

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go);
    bool alreadySelecting() const { return selecting_; }

    float dragThresholdPixels() const;
    const PointerEventData* pointer(int pointerId) const;

    // Called by the frame (Update); tests may call it directly after queueing input.
    void Process();

    ~EventSystem() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    struct RawPointer {
        int id;
        Vector2 pos;
        bool down, up, held;
        Vector2 scroll;
    };
    void processPointer(const RawPointer& p);
    void handleEnterExit(PointerEventData& d, GameObject* target);
    void releasePointer(PointerEventData& d, GameObject* over);

    std::map<int, PointerEventData> pointers_;
    Ref<GameObject> selected_;
    bool selecting_ = false;
    int64_t processedFrame_ = -1;
    bool hadTouches_ = false;
};

}  // namespace engine
