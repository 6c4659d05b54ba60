#pragma once
// The catalogue: the list of picture categories on the menu, one category's picture grid, and
// buying a category with coins or unlocking one picture.
//
// A category is open to a player when the server says it is owned ("isBuy"), or, for a guest,
// when it was bought with coins on this device (the content cache). For a signed-in player the
// server alone decides: its "unlocked" covers every picture of an owned or free category, so
// nothing stored on the device (a preference, a guest's earlier unlocks) can open a picture.
//
// Purchases and unlocks are never answered from the response cache: an old "true" replayed
// offline would hand out a category that was never paid for.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/grid_element.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "server/local_server.h"
#include "server/server_talker.h"

namespace engine {
class Button;
class GameObject;
class Transform;
}  // namespace engine

namespace content {

class MoneyManager;

// Shared with My puzzles: which list a controller builds.
enum class Role { Finished = 0, Unfinished = 1, Category = 2, Image = 3 };

// The open/for-sale state and price of a category. On a category panel of the list, isBought
// is true while the category is still for sale; as the buyData of a picture grid, true means
// the whole category is open.
class PanelProperties : public engine::Component {
  public:
    bool isBought = false;
    int price = 0;
    // The grid on the same object refreshes its panels from this (the scene binds its
    // GridViewButtonsDisabler::UpdateElements); a lone panel binds nothing.
    engine::Event<> boughtStateChanged;
    void setBoughtState(bool state);

    // The state the category screen's grid starts in: open when "CategoryBought" reads "False"
    // for a guest. A signed-in player's grid starts closed whatever the preference says (it can
    // be edited); the server's "unlocked" opens each picture of an owned or free category, and a
    // purchase confirmed by the server opens the rest.
    static bool OpenOnEntry();
};

// A picture's credit line, when the server names the photographer or the licence.
std::string PictureCredit(const engine::Json& picture);

// Fills its object with one panel per category (ScriptRole Category) or per picture of the
// category in the preference "Category" (any other role).
class CategoryController : public engine::Component {
  public:
    // Builds one panel under parent. A category panel has children "Text" and "Price"; a
    // picture panel "Text", "youtube", "loading" and, optionally, "Credit", with a button and a
    // raw image on the panel itself.
    std::function<engine::GameObject*(engine::Transform* parent)> PanelPrefab;
    Role ScriptRole = Role::Image;
    engine::Event<> hideLoadingBarEvent;
    engine::Event<> scrollEvent;

    Server::ServerTalker talker;
    std::optional<Server::LocalServer> localServer;

    // Raised once the answer has been read, with the number of panels it made (0 offline with
    // nothing cached).
    bool finished = false;
    int panelCount = 0;

    void Start() override;

  private:
    engine::Routine Build();
};

// On a category panel: opens the category screen.
class CategoryPuzzle : public engine::Component {
  public:
    static constexpr const char* kCategoryScene = "Category";
    // Loads through this when set (the transition and the history), directly otherwise.
    std::function<void(const std::string&)> loadScene;
    void GoToScene();
};

// The category screen's headline: "CategoryName", or the word for a category.
class CategoryNameUpdater : public engine::Component {
  public:
    std::string fallback = "Category";
    void Start() override;
};

// The category screen's price label.
class CategoryPriceSet : public engine::Component {
  public:
    void Start() override;
};

// The buy button of the category screen (and of the offer tab).
class CategoryBuyer : public engine::Component {
  public:
    engine::Event<> onSuccessBuy;
    engine::Event<> onFail;
    engine::Event<> onMoneyNotEnough;
    engine::Ref<MoneyManager> money;
    engine::Ref<engine::Button> button;

    Server::ServerTalker talker;

    void Buy();
    engine::Routine BuyCategory(std::vector<std::string> ids, int price);

  private:
    void done();
};

// On a picture panel: starts the game, or offers the video that unlocks the picture.
class PuzzlePanel : public engine::Component, public GridElement {
  public:
    static constexpr const char* kGameScene = "TestScene";
    static constexpr const char* kVideoCanvas = "FreePuzzleCanvas";

    engine::Ref<PanelProperties> buyData;
    int id = 0;
    bool isUnlocked = false;
    engine::Event<> onUnlock;
    // The server refused the unlock, or did not answer: the player watched a video for it, so
    // the screen says so instead of leaving the picture silently locked.
    engine::Event<> onUnlockFailed;
    // Shows the screen's video offer ("FreePuzzleCanvas"); LoadAds has already made this
    // panel's Unlock the offer's reward.
    std::function<void(PuzzlePanel&)> offerUnlock;
    std::function<void(const std::string&)> loadScene;

    Server::ServerTalker talker;

    void Start() override;
    void UpdateElement() override;
    bool isAvailable() const;
    void StartGame();
    bool TryStartGame();
    void LoadGame();
    void LoadAds();
    void Unlock();
    engine::Routine UnlockPicture(std::vector<int> ids);

    // Shared by every picture panel, built by the first one of the run.
    static Server::LocalServer& SharedLocalServer();
    static void ForgetSharedLocalServer();  // tests: a fresh run
};

}  // namespace content
