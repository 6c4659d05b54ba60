#pragma once
// One list of My puzzles: the finished games of the save file with their play time, or the
// unfinished ones with their percentage. An entry the list cannot read (a member missing or of
// the wrong type) is skipped with a warning; the rest of the list is still built.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "gameplay/save_controller.h"
#include "mypuzzles/saved_entry.h"

namespace engine {
class GameObject;
class RawImage;
class Transform;
}  // namespace engine

namespace mypuzzles {

inline constexpr const char* kGameScene = "TestScene";

// Shows the picture of url in target: a "file://" picture straight from its file (two photos
// that share a file name in different folders never stand in for each other, as they would in
// the picture store), any other through the picture store. Hides the target's "loading" either
// way, so a picture that is gone leaves the panel without a picture but still playable.
engine::Routine ShowEntryPicture(std::string url, engine::Ref<engine::RawImage> target);

class MyPuzzleController : public engine::Component {
  public:
    // Builds one entry panel under parent: a raw image on the panel, "loading",
    // "default"/"PieceCountText", "PercentText", "TimeText", "TimeIcon", "background"/"Overlay"
    // (a button) and "edit"/"SelectButton"/"Icon".
    std::function<engine::GameObject*(engine::Transform* parent)> PanelPrefab;
    Role ScriptRole = Role::Finished;
    gameplay::SaveController saveController;

    // Raised once the list is complete, with nothing or every panel in it.
    engine::Event<> listBuilt;
    bool built = false;
    int panelCount = 0;
    // Loads the game scene; a test or a scene may replace it. Empty: SceneManager::LoadScene.
    std::function<void(const std::string&)> loadScene;

    void Start() override;
    engine::Routine InstPieces();

  private:
    void Fill(engine::GameObject* panel, const ListedPuzzle& p);
};

// The start actions of a finished and an unfinished entry's panel.
class MyPuzzleCompletedButton : public engine::Component {
  public:
    std::function<void(const std::string&)> loadScene;
    void StartGame(const std::string& path);
};

class MyPuzzleUncompletedButton : public engine::Component {
  public:
    std::function<void(const std::string&)> loadScene;
    void StartGame(const std::string& path);
};

}  // namespace mypuzzles
