#pragma once
// Snapshot mode on the finish screen: a "Filters" button over the finished picture hides the
// card and shows the picture through the snapshot filters (a tap or click steps, a secondary
// click steps back), with the filter's name at the top and "Done" to go back to the card.
//
//   Finish/FiltersButton           opens the mode
//   Finish/SnapshotView            FilterBar (Name, the filter's colour on its Dot), Hint,
//                                  DoneButton
#include <memory>

namespace engine {
class Camera;
class GameObject;
class Texture2D;
}  // namespace engine
namespace board {
class PuzzleGenerator_Runtime;
}

namespace scenes {

struct SnapshotInputs {
    engine::GameObject* finishCanvas = nullptr;
    engine::GameObject* card = nullptr;  // the finish card, hidden while the mode shows
    engine::Camera* camera = nullptr;    // the game's camera, whose frame is filtered
    board::PuzzleGenerator_Runtime* generator = nullptr;  // holds the finished picture
};

void BuildFinishSnapshot(const SnapshotInputs& inputs);

// The finished picture as the finish screen shows it now: through the filter snapshot mode
// shows (unfiltered while the mode is off), full size, the screen's buttons left out. Null when
// the game scene has no finished picture. For sharing what the player sees.
std::shared_ptr<engine::Texture2D> ShownFinishPicture();

// Whether snapshot mode shows on the finish screen now.
bool SnapshotModeShown();

}  // namespace scenes
