/*
 * Takes a photo from the gallery picker, a pending file or the camera and shows it in the main and
 * filter previews. The routes meet in PickerController::UsePhoto, which stores the photo's address
 * under the "Path" preference and starts one load per preview. Gallery results come back through a
 * listener, while PhotoTaker saves a camera frame and calls UsePhoto directly. Each load is a
 * coroutine, and the loading marks stay on until the last one has ended.
 */
#include "content/picker_controller.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "services/photo_copy.h"

namespace content {
namespace {

constexpr const char* kFilePrefix = "file://";

// Lives as long as the program, so a file can be set before any PickerController exists. Start
// picks it up.
std::string& pendingFile() {
    static std::string file;
    return file;
}

}  // namespace

// ---- PickerController ----

void PickerController::Awake() {
    // Despite its name, this registers the listener for picks. It runs in Awake so that the
    // listener is in place when Start delivers a pending file.
    UpdateFilters();
}

void PickerController::Start() {
    // The marks show only while a picture loads: a "Path" left from another puzzle is no load.
    showLoadingIcons(loading_ > 0);
    const std::string dropped = TakePendingFile();
    if (!dropped.empty()) Choose(dropped);
}

void PickerController::Update() {
    services::GalleryPicker::Current().Poll();
}

void PickerController::OnDestroy() {
    if (listener_) services::GalleryPicker::Current().RemoveListener(listener_);
    // Zero means not registered, which lets UpdateFilters register again.
    listener_ = 0;
}

void PickerController::UpdateFilters() {
    if (listener_) return;
    engine::Ref<PickerController> self(this);
    // Holds a Ref and tests it on each result, instead of relying on a bare this pointer.
    listener_ =
        services::GalleryPicker::Current().AddListener([self](const services::PickResult& result) {
            if (self) self->onPicked(result);
        });
}

void PickerController::OnPressShowPicker() {
    services::PickRequest request;
    request.title = pickerTitle;
    request.fileName = services::PhotoFileName(engine::Time::time);
    request.maxSize = maxSize;
    services::GalleryPicker::Current().Show(request);
}

// Makes the same request as OnPressShowPicker but hands over a known file instead of opening the
// chooser. The result reaches onPicked like any other.
void PickerController::Choose(const std::string& file) {
    services::PickRequest request;
    request.title = pickerTitle;
    request.fileName = services::PhotoFileName(engine::Time::time);
    request.maxSize = maxSize;
    services::GalleryPicker::Current().Deliver(file, request);
}

void PickerController::UsePhoto(const std::string& copy) {
    if (copy.empty()) return;
    // Must come first: Loader and SetFilterImages read the address back from this preference. When
    // onPhotoChosen is called, the loads have been started but need not have ended.
    engine::Prefs::SetString("Path", kFilePrefix + copy);
    Loader();
    SetFilterImages();
    if (onPhotoChosen) onPhotoChosen();
}

void PickerController::onPicked(const services::PickResult& result) {
    switch (result.outcome) {
        case services::PickOutcome::Chosen:
            UsePhoto(result.path);
            break;
        case services::PickOutcome::NoChooser:
            if (onNoChooser) onNoChooser();
            break;
        case services::PickOutcome::Failed:
            if (onFailed) onFailed(result.error);
            break;
        case services::PickOutcome::Cancelled:
            break;  // "Path" and the previews stay as they were
    }
}

void PickerController::Loader() {
    const std::string p = engine::Prefs::GetString("Path");
    StartCoroutine(LoadImage(p, imageRenderer, nullptr));
    StartCoroutine(LoadImage(p, imageRendererTablet, nullptr));
}

void PickerController::SetFilterImages() {
    const std::string p = engine::Prefs::GetString("Path");
    for (const std::vector<FilterPreview>* row : {&_filters, &_filtersTablet})
        for (const FilterPreview& f : *row) StartCoroutine(LoadImage(p, f.image, f.look));
}

// Gives the smallest size with the picture's proportions that covers the box. A 400 by 200 picture
// in a 100 by 100 box becomes 200 by 100; a 200 by 400 one becomes 100 by 200. A picture without a
// size gets the box itself.
engine::Vector2 PickerController::CurrentSize(float w, float h, engine::Vector2 box) {
    if (w <= 0 || h <= 0) return box;
    const float a = w / h;
    if (box.x / a < box.y) return {a * box.y, box.y};
    return {box.x, box.x / a};
}

// Remembers the size each image had when first asked for, because LoadImage resizes the image.
// Measured again, a 100 by 100 box widened to 200 by 100 would pass for the original, and the next
// picture would be fitted to that.
engine::Vector2 PickerController::boxOf(engine::RawImage* image) {
    for (const auto& [ref, box] : boxes_)
        if (ref.get() == image) return box;
    const engine::Vector2 box = image->rectTransform()->rect().size();
    boxes_.emplace_back(engine::Ref<engine::RawImage>(image), box);
    return box;
}

void PickerController::showLoadingIcons(bool shown) {
    if (loadingIcon) loadingIcon->SetActive(shown);
    if (loadingIconTablet) loadingIconTablet->SetActive(shown);
}

// The parameters are taken by value because the coroutine needs them after the wait, when the
// caller's own variables are gone.
engine::Routine PickerController::LoadImage(
    std::string path, engine::Ref<engine::RawImage> output,
    std::function<engine::TexturePtr(const engine::Texture2D&)> look) {
    if (!output) co_return;
    // Counts loads under way, since several overlap. The matching decrement stands before the
    // failure return, so a failed load also lets the marks go out.
    ++loading_;
    showLoadingIcons(true);
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::GetTexture(path);
    request->Send();
    co_await *request;
    --loading_;
    showLoadingIcons(loading_ > 0);
    engine::TexturePtr texture = request->texture();
    if (!texture) {
        // Nothing goes on with a picture that is not there: the preview stays as it was.
        engine::Log::Error("Failed to load texture url:" + path, gameObject()->name());
        co_return;
    }
    // Tested again because the image may have gone during the wait.
    if (!output) co_return;
    output->rectTransform()->setSizeDelta(CurrentSize(static_cast<float>(texture->width()),
                                                      static_cast<float>(texture->height()),
                                                      boxOf(output.get())));
    output->texture = look ? look(*texture) : texture;
}

void PickerController::SetPendingFile(std::string file) {
    pendingFile() = std::move(file);
}

std::string PickerController::TakePendingFile() {
    // Leaves an empty string behind, so each pending file is delivered once.
    return std::exchange(pendingFile(), std::string());
}

// ---- PhotoTaker ----

void PhotoTaker::TakePicture(int size) {
    // Kept for Capture, which saves the picture; this method only starts the camera.
    maxSize = size;
    permission_ = services::Camera::Current().Start();
    engine::Log::Info(std::string("Permission result: ") + services::PermissionName(permission_),
                      gameObject()->name());
    if (onPermission) onPermission(permission_);
}

void PhotoTaker::Update() {
    services::Camera& camera = services::Camera::Current();
    // Pump stands before the preview test, so the camera is pumped even when there is no preview
    // to draw on.
    if (!camera.running() || !camera.Pump() || !preview) return;
    const engine::TexturePtr& frame = camera.frame();
    preview->texture = frame;
    // The live picture covers its frame with the camera's proportions.
    const engine::Vector2 box = preview->rectTransform()->rect().size();
    if (box.x > 0 && box.y > 0)
        preview->uvRect = [&] {
            const float a =
                static_cast<float>(frame->width()) / static_cast<float>(frame->height());
            const float b = box.x / box.y;
            // Cuts the sides of a frame wider than the box: a 200 by 100 frame in a square box
            // shows the middle half, from 0.25 to 0.75. A taller frame loses top and bottom in the
            // same way.
            if (a > b) return engine::Rect((1 - b / a) / 2, 0, b / a, 1);
            return engine::Rect(0, (1 - a / b) / 2, 1, a / b);
        }();
}

bool PhotoTaker::Capture() {
    services::Camera& camera = services::Camera::Current();
    if (!camera.frame()) return false;
    const std::string name = services::PhotoFileName(engine::Time::time);
    std::string path = services::PhotosFolder() + "/" + name + ".jpg";
    // Never writes over an existing photo: after "name.jpg" come "name_2.jpg", "name_3.jpg" and so
    // on.
    for (int n = 2; engine::Files::Exists(path); ++n)
        path = services::PhotosFolder() + "/" + name + "_" + std::to_string(n) + ".jpg";
    // On failure the camera keeps running, so the player can try again.
    if (!camera.TakePicture(maxSize, path)) return false;
    camera.Stop();
    if (controller) controller->UsePhoto(path);
    return true;
}

void PhotoTaker::Cancel() {
    services::Camera::Current().Stop();
}

void PhotoTaker::OnDestroy() {
    // Turns the camera off when the component goes away without a Capture or Cancel.
    services::Camera::Current().Stop();
}

}  // namespace content
