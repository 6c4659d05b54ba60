#pragma once
// What typing needs from the device besides the key and text events Input collects: the system
// clipboard, and where text is being typed (so the IME candidate window sits next to the field
// and a phone's on-screen keyboard opens and closes). The UI's text fields use it; the platform
// installs its backend as the current device while one is open, so the UI never sees a backend.
#include <optional>
#include <string>

#include "engine/core/rect.h"

namespace engine {

class TextInputDevice {
  public:
    virtual ~TextInputDevice() = default;
    // The system clipboard, where the device has one (a window); false / nullopt where it has
    // none (headless runs keep copies inside the process instead).
    virtual bool SetClipboardText(const std::string& /*utf8*/) { return false; }
    virtual std::optional<std::string> GetClipboardText() { return std::nullopt; }
    // A text field started or stopped editing at a screen rectangle (origin bottom-left).
    virtual void SetTextInputArea(bool /*active*/, Rect /*screenRect*/) {}

    // The device in use; null while none is open. Not owned: whoever installs a device
    // uninstalls it (null) before destroying it.
    static TextInputDevice* current();
    static void Install(TextInputDevice* device);
};

}  // namespace engine
