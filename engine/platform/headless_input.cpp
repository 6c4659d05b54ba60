/*
 * Turns scripted mouse, touch, key and text actions into events on the Input queue. The single
 * actions only queue, so nothing reaches the game until the caller runs a frame. The drag and tap
 * helpers are built from those actions and call Platform::Step themselves, so they need an
 * initialised, running Platform and advance the scene as they go.
 */
#include "engine/platform/headless_input.h"

#include "engine/platform/platform.h"

namespace engine {

void HeadlessInput::MoveMouse(Vector2 pos) {
    Input::QueueMouseMove(pos);
}

void HeadlessInput::PressMouse(Vector2 pos, int button) {
    // The move is queued ahead of the button, so the press happens at pos and not where the
    // pointer was.
    Input::QueueMouseMove(pos);
    Input::QueueMouseButton(button, true);
}

void HeadlessInput::ReleaseMouse(int button) {
    Input::QueueMouseButton(button, false);
}

void HeadlessInput::ReleaseMouse(Vector2 pos, int button) {
    Input::QueueMouseMove(pos);
    Input::QueueMouseButton(button, false);
}

void HeadlessInput::Scroll(Vector2 delta) {
    Input::QueueScroll(delta);
}

void HeadlessInput::TouchBegin(int fingerId, Vector2 pos) {
    Input::QueueTouch(fingerId, pos, TouchPhase::Began);
}
void HeadlessInput::TouchMove(int fingerId, Vector2 pos) {
    Input::QueueTouch(fingerId, pos, TouchPhase::Moved);
}
void HeadlessInput::TouchEnd(int fingerId, Vector2 pos) {
    Input::QueueTouch(fingerId, pos, TouchPhase::Ended);
}
void HeadlessInput::TouchCancel(int fingerId, Vector2 pos) {
    Input::QueueTouch(fingerId, pos, TouchPhase::Canceled);
}

void HeadlessInput::PressKey(KeyCode k) {
    Input::QueueKey(k, true);
}
void HeadlessInput::ReleaseKey(KeyCode k) {
    Input::QueueKey(k, false);
}
void HeadlessInput::TypeText(const std::string& utf8) {
    Input::QueueText(utf8);
}

void HeadlessInput::DragMouse(Vector2 from, Vector2 to, int steps, int button) {
    PressMouse(from, button);
    Platform::Step();
    for (int i = 1; i <= steps; ++i) {
        // With 4 steps from x = 0 to x = 100 the moves land on 25, 50, 75 and 100. With steps at 0
        // or below the loop is skipped, so nothing is divided by zero.
        MoveMouse(Vector2::Lerp(from, to, static_cast<float>(i) / steps));
        Platform::Step();
    }
    ReleaseMouse(to, button);
    Platform::Step();
}

void HeadlessInput::DragTouch(int fingerId, Vector2 from, Vector2 to, int steps) {
    TouchBegin(fingerId, from);
    Platform::Step();
    for (int i = 1; i <= steps; ++i) {
        TouchMove(fingerId, Vector2::Lerp(from, to, static_cast<float>(i) / steps));
        Platform::Step();
    }
    TouchEnd(fingerId, to);
    Platform::Step();
}

void HeadlessInput::TapKey(KeyCode k) {
    PressKey(k);
    // This frame keeps press and release apart, so the game sees the key held for one frame.
    Platform::Step();
    ReleaseKey(k);
    Platform::Step();
}

}  // namespace engine
