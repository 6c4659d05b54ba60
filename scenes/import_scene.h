#pragma once
// "Import": a puzzle from the player's own photo. The photo comes from the gallery picker, the
// camera or a file dropped on the window; the screen shows it large in the frame and once
// through every snapshot filter in a row of small previews; the player turns and crops it,
// chooses a look, and plays it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rect.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/event_system.h"

namespace engine {
class Button;
class GameObject;
class RawImage;
class RectTransform;
class Text;
}  // namespace engine

namespace content {
class PickerController;
class PhotoTaker;
}  // namespace content

namespace gameplay {
class BakeTexture;
class RotateTexture;
}  // namespace gameplay

namespace shell {
class SceneLoader;
}

namespace scenes {

inline constexpr const char* kImportSceneName = "Import";

using Look = std::function<engine::TexturePtr(const engine::Texture2D&)>;

// The screen's own state: which look is chosen (shown over the photo in the frame), the
// refresh of the previews after a turn or a crop, the start of the game, the panels of the
// camera and the folder browser, and where everything goes on a tall or a wide screen.
class ImportScreen : public engine::Component {
  public:
    engine::Ref<content::PickerController> picker;
    engine::Ref<content::PhotoTaker> taker;
    engine::Ref<gameplay::BakeTexture> baker;
    engine::Ref<gameplay::RotateTexture> rotator;
    engine::Ref<shell::SceneLoader> loader;
    engine::Ref<engine::RawImage> photo;     // the picture as it is (what the edits work on)
    engine::Ref<engine::RawImage> lookView;  // the same through the chosen look
    engine::Ref<engine::Text> hint;
    engine::Ref<engine::Button> cameraButton, playButton, turnLeft, turnRight, crop;
    // The crop frame over the photo while the player chooses what to keep.
    engine::Ref<engine::RectTransform> cropBox;
    engine::Ref<engine::GameObject> cameraPanel, browserPanel;
    engine::Ref<engine::Text> browserTitle;
    engine::Ref<engine::RectTransform> browserList;
    std::vector<engine::Ref<engine::GameObject>> lookMarks;  // one per preview, shown when chosen
    std::vector<Look> looks;                                 // at full size, index as the previews
    // The parts the layout moves.
    engine::Ref<engine::RectTransform> frame, tools, filters, filterContent, actions;

    void Update() override;

    void ChooseLook(int index);
    int chosenLook() const { return chosenLook_; }
    void Turn(bool clockwise);
    // The first press shows the crop frame over the photo; the next keeps what it holds.
    void Crop();
    bool cropping() const { return cropping_; }
    // Hides the crop frame, the photo untouched.
    void CancelCrop();
    // Moves the crop frame by `by` and grows it by `grow` (frame units, the proportion kept),
    // never past the photo's visible part.
    void MoveCrop(engine::Vector2 by, float grow = 0);
    // Writes the chosen look into the photo's copy, then opens the game.
    void Play();
    void OpenCamera();
    void TakePhoto();
    void CloseCamera();
    void ShowBrowser(const std::string& folder);
    void CloseBrowser();
    const std::string& browsing() const { return browsing_; }
    bool hasPhoto() const;

  private:
    void refreshLook();
    void arrange();
    void startCrop();
    void applyCrop();
    engine::Rect visiblePhoto() const;
    bool cropping_ = false;
    int chosenLook_ = 0;
    uint64_t lookOf_ = 0;   // serial of the picture the look view was made from
    uint64_t lookVer_ = 0;  // and its version
    int lookMade_ = -1;
    bool waitForBake_ = false;
    std::string browsing_;
    std::string browserRoot_;
};

// Drags the crop frame: the frame itself moves it, its corner grip resizes it.
class CropDrag : public engine::Component,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler {
  public:
    engine::Ref<ImportScreen> screen;
    bool resize = false;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;

  private:
    engine::Vector2 last_;
};

// Hands files dropped on the window to `onDrop` (the first picture of the frame's drops).
class PhotoDrop : public engine::Component {
  public:
    std::function<void(const std::string& file)> onDrop;
    void Update() override;
};

// On another screen (the menu): a dropped picture opens the import screen with it.
void AddPhotoDropToImport(engine::GameObject* on, shell::SceneLoader* loader);

void BuildImportScene();
void RegisterImportScene();

}  // namespace scenes
