#pragma once
// The import screen's logic: the player's photo comes from the gallery picker, the camera or a
// file dropped on the window, always as the game's own copy (services/photo_copy.h); it is then
// shown large, and once through each picture filter in a row of small previews. The photo
// travels to the game as "file://" + the copy's path in the preference "Path".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/vector.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "services/camera.h"
#include "services/picker.h"

namespace engine {
class GameObject;
class RawImage;
class Text;
}  // namespace engine

namespace content {

// One small preview and the look it shows the photo through (a filter that turns a picture into
// a new one; empty: the photo as it is).
struct FilterPreview {
    engine::Ref<engine::RawImage> image;
    std::function<engine::TexturePtr(const engine::Texture2D&)> look;
};

class PickerController : public engine::Component {
  public:
    engine::Ref<engine::RawImage> imageRenderer;
    engine::Ref<engine::GameObject> loadingIcon;
    std::vector<FilterPreview> _filters;
    engine::Ref<engine::RawImage> imageRendererTablet;
    engine::Ref<engine::GameObject> loadingIconTablet;
    std::vector<FilterPreview> _filtersTablet;
    std::string pickerTitle = "Select Image";
    int maxSize = 1024;

    // Heard after a photo was chosen and its previews started loading.
    std::function<void()> onPhotoChosen;
    // The system has no file chooser: the screen offers its own browser of the Pictures folder.
    std::function<void()> onNoChooser;
    // A chosen or dropped file could not be made into a photo (not a picture, unreadable).
    std::function<void(const std::string& error)> onFailed;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Registers the photo-chosen handler with the picker unless it already is: a second
    // registration would run every later choice twice.
    void UpdateFilters();
    void OnPressShowPicker();
    // A picture file from outside a chooser (dropped on the window, the game's own browser).
    void Choose(const std::string& file);
    // The copy of a photo the camera took (already in the game's data).
    void UsePhoto(const std::string& copy);
    void Loader();
    void SetFilterImages();
    engine::Routine LoadImage(std::string path, engine::Ref<engine::RawImage> output,
                              std::function<engine::TexturePtr(const engine::Texture2D&)> look);
    // The size that covers the box (cw, ch) with a w x h picture's proportions, one side equal
    // to the box.
    static engine::Vector2 CurrentSize(float w, float h, engine::Vector2 box);

    // A file dropped on another screen, for the import screen to take when it starts.
    static void SetPendingFile(std::string file);
    static std::string TakePendingFile();

    // How many loads are running (tests wait for 0).
    int loading() const { return loading_; }

  private:
    void onPicked(const services::PickResult& result);
    void showLoadingIcons(bool shown);
    engine::Vector2 boxOf(engine::RawImage* image);

    int listener_ = 0;
    int loading_ = 0;
    // Each preview's own box, read the first time it is sized: sizing from the element's
    // current size would grow it with every photo of another shape.
    std::vector<std::pair<engine::Ref<engine::RawImage>, engine::Vector2>> boxes_;
};

// The camera button and its live picture: `preview` shows the camera while it runs.
class PhotoTaker : public engine::Component {
  public:
    engine::Ref<PickerController> controller;
    engine::Ref<engine::Text> pathText;  // the scene's; not touched
    engine::Ref<engine::RawImage> preview;
    int maxSize = 1024;

    // Heard with each permission result (the screen says "not available" on the button).
    std::function<void(services::CameraPermission)> onPermission;

    // Starts the camera (the live picture in `preview`); logs the permission result.
    void TakePicture(int maxSize);
    // Saves the current picture as JPEG in the game's photos and hands it to the controller;
    // false when there is none.
    bool Capture();
    void Cancel();
    services::CameraPermission lastPermission() const { return permission_; }

    void Update() override;
    void OnDestroy() override;

  private:
    services::CameraPermission permission_ = services::CameraPermission::Granted;
};

}  // namespace content
