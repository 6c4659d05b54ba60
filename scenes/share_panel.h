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

namespace engine {
class GameObject;
class Text;
class Texture2D;
}  // namespace engine
namespace gameplay {
class ShareScreenshot;
}
namespace content {
class PuzzleCodeController;
}

namespace scenes {

struct SharePanelParts {
    engine::GameObject* panel = nullptr;
    gameplay::ShareScreenshot* share = nullptr;
    content::PuzzleCodeController* codes = nullptr;
    engine::Text* codeText = nullptr;
    // The code made last, empty while there is none.
    std::shared_ptr<std::string> code;
};

// Builds the (hidden) panel under `canvas`; `picture` gives the picture shown.
SharePanelParts BuildSharePanel(engine::GameObject* canvas,
                                std::function<std::shared_ptr<engine::Texture2D>()> picture);
// Saves a new copy and shows the panel.
void OpenSharePanel(const SharePanelParts& parts);

}  // namespace scenes
