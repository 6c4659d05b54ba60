/*
 * Turns touches and the mouse into hover, press, click, drag, scroll and selection calls on UI
 * objects. Update lets the current system alone run Process, which refreshes the layout, gathers
 * raw pointers, releases those that disappeared and passes the rest to processPointer. Per-pointer
 * state lives in pointers_, keyed by finger id with -1 for the mouse, and carries a gesture from
 * frame to frame. Handlers may change that state, so objects are read back from it between calls.
 * Within a frame the order is hover, press, drag, release, scroll.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {
std::vector<EventSystem*>& systems() {
    static std::vector<EventSystem*> s;
    return s;
}

Vector2 primaryPointer() {
    if (Input::touchCount() > 0) return Input::GetTouch(0).position;
    Vector3 m = Input::mousePosition();
    return {m.x, m.y};
}

bool contains(const std::vector<GameObject*>& v, GameObject* g) {
    return std::find(v.begin(), v.end(), g) != v.end();
}
}  // namespace

// Systems are listed in the order they were enabled, so the earliest one still active wins.
// Disabling and re-enabling a system moves it to the back of the line.
EventSystem* EventSystem::current() {
    for (EventSystem* e : systems())
        if (e->isActiveAndEnabled()) return e;
    return nullptr;
}

void EventSystem::OnEnable() {
    if (std::find(systems().begin(), systems().end(), this) == systems().end())
        systems().push_back(this);
}

void EventSystem::OnDisable() {
    std::erase(systems(), this);
}
EventSystem::~EventSystem() {
    std::erase(systems(), this);
}

// Top-most first, as Canvas::RaycastAll returns them; an object with two graphics under the point
// appears twice. Layout must be up to date, so the callers here run ForceUpdateCanvases
// beforehand.
std::vector<GameObject*> EventSystem::RaycastAll(Vector2 screen) {
    std::vector<GameObject*> out;
    for (Graphic* g : Canvas::RaycastAll(screen)) out.push_back(g->gameObject());
    return out;
}

bool EventSystem::IsPointerOverUI() {
    Canvas::ForceUpdateCanvases();
    return !RaycastAll(primaryPointer()).empty();
}

bool EventSystem::IsPointerOverGameObject() const {
    return IsPointerOverUI();
}

// Prefers the position stored by Process. A pointer not tracked yet, such as a finger that landed
// before Process ran this frame, is looked up in the raw input instead; an unknown id gives false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    Canvas::ForceUpdateCanvases();
    auto it = pointers_.find(pointerId);
    if (it != pointers_.end()) return !RaycastAll(it->second.position).empty();
    if (pointerId == -1) {
        Vector3 m = Input::mousePosition();
        return !RaycastAll({m.x, m.y}).empty();
    }
    for (const Touch& t : Input::touches())
        if (t.fingerId == pointerId) return !RaycastAll(t.position).empty();
    return false;
}

// Points into pointers_, and a finger's entry is erased when it lifts, so the result should not be
// kept across frames.
const PointerEventData* EventSystem::pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

// Scales up on dense screens but not down: a threshold of 10 becomes 20 pixels at 320 dpi and
// stays 10 at 96 dpi.
float EventSystem::dragThresholdPixels() const {
    float dpiScale = Screen::dpi > 160 ? Screen::dpi / 160.f : 1.f;
    return pixelDragThreshold * dpiScale;
}

// selecting_ makes calls from inside OnDeselect or OnSelect do nothing, which prevents endless
// recursion. During OnDeselect nothing is selected; during OnSelect the new object already is.
// Passing null just clears the selection.
void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (selecting_) return;
    if (selected_.get() == go) return;
    selecting_ = true;
    GameObject* old = selected_.get();
    selected_.reset();
    if (old)
        ExecuteEvents::Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    selected_ = go;
    if (go) ExecuteEvents::Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
    selecting_ = false;
}

void EventSystem::Update() {
    // Two scenes loaded together may each bring one: only the current one turns input into
    // events, or every tap would click twice.
    if (current() == this) Process();
}

void EventSystem::Process() {
    // A second call in the same frame must do nothing, because the input would still report the
    // same press and deliver it twice.
    if (processedFrame_ == Time::frameCount) return;
    processedFrame_ = Time::frameCount;
    Canvas::ForceUpdateCanvases();

    std::vector<RawPointer> raw;
    const auto& touches = Input::touches();
    // Touches displace the mouse: while there are some, the mouse adds no raw pointer, so a
    // tracked one is released below like a lost finger. This keeps one tap from acting as two
    // pointers.
    if (!touches.empty()) {
        for (const Touch& t : touches) {
            bool up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            raw.push_back({t.fingerId, t.position, t.phase == TouchPhase::Began, up, !up, {}});
        }
    } else if (!Application::isMobilePlatform()) {
        Vector3 m = Input::mousePosition();
        raw.push_back({-1,
                       {m.x, m.y},
                       Input::GetMouseButtonDown(0),
                       Input::GetMouseButtonUp(0),
                       Input::GetMouseButton(0),
                       Input::mouseScrollDelta()});
    }
    hadTouches_ = !touches.empty();

    // A pointer that vanished without an end (a lost touch) is released over nothing.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        bool present = std::any_of(raw.begin(), raw.end(),
                                   [&](const RawPointer& r) { return r.id == it->first; });
        if (!present) {
            // Release comes before exit, so a pressed object gets its pointer-up and end-drag
            // before it hears that the pointer left, the same order as for a lifted finger.
            releasePointer(it->second, nullptr);
            handleEnterExit(it->second, nullptr);
            it = pointers_.erase(it);
        } else {
            ++it;
        }
    }
    for (const RawPointer& p : raw) processPointer(p);
}

// Compares the old hover chain with the new one, which runs from the target up to its root. Going
// from one button to its sibling exits the first and enters the second, while their shared parent
// hears nothing. Exits run child first and enters parent first. The hovered list and pointerEnter
// are updated last, so handlers still see the previous ones.
void EventSystem::handleEnterExit(PointerEventData& d, GameObject* target) {
    std::vector<GameObject*> chain;
    for (Transform* t = target ? target->transform() : nullptr; t; t = t->parent())
        chain.push_back(t->gameObject());
    std::vector<GameObject*> old;
    for (auto& r : d.hovered)
        if (GameObject* g = r.get()) old.push_back(g);
    for (GameObject* g : old)
        if (!contains(chain, g))
            ExecuteEvents::Execute<IPointerExitHandler>(
                g, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!contains(old, *it))
            ExecuteEvents::Execute<IPointerEnterHandler>(
                *it, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    d.hovered.clear();
    for (GameObject* g : chain) d.hovered.emplace_back(g);
    d.pointerEnter = target;
}

// A click needs the click handler found under the release point to be the pressed object itself,
// so pressing a button's label and releasing over its icon can still click the button. Fields are
// cleared after the handlers that read them: dragging is still true during OnEndDrag.
void EventSystem::releasePointer(PointerEventData& d, GameObject* over) {
    if (GameObject* press = d.pointerPress.get()) {
        ExecuteEvents::Execute<IPointerUpHandler>(press,
                                                  [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        GameObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        if (press == upHandler && d.eligibleForClick)
            ExecuteEvents::Execute<IPointerClickHandler>(
                press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    d.eligibleForClick = false;
    d.pointerPress.reset();
    d.rawPointerPress.reset();
    if (GameObject* drag = d.pointerDrag.get(); drag && d.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.pointerDrag.reset();
}

void EventSystem::processPointer(const RawPointer& p) {
    bool fresh = pointers_.find(p.id) == pointers_.end();
    PointerEventData& d = pointers_[p.id];
    d.pointerId = p.id;
    // A new pointer or a new press has no meaningful previous position, so its delta is zero
    // rather than a jump from the old place.
    d.delta = (fresh || p.down) ? Vector2{} : p.pos - d.position;
    d.position = p.pos;
    d.scrollDelta = p.scroll;
    auto hits = RaycastAll(p.pos);
    GameObject* over = hits.empty() ? nullptr : hits.front();
    const bool mouse = p.id == -1;

    // Hover follows the mouse all the time; a finger only hovers while it touches.
    if (mouse || p.held || p.down) handleEnterExit(d, over);

    if (p.down) {
        d.eligibleForClick = true;
        d.delta = {};
        d.dragging = false;
        d.useDragThreshold = true;
        d.pressPosition = p.pos;
        // Pressing something without a select handler in its hierarchy passes null and so clears
        // the selection.
        SetSelectedGameObject(ExecuteEvents::GetEventHandler<ISelectHandler>(over));
        GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
            over, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
        // Falls back to the click handler so that objects without a pointer-down handler can still
        // be pressed and clicked.
        if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        double now = Time::unscaledTime;
        // The interval runs from press to press on the same object. With a doubleClickTime of 0.3,
        // mouse presses at 1.0, 1.2 and 1.4 s count 1, 2 and 3.
        if (pressed && pressed == d.lastPress.get() && now - d.clickTime < doubleClickTime)
            ++d.clickCount;
        else
            d.clickCount = 1;
        d.clickTime = now;
        d.lastPress = pressed;
        d.pointerPress = pressed;
        d.rawPointerPress = over;
        // The drag target is found separately from the pressed object, so a list can be dragged by
        // a button inside it. The initialize call lets the handler turn off useDragThreshold,
        // which is why that flag was set to true beforehand.
        GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
        d.pointerDrag = drag;
        if (drag)
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(
                drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
    }

    if ((p.held || p.down) && !p.up && d.pointerDrag.get() && d.IsPointerMoving()) {
        if (!d.dragging) {
            float th = dragThresholdPixels();
            // Compares squared distance from the press point, not the path length: with a
            // threshold of 20, an offset of (12, 16) gives 400 and starts the drag.
            if (!d.useDragThreshold || (d.pressPosition - d.position).sqrMagnitude() >= th * th) {
                // A handler may hand the gesture to another one (a vertical list passing a
                // sideways swipe to its page container) by changing pointerDrag.
                GameObject* drag = d.pointerDrag.get();
                ExecuteEvents::Execute<IBeginDragHandler>(
                    drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
                d.dragging = true;
            }
        }
        if (d.dragging) {
            // Once another object takes the drag, the pressed one gets its pointer-up and loses
            // the click, so scrolling a list by a button does not trigger it. An object that is
            // both pressed and dragged keeps its press.
            if (GameObject* press = d.pointerPress.get(); press && press != d.pointerDrag.get()) {
                ExecuteEvents::Execute<IPointerUpHandler>(
                    press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
                d.eligibleForClick = false;
                d.pointerPress.reset();
                d.rawPointerPress.reset();
            }
            // pointerDrag is read again here so that a handler that took over during OnBeginDrag
            // receives this frame's OnDrag.
            if (GameObject* drag = d.pointerDrag.get())
                ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
        }
    }

    if (p.up) {
        releasePointer(d, over);
        // A lifted finger no longer hovers over anything; the mouse stays where it is and keeps
        // its hover.
        if (!mouse) handleEnterExit(d, nullptr);
    }

    if (p.scroll.sqrMagnitude() > 0)
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(over,
                                                        [&](IScrollHandler& h) { h.OnScroll(d); });

    // Erasing comes last because d refers to this entry and is used up to here.
    if (!mouse && p.up) pointers_.erase(p.id);
}

// The search starts above self, so the caller cannot find itself. pointerDrag is switched before
// the calls, and the new handler gets both the initialize and the begin step it missed; later drag
// and end-drag calls then go to it. Without a handler above, it returns false and leaves the event
// unchanged.
bool ExecuteEvents::PassDragToParent(Transform* self, PointerEventData& e) {
    Transform* p = self ? self->parent() : nullptr;
    GameObject* up = p ? GetEventHandler<IDragHandler>(p->gameObject()) : nullptr;
    if (!up) return false;
    e.pointerDrag = up;
    Execute<IInitializePotentialDragHandler>(
        up, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
    Execute<IBeginDragHandler>(up, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    return true;
}

}  // namespace engine
