#pragma once
// "ui-gallery": every widget of the UI toolkit on one screen, laid out for the device it runs
// on (a portrait phone, a landscape tablet, a desktop window). `tessellar --scene ui-gallery`.
namespace scenes {

inline constexpr const char* kUiGallerySceneName = "ui-gallery";

void BuildUiGallery();
// Registers the scene with the engine (once).
void RegisterUiGallery();

}  // namespace scenes
