#pragma once
// Sharing the picture a screen shows (the finished puzzle, or its snapshot-mode look): the game's
// watermark is blended into a COPY of it, the copy saved as a PNG in the player's Pictures
// folder through services::ShareSheet, and the share panel then runs the player's choice on that
// file. The picture on screen is never changed, so a second share does not watermark twice.
//
//   SendScreenshot      the share button: a new watermarked file (two shares, two files)
//   ShareTo(target)     a panel button: show in folder / copy image / e-mail, on currentPath
//   shared              raised only when the chosen action reported that it worked
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "content/puzzle_code.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "services/share_sheet.h"

namespace engine {
class Texture2D;
}
namespace board {
class PuzzleController;
class PuzzleGenerator_Runtime;
}  // namespace board

namespace gameplay {

// A copy of `picture` with `mark` blended into its rightmost columns, over its whole height:
// p + (m - p) * m.alpha on every channel, alpha included. Column x of the picture takes the
// mark's column x - (W - w), so a picture narrower than the mark gets the mark's right part,
// only where the picture has pixels; rows above the mark's height take its top row.
std::shared_ptr<engine::Texture2D> AddWatermark(const engine::Texture2D& picture,
                                                const engine::Texture2D& mark);

// The game's own mark for a picture `height` pixels tall: a soft shade along the right edge and a
// white jigsaw piece near the bottom corner. About a fifth of the height wide.
std::shared_ptr<engine::Texture2D> MakeWatermark(int height);

// The code fields of the puzzle being played (its picture id and server are the catalogue's to
// fill in): grid, knob shape and rotation from the generator, the cut's and the first scatter's
// seeds.
content::PuzzleCode PuzzleCodeOf(const board::PuzzleGenerator_Runtime& generator,
                                 const board::PuzzleController& puzzle);

// The file name (without ".png") of a picture shared at `seconds` of game time on the local
// date: "MM_dd_yy_<seconds>".
std::string ShareFileStem(double seconds);

class ShareScreenshot : public engine::Component {
  public:
    // The mark, used as it is when set; unset, one is made as tall as each shared picture.
    std::shared_ptr<engine::Texture2D> watermark;
    // The picture to share, as it is shown now (the scene gives the finished picture, or the
    // filtered frame while snapshot mode is on). Never written to.
    std::function<std::shared_ptr<engine::Texture2D>()> originalTexture;
    // Language keys of the mail's text and subject, and the scene's look-up (this module sits
    // below the shell); unset, the key itself is sent.
    std::string nameText = "Share.Text";
    std::string headlineText = "Share.Subject";
    std::function<std::string(std::string_view key)> say;

    std::string currentPath;  // the file written last
    engine::Event<> shared;
    // Every action's outcome, worked or not, for the panel to say so.
    engine::Event<services::ShareTarget, bool> actionDone;

    // Watermarks a copy of the shown picture and saves it as a new file; false when there is no
    // picture or it cannot be written (currentPath is then empty).
    bool SendScreenshot();
    // Runs `target` on currentPath (saving first when nothing was saved yet); the outcome comes
    // through SharedScreenshot. One action at a time: a second while one runs is ignored.
    bool ShareTo(services::ShareTarget target);
    bool busy() const { return job_ != nullptr; }

    // The sheet's callback: raises `shared` when the action worked, `actionDone` always.
    void SharedScreenshot(bool worked, services::ShareTarget target);

    void Update() override;

  private:
    std::string text(const std::string& key) const;
    std::unique_ptr<services::ShareJob> job_;
    services::ShareTarget jobTarget_ = services::ShareTarget::ShowInFolder;
};

}  // namespace gameplay
