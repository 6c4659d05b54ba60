/*
 * Keeps a list of filters and the index of the current one, and ties both to a camera. Awake
 * builds the list from the shader names, OnEnable puts a callback on the camera, Update moves the
 * index on a press, and OnRenderImage uses the index to pick the filter that draws the frame.
 * Shaders have to be registered before the names are checked, so Awake does that ahead of building
 * the list.
 */
#include "snapshot/snapshot_mode.h"

#include <array>
#include <utility>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/ui/event_system.h"
#include "snapshot/snapshot_shaders.h"

namespace snapshot {

namespace {

using engine::Color;

constexpr Color kWhite = Color::white();

// The fifteen shader names in the order of SnapshotMode's fields.
using ShaderNames = std::array<std::string, 15>;

ShaderNames defaultNames() {
    ShaderNames names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = std::string(kAllShaders[i]);
    return names;
}

// A filter's position in this list is its filterIndex. Fifteen names make fourteen filters: bloom
// and crtScreen each serve two of them, while neon, pixelNES and pixelSNES are used for inner
// filters only.
std::vector<std::unique_ptr<SnapshotFilter>> makeFilters(const ShaderNames& s) {
    // The names are unpacked by position and are all strings, so a changed order in kAllShaders or
    // in Awake's field list would still compile and give filters the wrong shaders.
    const auto& [base, greyscale, sepia, gaussianBlur, edgeBlur, silhouette, edgeDetect, neon,
                 bloom, pixelNES, pixelSNES, pixelGB, crtScreen, painting, pride] = s;
    std::vector<std::unique_ptr<SnapshotFilter>> f;
    f.push_back(std::make_unique<BaseFilter>("None", kWhite, base));
    f.push_back(std::make_unique<BaseFilter>("Greyscale", kWhite, greyscale));
    f.push_back(std::make_unique<BaseFilter>("Sepia Tone", Color(1, 1, 0.79f), sepia));
    f.push_back(std::make_unique<BlurFilter>("Blur (Full)", kWhite, gaussianBlur));
    f.push_back(std::make_unique<BlurFilter>("Blur (Edge)", kWhite, edgeBlur));
    f.push_back(std::make_unique<BaseFilter>("Silhouette", Color(0.89f, 0.71f, 0.56f), silhouette));
    f.push_back(std::make_unique<BaseFilter>("Outlines", kWhite, edgeDetect));
    // The outer material takes the bloom shader and the inner filter the neon one. Inner filters
    // have no name because the overlay shows the outer filter's name and colour.
    f.push_back(std::make_unique<NeonFilter>("Neon", Color(0, 1, 1), bloom,
                                             std::make_unique<BaseFilter>("", kWhite, neon)));
    f.push_back(std::make_unique<BloomFilter>("Bloom", kWhite, bloom));
    f.push_back(std::make_unique<CRTFilter>("NES", Color(0.66f, 1, 1), crtScreen,
                                            std::make_unique<PixelFilter>("", kWhite, pixelNES)));
    f.push_back(std::make_unique<CRTFilter>("SNES", Color(0.8f, 1, 1), crtScreen,
                                            std::make_unique<PixelFilter>("", kWhite, pixelSNES)));
    f.push_back(std::make_unique<PixelFilter>("Game Boy", Color(0.61f, 0.73f, 0.06f), pixelGB));
    f.push_back(std::make_unique<BaseFilter>("Painting", kWhite, painting));
    f.push_back(std::make_unique<BaseFilter>("Pride", kWhite, pride));
    return f;
}

}  // namespace

void SnapshotCanvas::SetFilterProperties(const SnapshotFilter& filter) {
    if (engine::Text* text = filterEffectText.get()) text->text = filter.GetName();
    for (const auto& g : graphics)
        if (engine::Graphic* graphic = g.get()) graphic->color = filter.GetColor();
}

std::vector<std::unique_ptr<SnapshotFilter>> SnapshotMode::MakeFilters() {
    // Registering here too lets a caller build the list without any SnapshotMode having woken.
    RegisterSnapshotShaders();
    return makeFilters(defaultNames());
}

void SnapshotMode::Awake() {
    if (useCanvas) {
        if (snapshotCanvasPrefab)
            snapshotCanvas = snapshotCanvasPrefab();
        else
            engine::Log::Warning(
                "SnapshotMode has no overlay template; the filter's name is not shown");
    }
    RegisterSnapshotShaders();
    // Pointers, so that a default filled in below is written back to the component's own field.
    std::array<std::string*, 15> fields = {&baseShader,         &greyscaleShader, &sepiaShader,
                                           &gaussianBlurShader, &edgeBlurShader,  &silhouetteShader,
                                           &edgeDetectShader,   &neonShader,      &bloomShader,
                                           &pixelNESShader,     &pixelSNESShader, &pixelGBShader,
                                           &crtScreenShader,    &paintingShader,  &prideShader};
    ShaderNames names;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->empty()) *fields[i] = std::string(kAllShaders[i]);
        // A missing shader is logged but its filter is still made, so the positions of the others
        // do not shift.
        if (!engine::Shader::Exists(*fields[i]))
            engine::Log::Error("Snapshot shader \"" + *fields[i] + "\" was not found");
        names[i] = *fields[i];
    }
    filters = makeFilters(names);
}

