#pragma once
// The desktop window covering the whole screen, and the player's choice of it: the preference
// "Fullscreen" ("True"/"False", off when missing), applied at start and changed by the
// settings screen or F11.
//
//   services::Fullscreen& fs = services::Fullscreen::Current();
//   if (fs.IsSupported()) toggle->isOn = fs.IsOn();   // show the switch only where it works
//   fs.Set(toggle->isOn);                             // switch and remember
//
// Headless runs and phones have no such choice: IsSupported() is false, IsOn() false, and
// Set changes and stores nothing.
#include <memory>

namespace services {

class Fullscreen {
  public:
    // The preference that keeps the choice.
    static constexpr const char* kPreference = "Fullscreen";

    virtual ~Fullscreen() = default;
    virtual bool IsSupported() const = 0;
    // What the window does now (a window manager may have changed it behind the game's back).
    virtual bool IsOn() const = 0;

    // Switches the window and stores the choice. False, with nothing stored, where the window
    // cannot change or the system refused.
    bool Set(bool on);
    // The other way round from what the window does now (F11).
    bool Toggle() { return Set(!IsOn()); }
    // At start: switches to the stored choice where it is supported; stores nothing.
    void ApplyStored();
    // The stored choice (false when missing or unreadable).
    static bool Stored();

    // The desktop implementation unless another was installed.
    static Fullscreen& Current();
    // Installs `fullscreen` for every later Current(); nullptr goes back to the desktop one.
    static void Set(std::unique_ptr<Fullscreen> fullscreen);

  protected:
    // Only called where IsSupported(); false when the window stays as it was.
    virtual bool Switch(bool on) = 0;
};

// The game's window through the platform (SDL_WINDOW_FULLSCREEN_DESKTOP); unsupported when the
// game runs headless.
class DesktopFullscreen : public Fullscreen {
  public:
    bool IsSupported() const override;
    bool IsOn() const override;

  protected:
    bool Switch(bool on) override;
};

// A window that does what the test says and counts the switches.
class ScriptedFullscreen : public Fullscreen {
  public:
    bool supported = true;
    bool on = false;
    bool refuse = false;  // the system says no
    int switches = 0;

    bool IsSupported() const override { return supported; }
    bool IsOn() const override { return on; }

  protected:
    bool Switch(bool want) override {
        if (refuse) return false;
        ++switches;
        on = want;
        return true;
    }
};

}  // namespace services
