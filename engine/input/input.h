#pragma once
// The frame's input snapshot. Positions are screen pixels, origin bottom-left, y up. On a touch
// screen mouse button 0 and the mouse position follow the first touch; touches are reported as
// touches as well.
#include <string>
#include <vector>

#include "engine/core/vector.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

enum class KeyCode {
    None,
    Escape,
    Return,
    Backspace,
    Delete,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Space,
    A,
    C,
    V,
    X,
    Z,
    LeftControl,
    RightControl,
    LeftShift,
    RightShift,
    F1,
    F2,
    F3,
    F11,
    F12
};

class Input {
  public:
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);  // went down this frame
    static bool GetMouseButtonUp(int button);    // released this frame
    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static bool touchSupported();
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    static const std::string& inputString();        // text typed this frame (UTF-8)
    static const std::string& compositionString();  // IME composition in progress
    // Files dropped on the window this frame (full paths, in the order they arrived).
    static const std::vector<std::string>& droppedFiles();
    // Something happened in this frame's snapshot, or is going on: an event arrived, or a
    // button, a key or a finger is down, or text is being composed.
    static bool active();

    // Backend side: events of the frame are queued, then BeginFrame builds the snapshot.
    static void QueueMouseMove(Vector2 pos);
    static void QueueMouseButton(int button, bool down);
    static void QueueScroll(Vector2 delta);
    static void QueueTouch(int fingerId, Vector2 pos, TouchPhase phase);
    static void QueueKey(KeyCode k, bool down);
    static void QueueText(const std::string& utf8);
    static void QueueDroppedFile(const std::string& path);
    static void SetComposition(const std::string& utf8);
    static void SetTouchSupported(bool on);
    static void BeginFrame();
    static void Reset();
};

}  // namespace engine
