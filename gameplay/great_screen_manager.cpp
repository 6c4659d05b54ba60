/*
 * Applies the allowed orientations and the frame rate on waking, then watches the window's shape
 * each frame and raises an event after a turn. One shared reference serves Source(): Awake fills
 * it, OnDestroy empties it, and Source() searches for or creates an instance when it is empty. The
 * size and device type queries are static and need no instance.
 */
#include "gameplay/great_screen_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace gameplay {
namespace {

// A static inside the function is built on first use, so it exists whichever caller comes first.
engine::Ref<GreatScreenManager>& sharedInstance() {
    static engine::Ref<GreatScreenManager> instance;
    return instance;
}

}  // namespace

GreatScreenManager* GreatScreenManager::Source() {
    engine::Ref<GreatScreenManager>& shared = sharedInstance();
    // An instance already marked for destruction is still reachable, so it is passed over and a
    // replacement is looked for.
    if (GreatScreenManager* m = shared.get(); m && !m->destroyRequested()) return m;
    if (auto* found = engine::GameObject::FindObjectOfType<GreatScreenManager>(true)) {
        shared = found;
        return found;
    }
    // A bare instance: allows every orientation and raises events nobody listens to.
    auto* go = engine::GameObject::Create("GreatScreenManager");
    auto* m = go->AddComponent<GreatScreenManager>();
    shared = m;
    return m;
}

void GreatScreenManager::Awake() {
    // The first instance to wake keeps the slot; a later one still applies its own orientation
    // flags to the screen.
    if (!sharedInstance()) sharedInstance() = this;
    SetOrientation();
    SetStatusBar();
    engine::Application::targetFrameRate = 60;
}

void GreatScreenManager::OnDestroy() {
    // Only the holder clears the slot, so destroying a second instance does not cut off the shared
    // one.
    if (sharedInstance().get() == this) sharedInstance().reset();
}

void GreatScreenManager::SetOrientation() {
    using engine::Screen;
    using engine::ScreenOrientation;
    if (horizontal && !vertical) {
        Screen::orientation = ScreenOrientation::LandscapeLeft;
        Screen::autorotateToPortrait = false;
        Screen::autorotateToPortraitUpsideDown = false;
        Screen::autorotateToLandscapeLeft = true;
        Screen::autorotateToLandscapeRight = false;
    } else if (!horizontal && vertical) {
        Screen::orientation = ScreenOrientation::Portrait;
        Screen::autorotateToPortrait = true;
        Screen::autorotateToPortraitUpsideDown = false;
        Screen::autorotateToLandscapeLeft = false;
        Screen::autorotateToLandscapeRight = false;
    } else {
        // Both flags false lands here too, so switching both off allows rotation instead of
        // blocking it.
        Screen::orientation = ScreenOrientation::AutoRotation;
        Screen::autorotateToPortrait = true;
        Screen::autorotateToPortraitUpsideDown = false;
        Screen::autorotateToLandscapeLeft = true;
        Screen::autorotateToLandscapeRight = true;
    }
}

void GreatScreenManager::SetHorizontalOrientation(bool b) {
    horizontal = b;
    SetOrientation();
}

void GreatScreenManager::SetVerticalOrientation(bool b) {
    vertical = b;
    SetOrientation();
}

// Desktop and headless backends have no system status bar; a window is never forced full screen
// by the game, so the switch is only recorded.
void GreatScreenManager::SetStatusBar() {}

void GreatScreenManager::Update() {
    const bool portrait = engine::Screen::width < engine::Screen::height;
    // lateOrientation holds the last shape seen and starts as false, landscape: a game opened in
    // portrait raises verticalEvent after one frame, one opened in landscape raises nothing.
    if (portrait == lateOrientation) return;
    StartCoroutine(raiseAfterFrame());
    lateOrientation = portrait;
}

engine::Routine GreatScreenManager::raiseAfterFrame() {
    co_await engine::NextFrame();
    // The size is read again after the wait, so the event fits the shape of that moment; a square
    // window raises neither.
    if (engine::Screen::height > engine::Screen::width)
        verticalEvent.Invoke();
    else if (engine::Screen::width > engine::Screen::height)
        horizontalEvent.Invoke();
}

float GreatScreenManager::DeviceDiagonalSizeInInches() {
    // A backend that reports no dpi is taken as 96: 1920 x 1080 then gives 20 x 11.25 inches, a
    // diagonal of about 22.9.
    const float dpi = engine::Screen::dpi > 0 ? engine::Screen::dpi : 96.f;
    const float w = static_cast<float>(engine::Screen::width) / dpi;
    const float h = static_cast<float>(engine::Screen::height) / dpi;
    return std::sqrt(w * w + h * h);
}

int GreatScreenManager::GetDeviceType() {
    const int longer = std::max(engine::Screen::width, engine::Screen::height);
    const int shorter = std::min(engine::Screen::width, engine::Screen::height);
    // Also keeps the division below from dividing by zero.
    if (shorter <= 0) return Phone;
    // Integer division: 2048 / 1536 gives 1 and can be a tablet, 2000 / 1000 gives 2 and is a
    // phone at any size.
    if (DeviceDiagonalSizeInInches() > 6.5f && longer / shorter < 2) return Tablet;
    return Phone;
}

}  // namespace gameplay
