#pragma once
// Which screen orientations are allowed, phone or tablet, the 60 fps target, and the scene events
// raised one frame after the device turned between portrait and landscape.
//
//   horizontal vertical  allowed
//   true       false     landscape (left) only
//   false      true      portrait only
//   true/false true/false (both equal)  automatic rotation
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/routine.h"

namespace gameplay {

class GreatScreenManager : public engine::Component {
  public:
    static constexpr int Phone = 0;
    static constexpr int Tablet = 1;

    bool horizontal = true;
    bool vertical = true;
    engine::Event<> horizontalEvent;
    engine::Event<> verticalEvent;
    bool statusBar = false;
    bool lateOrientation = false;

    // The scene's instance, or a bare one made on first use (kept across scenes).
    static GreatScreenManager* Source();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void SetOrientation();
    void SetHorizontalOrientation(bool b);
    void SetVerticalOrientation(bool b);
    void SetStatusBar();

    static int GetDeviceType();
    static float DeviceDiagonalSizeInInches();

  private:
    engine::Routine raiseAfterFrame();
};

}  // namespace gameplay
