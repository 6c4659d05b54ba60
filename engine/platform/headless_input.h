#pragma once
// Scripted input for headless runs (tests, tools). Each call queues device events exactly as
// the window backend would; they reach the game when the next frame gathers input. Positions
// are screen pixels, origin bottom-left.
//
//   HeadlessInput::PressMouse({100, 100});   Platform::Step();   // went down this frame
//   HeadlessInput::MoveMouse({300, 100});    Platform::Step();
//   HeadlessInput::ReleaseMouse();           Platform::Step();   // released this frame
//
// The Drag helpers run the frames themselves: a press frame, `steps` move frames along the
// straight line, a release frame.
#include <string>

#include "engine/core/vector.h"
#include "engine/input/input.h"

namespace engine {

class HeadlessInput {
  public:
    static void MoveMouse(Vector2 pos);
    static void PressMouse(Vector2 pos, int button = 0);
    static void ReleaseMouse(int button = 0);
    static void ReleaseMouse(Vector2 pos, int button);
    static void Scroll(Vector2 delta);

    static void TouchBegin(int fingerId, Vector2 pos);
    static void TouchMove(int fingerId, Vector2 pos);
    static void TouchEnd(int fingerId, Vector2 pos);
    static void TouchCancel(int fingerId, Vector2 pos);

    static void PressKey(KeyCode k);
    static void ReleaseKey(KeyCode k);
    static void TypeText(const std::string& utf8);

    static void DragMouse(Vector2 from, Vector2 to, int steps = 10, int button = 0);
    static void DragTouch(int fingerId, Vector2 from, Vector2 to, int steps = 10);
    // Press and release on consecutive frames.
    static void TapKey(KeyCode k);
};

}  // namespace engine
