#pragma once
// The in-game toolbar's handlers. The game scene has three toolbars (portrait phone, landscape
// phone, landscape tablet), each a GameMenu with the same handlers bound to its buttons.
//
// Once per frame: a press that starts off the UI hides "ThemesPanel" and lets the camera pan; a
// press on the UI stops panning for that gesture and refreshes the references below by tag
// ("Background", "Puzzle_Main", "Puzzle_Background", "ThemePanel"), so the handlers act on what
// was found at the press on their own button.
//
// Guide-picture cycle (View): state 0 -> (0, 0, 0, 0.3), 1 -> (1, 1, 1, 1), 2 -> (1, 1, 1, 0.5).
//
// The three toolbars act on one board, so a press on one bar leaves the others agreeing: the
// view state is copied to every toolbar, and the border toggle starts from what the board shows
// (the tray shows the inner pieces again by itself once the edge is done).
//
// The chosen theme and bar colour are kept in the preferences ("BackgroundTheme", the theme's
// index; "BottomColor", "r;g;b;a") and put back when a toolbar starts.
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace board {
class PuzzleController;
class PuzzleMoveController;
}  // namespace board
namespace content {
class MoneyManager;
}
namespace engine {
class Image;
}

namespace gameplay {

class GameController;
class CameraController;

class GameMenu : public engine::Component {
  public:
    engine::Ref<GameController> gameController;
    engine::Ref<board::PuzzleController> puzzleController;
    engine::Ref<board::PuzzleMoveController> puzzleMoveController;
    engine::Ref<engine::GameObject> puzzle_image;
    engine::Ref<engine::GameObject> background;
    std::vector<engine::Ref<engine::GameObject>> _backgrounds;
    static inline engine::Color colorBottom = engine::Color::white();  // shared by all toolbars
    engine::Ref<content::MoneyManager> money;
    engine::Ref<CameraController> cameraController;
    engine::Ref<engine::GameObject> notMoneyPanel;
    engine::Ref<engine::Image> bottom;
    engine::Event<> successPurchase;
    engine::Event<> failedPurchase;
    engine::Event<> themeHide;
    bool borderState = true;
    int viewState = 0;

    GameMenu();

    void Start() override;
    void Update() override;

    void Shuffle();
    void Assemble();
    void Grid();
    void Border();
    void View();
    void SetView();
    void Hint();
    // Takes back the last move, join, snap or hint placement; nothing while paused, once the
    // game is over, or while a piece is held.
    void Undo();
    // Undo would take something back now.
    bool CanUndo();
    void BuyHints();
    void HideNotMoneyPanel();
    void Pause();
    void Continue();
    void Restart();
    void Back(const std::string& sceneName);
    void DisablePanning();
    void EnablePanning();
    void SetBackground(int index);
    void HideBackground();
    void ChangeColorBottom(engine::GameObject* swatch);
    void UpdateColorBottom();
    static bool IsPointerOverUIObject();

    // Whether the board on "Puzzle_Main" hides its inner pieces (border mode on).
    static bool BorderModeOn();

    static constexpr const char* kThemeKey = "BackgroundTheme";
    static constexpr const char* kBottomColorKey = "BottomColor";

  private:
    void setPaused(bool on);
    void refreshReferences();
    board::PuzzleController* undoBoard();
    void restoreLook();
    bool applyTheme(int index);  // false when there is no such theme or no background
    static CameraController* mainCameraController();
};

}  // namespace gameplay
