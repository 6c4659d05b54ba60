/*
 * Answers the buttons of the game toolbar: the board toggles, undo, hints, pause, restart, and the
 * look of the scene. Objects are found by tag and kept in members. A press over the UI refreshes
 * them in Update, while some actions look the board up again themselves. Pause, restart and the
 * hint count go through the game controller when there is one, so that several toolbars share one
 * state. The chosen theme and bottom colour are written to the preferences and put back by Start.
 * View and Restart also write their toggle states into the other toolbars, inactive ones included.
 */
#include "gameplay/game_menu.h"

#include <cstdio>
#include <string>

#include "board/grid_controller.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "gameplay/camera_controller.h"
#include "gameplay/game_controller.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/panels_controller.h"
#include "server/server_properties.h"

namespace gameplay {
namespace {

// True just in the frame a press begins. While a finger is on the screen, its touch phase decides
// and the mouse button is not asked.
bool primaryDown() {
    if (engine::Input::touchCount() > 0)
        return engine::Input::GetTouch(0).phase == engine::TouchPhase::Began;
    return engine::Input::GetMouseButtonDown(0);
}

// The guide picture's colour lives on its material when it has one of its own (the board gives
// it one), else on the renderer.
void setSpriteColor(engine::GameObject* go, engine::Color c) {
    if (!go) return;
    auto* r = go->GetComponent<engine::SpriteRenderer>();
    if (!r) return;
    if (r->material)
        r->material->color = c;
    else
        r->color = c;
}

// Looked up afresh at each call, so a board that has replaced the earlier one is the one that
// answers. Null when there is no tagged board or it has no tray component.
board::PuzzleMoveController* trayOnMain() {
    engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main");
    return main ? main->GetComponent<board::PuzzleMoveController>() : nullptr;
}

// Four decimals a channel, separated by semicolons: red 1, green 0.5, blue 0, alpha 1 gives
// "1.0000;0.5000;0.0000;1.0000". parseColor reads this same layout, so the two must change
// together.
std::string colorText(engine::Color c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4f;%.4f;%.4f;%.4f", static_cast<double>(c.r),
                  static_cast<double>(c.g), static_cast<double>(c.b), static_cast<double>(c.a));
    return buf;
}

// A colour written by colorText; anything else (a hand-edited or cut preferences file) is
// refused rather than shown as a garbage colour.
bool parseColor(const std::string& text, engine::Color& out) {
    float v[4];
    char tail = 0;
    // The trailing %c catches leftovers: "1;1;1;1" converts four values and passes, "1;1;1;1x"
    // converts five and "1;1;1" three, and both are refused.
    if (std::sscanf(text.c_str(), "%f;%f;%f;%f%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4)
        return false;
    // The test is written as a negated range so that NaN, which fails every comparison, is refused
    // along with values outside 0 to 1.
    for (float x : v)
        if (!(x >= 0 && x <= 1)) return false;
    // Written once all four channels have passed, so a refused text leaves the caller's colour as
    // it was.
    out = engine::Color(v[0], v[1], v[2], v[3]);
    return true;
}

}  // namespace

GameMenu::GameMenu() {
    InstallBoardHooks();
}

CameraController* GameMenu::mainCameraController() {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->GetComponent<CameraController>() : nullptr;
}

void GameMenu::Start() {
    PanelsController::Instance()->HideAll();
    // Remembered while the object can still be found by tag; applyTheme falls back on this
    // reference once it is inactive.
    if (engine::GameObject* bg = engine::GameObject::FindWithTag("Background")) background = bg;
    restoreLook();
}

void GameMenu::restoreLook() {
    engine::Color c;
    if (engine::Prefs::HasKey(kBottomColorKey) &&
        parseColor(engine::Prefs::GetString(kBottomColorKey), c)) {
        colorBottom = c;
        UpdateColorBottom();
    }
    if (engine::Prefs::HasKey(kThemeKey)) {
        // Putting the theme back must not store it again, nor store a theme this scene lacks.
        const int theme = engine::Prefs::GetInt(kThemeKey, -1);
        const size_t slot = static_cast<size_t>(theme) + 1;
        // Slot 0 belongs to index -1, so theme 0 needs slot 1 to exist. A stored -1, or a theme
        // beyond the list, leaves the scene's own background in place.
        if (theme >= 0 && slot < _backgrounds.size()) applyTheme(theme);
    }
}

// The UI is tested in the frame a press begins, not while it is held. A press off the UI closes
// the themes panel and allows panning. A press on the UI forbids panning, and that lasts until a
// later press lands off the UI.
void GameMenu::Update() {
    const bool down = primaryDown();
    const bool overUI = down && IsPointerOverUIObject();
    if (down && !overUI) {
        PanelsController::Instance()->HidaOncePanel("ThemesPanel");
        EnablePanning();
    }
    if (PanelsController::currentPanelId == 0 || PanelsController::currentPanelId == 2)
        themeHide.Invoke();
    if (overUI) {
        DisablePanning();
        refreshReferences();
    }
}

// A lookup that finds nothing keeps the earlier reference, so an object that is merely inactive
// for now is not forgotten.
void GameMenu::refreshReferences() {
    if (engine::GameObject* bg = engine::GameObject::FindWithTag("Background")) background = bg;
    if (engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main")) {
        if (auto* c = main->GetComponent<board::PuzzleController>()) puzzleController = c;
        if (auto* t = main->GetComponent<board::PuzzleMoveController>()) puzzleMoveController = t;
    }
    if (engine::GameObject* img = engine::GameObject::FindWithTag("Puzzle_Background"))
        puzzle_image = img;
    const std::vector<engine::GameObject*> themes =
        engine::GameObject::FindGameObjectsWithTag("ThemePanel");
    // An empty result keeps the old list, since the theme panels cannot be found while they are
    // hidden. A new list takes the order of the search, and applyTheme's slots count in that
    // order.
    if (!themes.empty()) {
        _backgrounds.clear();
        for (engine::GameObject* t : themes) _backgrounds.emplace_back(t);
    }
}

// ---- Board ----

void GameMenu::Shuffle() {
    if (puzzleController) puzzleController->ShufflePuzzle();
}

void GameMenu::Assemble() {
    if (puzzleMoveController) puzzleMoveController->MovePieces();
}

void GameMenu::Grid() {
    engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main");
    if (!main) return;
    if (auto* grid = main->GetComponent<board::GridController>()) grid->SetGrid();
}

// Works out the mode from the pieces themselves: one loose piece with its renderer switched off is
// enough. Without a board, or with no hidden loose piece, the answer is false.
bool GameMenu::BorderModeOn() {
    engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main");
    auto* board = main ? main->GetComponent<board::PuzzleController>() : nullptr;
    if (!board) return false;
    for (int id : board->movedPieces) {
        // An id outside the piece list is skipped before it is used as an index.
        if (id < 0 || id >= static_cast<int>(board->pieces.size())) continue;
        const board::PuzzlePiecePtr& p = board->pieces[static_cast<size_t>(id)];
        if (p && p->renderer && !p->renderer->enabled()) return true;
    }
    return false;
}

void GameMenu::Border() {
    board::PuzzleMoveController* tray = trayOnMain();
    if (!tray) return;
    // The toggle goes from what the board shows, not from this toolbar's last press: another
    // toolbar, or the tray itself once the edge is done, may have changed the mode. The state
    // is "show the inner pieces", so a board hiding them asks to show them.
    borderState = BorderModeOn();
    tray->BorderSet(borderState);
}

void GameMenu::View() {
    switch (viewState) {
        case 0:
            setSpriteColor(puzzle_image.get(), engine::Color(0, 0, 0, 0.3f));
            viewState = 1;
            break;
        case 1:
            setSpriteColor(puzzle_image.get(), engine::Color(1, 1, 1, 1));
            viewState = 2;
            break;
        default:
            setSpriteColor(puzzle_image.get(), engine::Color(1, 1, 1, 0.5f));
            viewState = 0;
            break;
    }
    // Every toolbar gets the new step, so the next press continues the cycle whichever toolbar it
    // comes from.
    for (GameMenu* other : engine::GameObject::FindObjectsOfType<GameMenu>(true))
        other->viewState = viewState;
}

// Shows the full picture without moving viewState, so the next View press goes on from the step
// already stored.
void GameMenu::SetView() {
    setSpriteColor(puzzle_image.get(), engine::Color(1, 1, 1, 1));
}

// ---- Undo ----

board::PuzzleController* GameMenu::undoBoard() {
    // The board on screen, whatever the last press on the UI found: a new puzzle replaces it.
    if (!puzzleController)
        if (engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main"))
            puzzleController = main->GetComponent<board::PuzzleController>();
    return puzzleController.get();
}

// Undo is refused while time stands still, after the game has finished, while a piece is held
// (currentPiece is 0 or more), on an assembled board and with an empty history.
bool GameMenu::CanUndo() {
    if (engine::Time::timeScale == 0) return false;
    if (gameController && gameController->gameFinished) return false;
    board::PuzzleController* board = undoBoard();
    return board && !board->undoHistory.empty() && board->currentPiece < 0 && !board->IsAssembled();
}

void GameMenu::Undo() {
    if (!CanUndo()) return;
    // undoBoard cannot be null here, because CanUndo has just required a board. The drop sound
    // plays only when the board reports that it took a move back.
    if (undoBoard()->Undo() && gameController) gameController->PlaySound(gameController->soundDrop);
}

// ---- Hints ----

void GameMenu::Hint() {
    if (gameController && gameController->remainingHints() > 0) gameController->ShowHint();
}

void GameMenu::BuyHints() {
    // A refused purchase returns here, before the hint count or the money is touched.
    if (!content::MoneyManager::CanAfford(Server::ServerProperties::HintPrice)) {
        failedPurchase.Invoke();
        if (notMoneyPanel) notMoneyPanel->SetActive(true);
        return;
    }
    successPurchase.Invoke();
    if (gameController)
        gameController->remainingHints(gameController->remainingHints() +
                                       Server::ServerProperties::HintBuyCount);
    // The money component is taken from the member, else from anywhere in the scene, inactive
    // objects included, else added to this object. It is then kept for the next purchase.
    content::MoneyManager* m = money.get();
    if (!m) m = engine::GameObject::FindObjectOfType<content::MoneyManager>(true);
    if (!m) m = gameObject()->AddComponent<content::MoneyManager>();
    money = m;
    m->SetMoney(content::MoneyManager::Money() - Server::ServerProperties::HintPrice);
    // Comes after the count has been raised, so the counters are refreshed from the new number.
    if (gameController) gameController->UpdateHint();
    PanelsController::Instance()->HideAll();
}

void GameMenu::HideNotMoneyPanel() {
    if (notMoneyPanel) notMoneyPanel->SetActive(false);
}

// ---- Pause and scenes ----

// The game controller holds the one pause state (the back key changes it too); a toolbar
// without one pauses the clock and zooming alone.
void GameMenu::setPaused(bool on) {
    if (gameController) {
        gameController->SetPaused(on);
        return;
    }
    engine::Time::timeScale = on ? 0.f : 1.f;
    if (CameraController* cam = cameraController ? cameraController.get() : mainCameraController())
        cam->disableZooming = on;
}

void GameMenu::Pause() {
    setPaused(true);
    GenerateUIController::Instance()->ShowCanvases({"Game", "Pause"});
}

void GameMenu::Continue() {
    setPaused(false);
    GenerateUIController::Instance()->ShowCanvas("Game");
}

void GameMenu::Restart() {
    // Every toolbar starts the new board with its toggles in their first state.
    for (GameMenu* m : engine::GameObject::FindObjectsOfType<GameMenu>(true)) {
        m->borderState = true;
        m->viewState = 0;
    }
    if (gameController) {
        gameController->Restart();
        return;
    }
    // Restart can be pressed while setPaused holds the time scale at 0, so it is set back to 1
    // before the scene loads.
    engine::Time::timeScale = 1;
    engine::SceneManager::LoadScene("TestScene");
}

void GameMenu::Back(const std::string& sceneName) {
    engine::SceneManager::LoadScene(sceneName);
}

void GameMenu::DisablePanning() {
    if (CameraController* cam = mainCameraController()) cam->disablePanning = true;
}

void GameMenu::EnablePanning() {
    if (CameraController* cam = mainCameraController()) cam->disablePanning = false;
}

// ---- Themes ----

void GameMenu::SetBackground(int index) {
    // The index is stored only when the theme was really applied, so a failed choice keeps the
    // earlier preference.
    if (applyTheme(index)) engine::Prefs::SetInt(kThemeKey, index);
}

bool GameMenu::applyTheme(int index) {
    engine::GameObject* bg = engine::GameObject::FindWithTag("Background");
    if (!bg) {
        // Inactive objects are not found by tag; the last one seen still counts.
        bg = background.get();
        if (!bg) return false;
    }
    background = bg;
    // The list is shifted by one: index -1 wraps to slot 0 and index 4 gives slot 5. Anything
    // below -1 is refused on the next line before the slot is used.
    const size_t slot = static_cast<size_t>(index) + 1;
    if (index < -1 || slot >= _backgrounds.size() || !_backgrounds[slot]) return false;
    auto* picture = _backgrounds[slot]->GetComponent<engine::Image>();
    if (!picture) return false;
    // The background may be the remembered inactive object, so it is switched on before it gets
    // the picture.
    bg->SetActive(true);
    if (auto* r = bg->GetComponent<engine::SpriteRenderer>()) {
        r->sprite = picture->sprite;
        // The render queue is set on the material, so a renderer without one gets its own first.
        if (!r->material) r->material = std::make_shared<engine::Material>();
        r->material->renderQueue = 0;
    } else if (auto* img = bg->GetComponent<engine::Image>()) {
        img->sprite = picture->sprite;
    }
    return true;
}

// Clears the picture and hides the bottom but leaves the preferences alone, so a stored theme
// comes back at the next Start.
void GameMenu::HideBackground() {
    engine::GameObject* bg = background.get();
    if (!bg) bg = engine::GameObject::FindWithTag("Background");
    if (bg) {
        if (auto* r = bg->GetComponent<engine::SpriteRenderer>())
            r->sprite.reset();
        else if (auto* img = bg->GetComponent<engine::Image>())
            img->sprite.reset();
    }
    if (bottom) bottom->gameObject()->SetActive(false);
}

// The swatch's own image colour is the choice. It is stored even when there is no bottom to paint,
// and the bottom is switched on again in case HideBackground had hidden it.
void GameMenu::ChangeColorBottom(engine::GameObject* swatch) {
    if (!swatch) return;
    auto* picture = swatch->GetComponent<engine::Image>();
    if (!picture) return;
    colorBottom = picture->color;
    engine::Prefs::SetString(kBottomColorKey, colorText(colorBottom));
    if (bottom) {
        bottom->gameObject()->SetActive(true);
        bottom->color = colorBottom;
    }
}

// Repaints without storing the colour or showing a hidden bottom, which lets restoreLook use it.
void GameMenu::UpdateColorBottom() {
    if (bottom) bottom->color = colorBottom;
}

bool GameMenu::IsPointerOverUIObject() {
    const engine::Vector3 m = engine::Input::mousePosition();
    return !engine::EventSystem::RaycastAll(engine::Vector2(m.x, m.y)).empty();
}

}  // namespace gameplay
