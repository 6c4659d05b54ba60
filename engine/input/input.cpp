#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <variant>

#include "engine/core/time.h"

namespace engine {

namespace {

constexpr int kMouseButtons = 3;
constexpr int kKeyCount = static_cast<int>(KeyCode::F12) + 1;
// Two touches count as one multi-tap when the second begins this soon after and this close to
// where the first ended.
constexpr double kMultiTapSeconds = 0.5;
constexpr float kMultiTapPixels = 50.0f;

struct MouseMove {
    Vector2 pos;
};
struct MouseButton {
    int button;
    bool down;
};
struct Scroll {
    Vector2 delta;
};
struct TouchEvent {
    int fingerId;
    Vector2 pos;
    TouchPhase phase;
};
struct KeyEvent {
    KeyCode key;
    bool down;
};
struct TextEvent {
    std::string utf8;
};
struct DropEvent {
    std::string path;
};
using Event =
    std::variant<MouseMove, MouseButton, Scroll, TouchEvent, KeyEvent, TextEvent, DropEvent>;

// A held/down/up triple per button or key.
struct Switch {
    bool held = false;
    bool down = false;  // went down this frame
    bool up = false;    // released this frame
    void Press() {
        if (!held) down = true;
        held = true;
    }
    void Release() {
        if (held) up = true;
        held = false;
    }
};

struct TrackedTouch {
    Touch touch;
    Vector2 frameStart;   // position at the start of this frame, for deltaPosition
    bool isNew = true;    // began since the last snapshot
    bool ending = false;  // an end (or cancel) arrived
    TouchPhase endPhase = TouchPhase::Ended;
    bool reported = false;  // its end was reported: removed at the next snapshot
};

struct State {
    std::vector<Event> queue;
    Vector2 mouse;
    Vector2 scroll;
    std::array<Switch, kMouseButtons> buttons;
    std::array<Switch, kKeyCount> keys;
    std::vector<TrackedTouch> tracked;
    std::vector<Touch> touches;  // the snapshot handed out
    int primaryFinger = -1;      // the touch that drives mouse button 0, -1 when none
    bool primaryActive = false;
    std::string text;
    std::vector<std::string> dropped;
    std::string composition;
    bool eventsThisFrame = false;
    bool touchSupported = false;
    double lastTapTime = -1e9;
    Vector2 lastTapPos;
    int lastTapCount = 0;
};

State& S() {
    static State s;
    return s;
}

// The newest touch of a finger: one that ended earlier in this frame may still be listed beside
// the finger's next touch.
TrackedTouch* FindTouch(State& s, int id) {
    for (auto it = s.tracked.rbegin(); it != s.tracked.rend(); ++it)
        if (it->touch.fingerId == id && !it->reported) return &*it;
    return nullptr;
}

void Begin(State& s, int id, Vector2 pos) {
    TrackedTouch t;
    t.touch.fingerId = id;
    t.touch.position = pos;
    t.frameStart = pos;
    // The frame clock, not the wall clock: the headless backend's fixed steps then count a tap
    // a second of game time later as a new tap, however fast the frames run.
    double now = Time::unscaledTime;
    bool sameSpot = (pos - s.lastTapPos).magnitude() <= kMultiTapPixels;
    t.touch.tapCount =
        (now - s.lastTapTime <= kMultiTapSeconds && sameSpot) ? s.lastTapCount + 1 : 1;
    s.tracked.push_back(t);
}

void ApplyTouch(State& s, const TouchEvent& e) {
    TrackedTouch* t = FindTouch(s, e.fingerId);
    if (e.phase == TouchPhase::Began) {
        // A repeated Began for a finger we already track is a move; a finger that ended earlier
        // this frame and came down again is a new touch.
        if (t && !t->ending) {
            t->touch.position = e.pos;
            return;
        }
        Begin(s, e.fingerId, e.pos);
        return;
    }
    if (!t) {
        // Moves of a finger whose start we never saw: report it as beginning here.
        if (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary)
            Begin(s, e.fingerId, e.pos);
        return;
    }
    if (t->ending) return;
    t->touch.position = e.pos;
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) {
        t->ending = true;
        t->endPhase = e.phase;
    }
}

}  // namespace

