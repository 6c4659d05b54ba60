#pragma once
// The menu widgets' tests: the UI tests' screen, world and scripted input, plus the devices the
// widgets tell apart and frames of a chosen length.
#include <functional>

#include "engine/core/random.h"
#include "tests/engine/ui/ui_fixture.h"

namespace shell::testing {

struct Device {
    const char* name;
    int width, height;
    float dpi;
};

inline constexpr Device kPhonePortrait{"phone portrait", 1080, 2400, 400};
inline constexpr Device kPhoneLandscape{"phone landscape", 2400, 1080, 400};
inline constexpr Device kTablet{"tablet", 2048, 1536, 264};
inline constexpr Device kDesktop{"desktop window", 1280, 720, 96};

class WidgetsTest : public engine::testing::UiTest {
  protected:
    static void Use(const Device& d) {
        engine::Screen::dpi = d.dpi;
        engine::Screen::SetSize(d.width, d.height);
    }
    // One frame of dt seconds of real time, input taken at its start.
    static void Step(double dt) {
        engine::World::RunFrame(dt, engine::FrameHooks{[] { engine::Input::BeginFrame(); }, {}});
    }
};

}  // namespace shell::testing