void SnapshotMode::OnEnable() {
    engine::Camera* cam = GetComponent<engine::Camera>();
    if (!cam) {
        engine::Log::Warning("SnapshotMode needs a Camera on its object to filter the frame");
        return;
    }
    camera_ = cam;
    // The camera holds on to the callback, so it captures a Ref and checks it on each call instead
    // of relying on a raw this.
    engine::Ref<SnapshotMode> self(this);
    cam->onRenderImage = [self](engine::RenderTexture& src, engine::RenderTexture& dst) {
        if (SnapshotMode* mode = self.get()) mode->OnRenderImage(src, dst);
    };
}

void SnapshotMode::OnDisable() {
    if (engine::Camera* cam = camera_.get()) cam->onRenderImage = nullptr;
    camera_.reset();
}

void SnapshotMode::Update() {
    if (filters.empty()) return;
    const int count = static_cast<int>(filters.size());
    const int before = filterIndex;
    bool primary = engine::Input::GetMouseButtonDown(0);
    // Stops at the first touch that began, so several fingers landing in one frame make one step.
    for (int i = 0; i < engine::Input::touchCount() && !primary; ++i)
        primary = engine::Input::GetTouch(i).phase == engine::TouchPhase::Began;
    const bool secondary = !primary && engine::Input::GetMouseButtonDown(1);
    // A press on a button of the screen (leave, share) belongs to that button.
    if ((primary || secondary) && !engine::EventSystem::IsPointerOverUI()) {
        // Adding count keeps the left side of % from going negative: with 14 filters, index 0
        // gives (0 - 1 + 14) % 14 = 13, where -1 % 14 would stay -1.
        if (primary) filterIndex = (filterIndex - 1 + count) % count;
        if (secondary) filterIndex = (filterIndex + 1) % count;
    }
    if (useCanvas && filterIndex != before)
        if (SnapshotCanvas* canvas = snapshotCanvas.get())
            canvas->SetFilterProperties(*filters[static_cast<size_t>(filterIndex)]);
}

void SnapshotMode::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
    // filterIndex is public and the list is empty until Awake has run, so an index with no filter
    // behind it copies the frame unfiltered.
    if (filterIndex < 0 || filterIndex >= static_cast<int>(filters.size())) {
        engine::Graphics::Blit(src, dst);
        return;
    }
    filters[static_cast<size_t>(filterIndex)]->OnRenderImage(src, dst);
}

}  // namespace snapshot