// Per-frame rules of a touch, applied by BeginFrame after the frame's events:
//
//   state at snapshot                      phase        next snapshot
//   began since the last snapshot          Began        (ends seen with it wait one frame)
//   end/cancel arrived, Began reported     Ended/Canc.  removed
//   position differs from frame start      Moved
//   otherwise                              Stationary
//
// So a tap that starts and ends inside one frame is still seen as Began, then Ended.
void Input::BeginFrame() {
    State& s = S();
    for (auto& b : s.buttons) b.down = b.up = false;
    for (auto& k : s.keys) k.down = k.up = false;
    s.scroll = {};
    s.text.clear();
    s.dropped.clear();

    s.tracked.erase(std::remove_if(s.tracked.begin(), s.tracked.end(),
                                   [](const TrackedTouch& t) { return t.reported; }),
                    s.tracked.end());
    for (auto& t : s.tracked) t.frameStart = t.touch.position;

    std::vector<Event> events;
    events.swap(s.queue);
    s.eventsThisFrame = !events.empty();
    for (const Event& ev : events) {
        if (auto* m = std::get_if<MouseMove>(&ev)) {
            s.mouse = m->pos;
        } else if (auto* b = std::get_if<MouseButton>(&ev)) {
            if (b->button >= 0 && b->button < kMouseButtons)
                b->down ? s.buttons[b->button].Press() : s.buttons[b->button].Release();
        } else if (auto* sc = std::get_if<Scroll>(&ev)) {
            s.scroll += sc->delta;
        } else if (auto* te = std::get_if<TouchEvent>(&ev)) {
            ApplyTouch(s, *te);
        } else if (auto* k = std::get_if<KeyEvent>(&ev)) {
            int i = static_cast<int>(k->key);
            if (i > 0 && i < kKeyCount) k->down ? s.keys[i].Press() : s.keys[i].Release();
        } else if (auto* tx = std::get_if<TextEvent>(&ev)) {
            s.text += tx->utf8;
        } else if (auto* d = std::get_if<DropEvent>(&ev)) {
            s.dropped.push_back(d->path);
        }
    }

    s.touches.clear();
    double now = Time::unscaledTime;
    for (auto& t : s.tracked) {
        Touch& out = t.touch;
        if (t.isNew) {
            out.phase = TouchPhase::Began;
            out.deltaPosition = {};
            t.isNew = false;
        } else if (t.ending) {
            out.phase = t.endPhase;
            out.deltaPosition = out.position - t.frameStart;
            t.reported = true;
            if (t.endPhase == TouchPhase::Ended) {
                s.lastTapTime = now;
                s.lastTapPos = out.position;
                s.lastTapCount = out.tapCount;
            }
        } else {
            out.deltaPosition = out.position - t.frameStart;
            out.phase = out.position != t.frameStart ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        s.touches.push_back(out);
    }

    // Mouse emulation: button 0 is pressed by the touch that lands while no other is down and
    // follows that finger until it lifts; a second finger never presses it again.
    if (!s.touches.empty()) {
        const Touch* primary = nullptr;
        for (const Touch& t : s.touches)
            if (t.fingerId == s.primaryFinger && s.primaryActive) primary = &t;
        if (!primary && !s.primaryActive && s.touches.front().phase == TouchPhase::Began) {
            primary = &s.touches.front();
            s.primaryFinger = primary->fingerId;
            s.primaryActive = true;
            s.buttons[0].Press();
        }
        if (primary) {
            s.mouse = primary->position;
            if (primary->phase == TouchPhase::Ended || primary->phase == TouchPhase::Canceled) {
                s.buttons[0].Release();
                s.primaryActive = false;
            }
        } else {
            s.mouse = s.touches.front().position;
        }
    } else if (s.primaryActive) {
        // The touch vanished without an end (Reset of the backend): do not leave the button held.
        s.buttons[0].Release();
        s.primaryActive = false;
    }
    if (!s.primaryActive) s.primaryFinger = -1;
}

void Input::Reset() {
    S() = State{};
}

bool Input::active() {
    const State& s = S();
    return s.eventsThisFrame || !s.tracked.empty() || !s.composition.empty() ||
           std::any_of(s.buttons.begin(), s.buttons.end(),
                       [](const Switch& b) { return b.held; }) ||
           std::any_of(s.keys.begin(), s.keys.end(), [](const Switch& k) { return k.held; });
}

Vector3 Input::mousePosition() {
    return Vector3(S().mouse);
}
Vector2 Input::mouseScrollDelta() {
    return S().scroll;
}

bool Input::GetMouseButton(int button) {
    return button >= 0 && button < kMouseButtons && S().buttons[button].held;
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < kMouseButtons && S().buttons[button].down;
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < kMouseButtons && S().buttons[button].up;
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}

Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[index];
}

const std::vector<Touch>& Input::touches() {
    return S().touches;
}
bool Input::touchSupported() {
    return S().touchSupported;
}

bool Input::GetKey(KeyCode k) {
    int i = static_cast<int>(k);
    return i > 0 && i < kKeyCount && S().keys[i].held;
}
bool Input::GetKeyDown(KeyCode k) {
    int i = static_cast<int>(k);
    return i > 0 && i < kKeyCount && S().keys[i].down;
}
bool Input::GetKeyUp(KeyCode k) {
    int i = static_cast<int>(k);
    return i > 0 && i < kKeyCount && S().keys[i].up;
}

const std::string& Input::inputString() {
    return S().text;
}
const std::vector<std::string>& Input::droppedFiles() {
    return S().dropped;
}
const std::string& Input::compositionString() {
    return S().composition;
}

void Input::QueueMouseMove(Vector2 pos) {
    S().queue.emplace_back(MouseMove{pos});
}
void Input::QueueMouseButton(int button, bool down) {
    S().queue.emplace_back(MouseButton{button, down});
}
void Input::QueueScroll(Vector2 delta) {
    S().queue.emplace_back(Scroll{delta});
}
void Input::QueueTouch(int fingerId, Vector2 pos, TouchPhase phase) {
    S().queue.emplace_back(TouchEvent{fingerId, pos, phase});
}
void Input::QueueKey(KeyCode k, bool down) {
    S().queue.emplace_back(KeyEvent{k, down});
}
void Input::QueueText(const std::string& utf8) {
    S().queue.emplace_back(TextEvent{utf8});
}
void Input::QueueDroppedFile(const std::string& path) {
    S().queue.emplace_back(DropEvent{path});
}
void Input::SetComposition(const std::string& utf8) {
    S().composition = utf8;
}
void Input::SetTouchSupported(bool on) {
    S().touchSupported = on;
}

}  // namespace engine
