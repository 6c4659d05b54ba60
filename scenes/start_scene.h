#pragma once
// "Start", build index 1: the privacy gate, then the loading screen, then the home screen.
//
// A first start shows the canvas "PrivacyPolicy": a card with the logo, a short text whose title
// words open the privacy policy or the terms of use (each a scrollable document with a close
// button), and Accept, which stores the acceptance. Later starts, and Accept, show the canvas
// "ScreenLoading" (the logo and a spinner) and move on to "Menu" (the next scene in the build
// order while there is none). The gate is one-way: back from the home screen never returns here.
#include <string>

#include "engine/core/color.h"
#include "shell/theme_palette.h"

namespace engine {
class Camera;
class GameObject;
class Graphic;
}  // namespace engine
namespace shell {
class Theme;
}

namespace scenes {

inline constexpr const char* kStartSceneName = "Start";
inline constexpr const char* kHomeSceneName = "Menu";

void BuildStartScene();
void RegisterStartScene();

// ---- pieces the shell's screens share ----

// The main camera and event system of a shell screen, its ground following the look.
engine::Camera* ThemedScreenCamera();
// Gives the graphic the role's colours in both looks (a text or an image).
shell::Theme* Themed(engine::Graphic* graphic, shell::ThemeRole role);
// The role's colour in the look stored now, and as "#RRGGBB" for a rich-text tag.
engine::Color RoleColorNow(shell::ThemeRole role);
std::string RoleHexNow(shell::ThemeRole role);
// A document over the screen: a dimmed ground, a sheet with the title, the body in a scroll
// view, and a close button. Hidden; `name` names its object under `canvas`.
engine::GameObject* BuildDocumentPanel(engine::GameObject* canvas, const std::string& name,
                                       const std::string& titleKey, const std::string& bodyKey);

}  // namespace scenes
