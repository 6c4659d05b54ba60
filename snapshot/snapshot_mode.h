#pragma once
// Snapshot mode: the camera's frame shown through one of fourteen filters, stepped by the
// player, with a small overlay naming the current one.
//
// Switching, once per frame (a press on the UI is the UI's, not a step):
//   this frame                                   index
//   mouse button 0 or a touch went down          - 1, from 0 wraps to the last ("Pride")
//   else mouse button 1 went down                + 1, from the last wraps to 0 ("None")
//   the index changed and useCanvas              the overlay shows the new filter
// So a tap steps backwards: "None" -> "Pride" -> "Painting" -> ...
//
// The component sits on the camera's object and puts itself in the camera's post-process hook
// while enabled: after the camera draws, filters[filterIndex] turns the frame into what the
// screen shows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "snapshot/snapshot_filter.h"

namespace snapshot {

// The overlay: the filter's name in a text, its colour on the elements listed.
class SnapshotCanvas : public engine::Component {
  public:
    engine::Ref<engine::Text> filterEffectText;
    std::vector<engine::Ref<engine::Graphic>> graphics;

    void SetFilterProperties(const SnapshotFilter& filter);
};

class SnapshotMode : public engine::Component {
  public:
    bool useCanvas = true;
    // Makes the overlay, as a template would be copied (scene data).
    std::function<SnapshotCanvas*()> snapshotCanvasPrefab;
    engine::Ref<SnapshotCanvas> snapshotCanvas;

    // The shaders, found by name when the component wakes; a name with no effect behind it is
    // logged and that filter draws the frame unchanged.
    std::string baseShader, greyscaleShader, sepiaShader, gaussianBlurShader, edgeBlurShader,
        silhouetteShader, edgeDetectShader, neonShader, bloomShader, pixelNESShader,
        pixelSNESShader, pixelGBShader, crtScreenShader, paintingShader, prideShader;

    std::vector<std::unique_ptr<SnapshotFilter>> filters;
    int filterIndex = 0;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    // The camera's post-process: the current filter draws src into dst.
    void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst);

    // The fourteen filters in their order, each with its own material (the import screen's
    // previews use the same list).
    static std::vector<std::unique_ptr<SnapshotFilter>> MakeFilters();

  private:
    engine::Ref<engine::Camera> camera_;
};

}  // namespace snapshot
