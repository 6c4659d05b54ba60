#pragma once
// The finish screen's share panel, over the dimmed finish screen:
//
//   SharePanel/Card
//     Title, Status                "Share your puzzle", where the picture was saved / the outcome
//     ShowInFolderButton, CopyImageButton, EmailButton
//     CodeCaption, CodeText        the puzzle code, or why this puzzle has none
//     CopyCodeButton, CloseButton
//
// The Share button saves a new watermarked copy each time (gameplay::ShareScreenshot) and opens
// the panel; the panel's three actions run on that file.
#include <functional>
#include <memory>
#include <string>

#include "content/puzzle_code.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "gameplay/share_screenshot.h"

namespace engine {
class Texture2D;
}

namespace scenes {

// Held by buttons across frames, so by weak references.
struct SharePanelParts {
    engine::Ref<engine::GameObject> panel;
    engine::Ref<gameplay::ShareScreenshot> share;
    engine::Ref<content::PuzzleCodeController> codes;
    engine::Ref<engine::Text> codeText;
    // The code made last, empty while there is none.
    std::shared_ptr<std::string> code;
};

// Builds the (hidden) panel under `canvas`; `picture` gives the picture shown.
SharePanelParts BuildSharePanel(engine::GameObject* canvas,
                                std::function<std::shared_ptr<engine::Texture2D>()> picture);
// Saves a new copy and shows the panel.
void OpenSharePanel(const SharePanelParts& parts);

}  // namespace scenes
