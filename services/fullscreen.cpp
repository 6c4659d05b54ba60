/*
 * Switches the window between fullscreen and windowed and keeps the choice in the preferences;
 * callers reach it through Current(), which prefers an installed implementation to the built-in
 * desktop one.
 */
#include "services/fullscreen.h"

#include "engine/io/prefs.h"
#include "engine/platform/platform.h"

namespace services {
namespace {

std::unique_ptr<Fullscreen>& installed() {
    static std::unique_ptr<Fullscreen> fullscreen;
    return fullscreen;
}

}  // namespace

bool Fullscreen::Set(bool want) {
    if (!IsSupported()) return false;
    // Asks for a switch only when the window differs, and stores afterwards, so a refused switch
    // leaves the old preference.
    if (IsOn() != want && !Switch(want)) return false;
    engine::Prefs::SetBool(kPreference, want);
    return true;
}

void Fullscreen::ApplyStored() {
    if (!IsSupported()) return;
    const bool want = Stored();
    // The result is ignored: a refusal leaves the stored choice for the next start.
    if (IsOn() != want) Switch(want);
}

bool Fullscreen::Stored() {
    return engine::Prefs::GetBool(kPreference, false);
}

Fullscreen& Fullscreen::Current() {
    static DesktopFullscreen desktop;
    if (installed()) return *installed();
    return desktop;
}

void Fullscreen::Set(std::unique_ptr<Fullscreen> fullscreen) {
    installed() = std::move(fullscreen);
}

bool DesktopFullscreen::IsSupported() const {
    return engine::Platform::fullscreenSupported();
}

bool DesktopFullscreen::IsOn() const {
    return engine::Platform::fullscreen();
}

bool DesktopFullscreen::Switch(bool on) {
    return engine::Platform::SetFullscreen(on);
}

}  // namespace services
