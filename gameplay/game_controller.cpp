/*
 * Runs one puzzle game from set-up to finish screen. OnEnable prepares camera, audio, saved state,
 * puzzle and guide picture in a fixed order; Update then feeds pointer, press and turn into the
 * puzzle and answers the event it returns with sounds, the clock or the win. Once gameFinished is
 * set, Update leads into ShowBackground, which pays the coins, saves and starts the fade that ends
 * on the finish canvas. Pausing is nothing but a global time scale of 0, which also holds the
 * clock, since the clock is game time plus an offset.
 */
#include "gameplay/game_controller.h"

#include <cmath>
#include <string>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/puzzle_move_controller.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/render/material.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "gameplay/camera_controller.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/great_screen_manager.h"
#include "gameplay/runtime_generation.h"
#include "server/server_properties.h"

namespace gameplay {
namespace {

// The background's colour is its material's colour (the board gives every guide picture a
// material of its own); a renderer without one carries the colour itself.
engine::Color colorOf(const engine::SpriteRenderer& r) {
    // Read and write go through the same choice of material or renderer, so a colour set by
    // setColorOf is the one colorOf returns next. FinishAnimation depends on that to see its own
    // progress.
    return r.material ? r.material->color : r.color;
}
void setColorOf(engine::SpriteRenderer& r, engine::Color c) {
    if (r.material)
        r.material->color = c;
    else
        r.color = c;
}

bool primaryHeld() {
    // A touch is still listed in the frame it ends or is cancelled, so its phase has to be checked
    // as well as the count. While a touch exists the mouse button is not consulted.
    if (engine::Input::touchCount() > 0) {
        const engine::TouchPhase ph = engine::Input::GetTouch(0).phase;
        return ph != engine::TouchPhase::Ended && ph != engine::TouchPhase::Canceled;
    }
    return engine::Input::GetMouseButton(0);
}

}  // namespace

// ---- Enabling and start ----

void GameController::OnEnable() {
    // Each enabling takes its own number. If a nested OnEnable runs during the generation in step
    // 6, enableCount_ moves past myEnable and the outer call knows the set-up was already done.
    const int myEnable = ++enableCount_;

    // 1. Camera.
    if (!gameCamera) gameCamera = engine::Camera::main();
    cameraScript = gameCamera ? gameCamera->GetComponent<CameraController>() : nullptr;

    // 2. Audio players, one for effects and one for music.
    if (!soundPlayer && (soundGrab || soundDrop || soundAssemble))
        soundPlayer = gameObject()->AddComponent<engine::AudioSource>();
    if (!musicPlayer && (musicMain || musicWin || musicLose))
        musicPlayer = gameObject()->AddComponent<engine::AudioSource>();

    // 3. Switches: a missing or malformed one abandons the rest of the step.
    if (auto music = engine::Prefs::TryGetBool("Music")) {
        // The three switches are nested: without a readable "Music" value neither "Sounds" nor
        // "Timer" is looked at here. Start reads "Timer" on its own.
        SetMusicActive(*music);
        if (auto sounds = engine::Prefs::TryGetBool("Sounds")) {
            SetSoundActive(*sounds);
            if (!engine::Prefs::HasKey("Timer")) {
                SetTime(true);
            } else if (auto t = engine::Prefs::TryGetBool("Timer")) {
                SetTime(*t);
            }
        }
    }

    // 4. Look-ups by tag.
    if (findByTag) {
        if (engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main")) {
            if (auto* pc = main->GetComponent<board::PuzzleController>()) puzzle = pc;
            if (parkEnabled)
                if (auto* park = main->GetComponent<board::PuzzleMoveController>())
                    parkController = park;
        }
        if (engine::GameObject* bg = engine::GameObject::FindWithTag("Puzzle_Background"))
            if (auto* r = bg->GetComponent<engine::SpriteRenderer>()) background = r;
    }

    // 5. The saved state of this puzzle, or a fresh clock.
    Load();

    // 6. Resuming a game chosen in My puzzles. The key goes first: the generation may hand a
    // puzzle made from a texture in memory back at once, enabling this component again.
    if (engine::Prefs::HasKey("StartGame")) {
        const std::string name = engine::Prefs::GetString("StartGame");
        engine::Prefs::DeleteKey("StartGame");
        // The piece count is set before the generation, and LoadGame follows it, so the saved game
        // is applied after the new pieces are requested.
        SetCountPieces(name);
        if (runtimeGeneration) runtimeGeneration->GeneratePuzzle();
        LoadGame(name);
        GenerateUIController::Instance()->ShowCanvas("Game");
        autoGameStart.Invoke();
        // The generation disabled this component; its next enabling finishes the set-up.
        if (!enabled() || myEnable != enableCount_) return;
    }

    // 7. Music.
    LoadAudioActivity();
    // Does nothing when SetMusicActive(false) has dropped musicMain, because PlayMusic ignores a
    // null clip. That keeps music off even if LoadAudioActivity has just enabled the player.
    PlayMusic(musicMain, true);

    // 8. Screens.
    if (winUI) winUI->SetActive(false);
    if (loseUI) loseUI->SetActive(false);
    if (pauseUI) pauseUI->SetActive(false);
    forEachClockText([](engine::Text& t) { t.gameObject()->SetActive(true); });

    // 9. Hints.
    InitHintCounters();

    // 10. A game starts in play, whatever the last one was left in.
    SetPaused(false);

    // 11.
    if (!puzzle) {
        // Without a puzzle there is nothing to run; the component switches itself off, and a later
        // enabling goes through all the steps again.
        setEnabled(false);
        return;
    }

    // 12. Landscape is allowed while playing.
    (screenManager ? screenManager.get() : GreatScreenManager::Source())
        ->SetHorizontalOrientation(true);

    // 13.
    if (StartPuzzle(puzzle.get())) {
        // FinishAnimation hides the pieces when a game ends, so a puzzle used again has to show
        // them.
        puzzle->SetPiecesActive(true);
        PrepareBackground(background.get());
    }

    // 14, 15. Framing.
    if (alignWithCamera && gameCamera)
        puzzle->AlignWithCameraCenter(gameCamera.get(),
                                      puzzle->anchoring == board::PuzzleAnchor::Center, true, 0);
    if (fitToScreenAnchor != board::ScreenAnchor::None && gameCamera) {
        puzzle->FitToScreen(gameCamera.get(), fitToScreenAnchor);
        // Pan and zoom limits are measured from the initial framing, so the camera controller
        // starts over after the fit, not before it.
        if (cameraScript) cameraScript->ReInit();
    }
}

void GameController::Start() {
    // Settles the timer display whether or not OnEnable got as far as its "Timer" switch. A
    // missing key means the timer is shown.
    if (!engine::Prefs::HasKey("Timer"))
        SetTime(true);
    else
        SetTime(engine::Prefs::GetBool("Timer", true));
}

bool GameController::StartPuzzle(board::PuzzleController* p) {
    // A null argument falls back to a puzzle on this same object; if there is none, the current
    // puzzle and gameFinished stay untouched and the caller gets false.
    if (!p) p = GetComponent<board::PuzzleController>();
    if (!p) {
        engine::Log::Warning(
            "<b>Tessellar::GameController:</b> <i>PuzzleController</i> should be assigned to "
            "<i>puzzle</i> property - please check " +
            gameObject()->name());
        return false;
    }
    if (puzzle && puzzle->pieces.empty()) puzzle->Prepare();
    // The former puzzle is hidden before puzzle is overwritten, as no reference to it is kept here
    // afterwards.
    if (puzzle && puzzle.get() != p) puzzle->gameObject()->SetActive(false);
    puzzle = p;
    p->gameObject()->SetActive(true);
    if (p->pieces.empty()) p->Prepare();

    // The pieces are left as they are only if ExistLevel() is 2 or more and the puzzle saves
    // positions. In every other case they are laid out anew, which would undo a restored
    // arrangement.
    if (ExistLevel() < 2 || !p->enablePositionSaving) {
        if (invertRules)
            p->NonrandomPuzzle();
        else
            p->DecomposePuzzle(false, nullptr);
    }
    p->invertedRules = invertRules;
    gameFinished = false;
    return true;
}

void GameController::SwitchPuzzle(board::PuzzleController* p, engine::SpriteRenderer* bg) {
    // Passing the puzzle or picture already in use changes nothing; StartPuzzle could otherwise
    // scatter a game in progress.
    if (p && p != puzzle.get()) StartPuzzle(p);
    if (bg && bg != background.get()) PrepareBackground(bg);
}

// ---- Per frame ----

void GameController::Update() {
    if (engine::Input::GetKeyUp(engine::KeyCode::Escape)) Pause();

    if (!puzzle)
        if (engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main"))
            puzzle = main->GetComponent<board::PuzzleController>();

    // The guide picture is made by the outline grid when it starts, a frame after the puzzle;
    // take it up as soon as it exists so the finish can fade it in.
    if (puzzle && !background && !gameFinished) {
        engine::Transform* root = puzzle->transform();
        if (root->childCount() > 0 &&
            root->GetChild(0)->gameObject()->CompareTag("Puzzle_Background"))
            PrepareBackground(nullptr);
    }

    // Play needs a puzzle, running time and an unfinished game. While paused, neither this branch
    // nor the finish branch below runs unless the game is already finished.
    if (puzzle && engine::Time::timeScale > 0 && !gameFinished) {
        const engine::Vector3 pointer = GetPointerPosition(gameCamera.get());
        // A press over the UI counts only while a piece is held: a drag may pass over the toolbar,
        // but cannot begin there.
        const bool dragInput = primaryHeld() && (puzzle->GetCurrentPiece() != nullptr ||
                                                 !engine::EventSystem::IsPointerOverUI());
        const bool holding = puzzle->GetCurrentPiece() != nullptr;
        // A turn request also picks a piece up, so one made over the toolbar must not reach
        // a piece lying under the button.
        float rotation = GetRotationDirection();
        if (rotation != 0 && !holding && engine::EventSystem::IsPointerOverUI()) rotation = 0;
        const auto [event, id] = puzzle->ProcessPuzzle(pointer, dragInput, rotation);
        switch (event) {
            case board::PuzzleState::DragPiece:
                PlaySound(soundGrab);
                break;
            case board::PuzzleState::ReturnPiece:
                PlaySound(soundAssemble);
                break;
            case board::PuzzleState::DropPiece:
                if (parkEnabled && parkController) parkController->UpdatePark(id);
                PlaySound(soundDrop);
                break;
            case board::PuzzleState::PuzzleAssembled:
                // The clock stops at the last piece, not when the player leaves the finish
                // screen. The pieces stay until the guide picture under them has faded in
                // (FinishAnimation), so the finished picture never leaves the screen.
                stoppedClock_ = ClockValue();
                // Has to come before gameFinished is set, because ProcessTimer returns at once on
                // a finished game. This call writes the stopped time to the labels; the one after
                // the switch then does nothing.
                ProcessTimer();
                if (winUI) winUI->SetActive(true);
                PlayMusic(musicWin, false);
                gameFinished = true;
                break;
            case board::PuzzleState::PuzzleGrouped:
                PlaySound(soundAssemble);
                break;
            case board::PuzzleState::RotatePiece:
            case board::PuzzleState::None:
                break;
        }
        ProcessTimer();
    } else if (gameFinished && (!loseUI || !loseUI->activeSelf()) && !invertRules) {
        // Reached on every frame after the win; isFinishStarted lets only the first call through.
        ShowBackground();
    }

    // The finish screen frames the finished picture itself.
    if (cameraScript && puzzle)
        cameraScript->setEnabled(!isFinishStarted && puzzle->GetCurrentPiece() == nullptr);
}

engine::Vector3 GameController::GetPointerPosition(engine::Camera* camera) {
    engine::Vector3 screen;
    // The first touch takes precedence over the mouse. Without any camera the result stays in
    // screen pixels instead of world units.
    if (engine::Input::touchCount() > 0) {
        const engine::Vector2 p = engine::Input::GetTouch(0).position;
        screen = engine::Vector3(p.x, p.y, 0);
    } else {
        screen = engine::Input::mousePosition();
    }
    if (!camera) camera = engine::Camera::main();
    oldPointerPosition = camera ? camera->ScreenToWorldPoint(screen) : screen;
    return oldPointerPosition;
}

float GameController::GetRotationDirection() {
    if (!puzzle) return 0;
    if (engine::Input::touchCount() == 0) return mouseRotation();
    // A touch cancels a pending mouse click and any partial wheel turn, so neither can turn a
    // piece once the finger is gone.
    mouseClickPossible_ = false;
    wheelTurn_ = 0;
    const engine::Touch t = engine::Input::GetTouch(0);
    if (t.phase != engine::TouchPhase::Ended) return 0;
    // A touch that ends without counting as a swipe is a tap and turns by 90 degrees; a swipe
    // gives 0.
    return puzzle->checkSwipe(t) == board::Direction::None ? 90.f : 0.f;
}

// A mouse has no taps, so it turns pieces in three ways of its own:
//
//   input                                        turn
//   left button released where it went down     +90 (as a tap on touch)
//   right button went down                       -90 (the other way round)
//   wheel while a piece is held, per notch       +90 up, -90 down
//
// "Where it went down" uses the board's swipe thresholds, so a click and a tap forgive the same
// wobble; a press that wandered further and came back is a drag, not a click, and so is a press
// during which the wheel or the right button turned the piece (letting go adds no turn).
float GameController::mouseRotation() {
    using engine::Input;
    const engine::Vector2 at(Input::mousePosition().x, Input::mousePosition().y);
    const bool still = std::fabs(at.x - mousePressAt_.x) <= puzzle->SWIPE_THRESHOLD_HOR &&
                       std::fabs(at.y - mousePressAt_.y) <= puzzle->SWIPE_THRESHOLD_VERT;
    if (Input::GetMouseButtonDown(0)) {
        mousePressAt_ = at;
        mouseClickPossible_ = true;
    } else if (mouseClickPossible_ && !still) {
        // Checked before the release below, so letting go far from the press point is already
        // ruled out. Once cleared, the flag stays so until the next press, even if the pointer
        // returns.
        mouseClickPossible_ = false;
    }
    float turn = 0;
    if (Input::GetMouseButtonUp(0) && mouseClickPossible_) {
        mouseClickPossible_ = false;
        turn = 90;
    }
    if (Input::GetMouseButtonDown(1)) {
        turn = -90;
        mouseClickPossible_ = false;
    }

    if (puzzle->GetCurrentPiece() == nullptr) {
        wheelTurn_ = 0;  // the wheel zooms the board or scrolls the tray
    } else {
        // Fractions of a notch add up across frames. Three frames of 0.4 reach 1.2: one turn of
        // +90 is made and 0.2 stays for the next. At most one turn is made per frame, and if a
        // button has already turned the piece the wheel's share waits.
        wheelTurn_ += Input::mouseScrollDelta().y;
        if (turn == 0 && std::fabs(wheelTurn_) >= 1) {
            const float way = wheelTurn_ > 0 ? 1.f : -1.f;
            wheelTurn_ -= way;
            turn = 90 * way;
            mouseClickPossible_ = false;
        }
    }
    return turn;
}

// ---- Clock ----

std::string GameController::FormatClock(double t) {
    // Whole minutes and whole seconds, both cut, not rounded: 125.7 gives 2 minutes and 5 seconds,
    // "2:05". There is no hours field, so 3725 reads "62:05". The sign is dropped.
    t = std::fabs(t);
    const long long minutes = static_cast<long long>(t / 60);
    long long seconds = static_cast<long long>(std::fmod(t, 60.0));
    if (seconds == 60) seconds = 0;
    std::string s = std::to_string(seconds);
    if (s.size() < 2) s = "0" + s;
    return std::to_string(minutes) + ":" + s;
}

double GameController::ClockValue() const {
    // A stopped value wins over running time until setClock or Restart clears it.
    if (stoppedClock_) return *stoppedClock_;
    return engine::Time::time + timerTime;
}

void GameController::ProcessTimer() {
    if (gameFinished) return;
    // One reading serves both the label and the wake-up. At 12.4 with time scale 1 the next frame
    // is asked for in 12 + 1 - 12.4 = 0.6 seconds, when the label turns to 13.
    const double clock = ClockValue();
    const std::string text = FormatClock(clock);
    forEachClockText([&](engine::Text& t) { t.text = text; });
    // The label turns on whole seconds; a loop that sleeps through a still board wakes for it.
    if (engine::Time::timeScale > 0)
        engine::Application::RequestFrameIn((std::floor(clock) + 1 - clock) /
                                            engine::Time::timeScale);
}

void GameController::setClock(double seconds) {
    stoppedClock_.reset();
    // Stores an offset, not a time: setting 30 when the game time is 100 keeps -70, and at game
    // time 105 ClockValue gives 35.
    timerTime = static_cast<float>(seconds - engine::Time::time);
}

void GameController::SetTime(bool on) {
    engine::Log::Info(std::string("Timer ") + (on ? "True" : "False"));
    // Shows or hides the labels for the different layouts; the clock itself counts on while
    // hidden.
    for (auto* go : {timerGameObject.get(), timerGameObjectHorizontal.get(),
                     timerGameObjectHorizontalTablet.get()})
        if (go) go->SetActive(on);
}

void GameController::forEachClockText(const std::function<void(engine::Text&)>& fn) const {
    for (auto* t : {timerCounterUI.get(), timerCounterUIHorizontal.get(),
                    timerCounterUIHorizontalTablet.get()})
        if (t) fn(*t);
}

// ---- Pause and restart ----

void GameController::Pause() {
    // A finished game cannot be paused, but one that is somehow still paused can be resumed.
    if (gameFinished && !paused()) return;
    SetPaused(!paused());
}

bool GameController::paused() const {
    // The time scale is the only record of a pause, so any code that writes it also changes this
    // answer.
    return engine::Time::timeScale == 0;
}

CameraController* GameController::cameraControllerInUse() const {
    // SetPaused may be called before OnEnable has stored the controller, hence the search through
    // the camera in use.
    if (cameraScript) return cameraScript.get();
    engine::Camera* cam = gameCamera ? gameCamera.get() : engine::Camera::main();
    return cam ? cam->GetComponent<CameraController>() : nullptr;
}

void GameController::SetPaused(bool on) {
    // Read before the time scale is written, since paused() would otherwise report the new state
    // and the music would never follow.
    const bool was = paused();
    engine::Time::timeScale = on ? 0.f : 1.f;
    if (on != was) {
        if (on)
            PauseMusic();
        else
            PlayMusic();
    }
    // Done even when the state did not change: SetPaused(false) in OnEnable thereby clears a zoom
    // lock or pause screen left from before. Listeners of pauseChanged must accept repeated
    // values.
    if (CameraController* cam = cameraControllerInUse()) cam->disableZooming = on;
    if (pauseUI) pauseUI->SetActive(on);
    pauseChanged.Invoke(on);
}

void GameController::ResetPuzzle() {
    if (!puzzle) return;
    // Time stands still while progress, clock, hints and pieces are reset, and runs at scale 1
    // afterwards whatever it was before.
    engine::Time::timeScale = 0;
    puzzle->ResetProgress(puzzle->gameObject()->name());
    // Puts the clock back to the configured start and also drops the value frozen by a win.
    setClock(timer);
    const int hints = remainingHints();
    forEachHintCounter([&](engine::Text& t) {
        t.gameObject()->SetActive(hints > 0);
        t.text = std::to_string(hints);
    });
    puzzle->DecomposePuzzle(false, nullptr);
    engine::Time::timeScale = 1;
}

void GameController::RestartPuzzle() {
    if (puzzle) saveController.RemoveSave(puzzle->gameObject()->name());
    if (background && !invertRules) {
        // Undoes the finish: FinishAnimation hid the pieces and left the guide picture opaque, so
        // the pieces return and the picture goes back to its guide transparency.
        if (puzzle) puzzle->SetPiecesActive(true);
        if (backgroundTransparency < 1) {
            engine::Color c = colorOf(*background);
            c.a = backgroundTransparency;
            setColorOf(*background, c);
        }
    }
    if (winUI) winUI->SetActive(false);
    PlayMusic(musicMain, true);
    gameFinished = false;
    ResetPuzzle();
}

void GameController::Restart() {
    // Unpauses through SetPaused so that music, zoom lock and pause screen are reset along with
    // the time scale, on the reload path too.
    SetPaused(false);
    if (puzzle) saveController.RemoveSave(puzzle->gameObject()->name());
    if (!runtimeGeneration || !runtimeGeneration->puzzleGenerator) {
        if (engine::Scene* s = engine::SceneManager::GetActiveScene())
            engine::SceneManager::LoadScene(s->buildIndex());
        return;
    }
    // What a reload of the scene would clear, without sending the player back to the set-up:
    // the generator keeps the grid, shape and rotation of the game just played.
    StopCoroutine(finishAnimation);
    // The animation is stopped before the new puzzle is made; left running, it would go on fading
    // and then put the finish canvas over the new game.
    finishAnimation = {};
    isFinishStarted = false;
    gameFinished = false;
    stoppedClock_.reset();
    if (winUI) winUI->SetActive(false);
    GenerateUIController::Instance()->ShowCanvas("Game");
    runtimeGeneration->GeneratePuzzle();
}

void GameController::LoadLevel(int index) {
    // The time scale is global and outlives the scene, so a level left while paused would start
    // frozen.
    engine::Time::timeScale = 1;
    engine::SceneManager::LoadScene(index);
}

// ---- Finish ----

void GameController::ShowBackground() {
    // Guards the payment: Update calls this on every finished frame, and without the flag the
    // coins would be paid each time.
    if (isFinishStarted) return;
    isFinishStarted = true;
    AddMoney();
    Save();
    finishAnimation = StartCoroutine(FinishAnimation());
}

void GameController::AddMoney() {
    if (!generator) return;
    // Uses the same piece count and price table as FinishGameManager::SetCoinsText, so the amount
    // paid is the amount shown. Rows with no piece count, or counts with no price, pay nothing.
    const int pieces = PiecesForRows(generator->rows);
    if (pieces == 0) return;
    const auto it = Server::ServerProperties::WinPrice.find(pieces);
    if (it == Server::ServerProperties::WinPrice.end()) return;
    content::MoneyManager* m = money.get();
    if (!m) m = engine::GameObject::FindObjectOfType<content::MoneyManager>();
    if (m) {
        m->IncrementMoney(it->second);
    } else {
        engine::Log::Warning("Tessellar::GameController: no coin manager in the scene; the " +
                             std::to_string(it->second) + " coins won are not paid");
    }
}

engine::Routine GameController::FinishAnimation() {
    const double endTime = engine::Time::time + 1.0;
    // Without a guide picture the loop is skipped and the finish screen comes at once. The small
    // tolerance ends the fade when alpha is 1 within float accuracy.
    while (background && 1.f - colorOf(*background).a > 1e-5f) {
        const float from = colorOf(*background).a;
        // Equals the game seconds since the fade began, held to 0..1. As the starting alpha is
        // read again each frame, the steps build on each other: from 0.2 at f = 0.5 the alpha
        // becomes 0.6, and the next step starts at 0.6. At f = 1 the result is 1 from any start,
        // so the fade takes about a second at most.
        float f = static_cast<float>(engine::Time::time - endTime + 1.0);
        f = f < 0 ? 0 : (f > 1 ? 1 : f);
        const float alpha = from + (1.f - from) * f;
        setColorOf(*background,
                   engine::Color(backgroundColor.r, backgroundColor.g, backgroundColor.b, alpha));
        co_await engine::NextFrame();
    }
    // The opaque guide picture is the finished picture without the pieces' seams and lifts.
    if (background && puzzle && !invertRules) puzzle->SetPiecesActive(false);
    FinishGame.Invoke();
    FinishGameVoid();
}

void GameController::FinishGameVoid() {
    // Also takes back the landscape permission that OnEnable gave for the time of play.
    GenerateUIController::Instance()->ShowCanvas("Finish");
    engine::Log::Info("Game finish!");
    // The puzzle stays: the finish screen sits beside the finished picture.
    (screenManager ? screenManager.get() : GreatScreenManager::Source())
        ->SetHorizontalOrientation(false);
}

// ---- Background ----

void GameController::PrepareBackground(engine::SpriteRenderer* bg) {
    // With no picture given, only the puzzle's first child is considered, and only if it carries
    // the background tag.
    if (!bg && puzzle) {
        engine::Transform* root = puzzle->transform();
        if (root->childCount() > 0) {
            engine::GameObject* first = root->GetChild(0)->gameObject();
            if (first->CompareTag("Puzzle_Background"))
                bg = first->GetComponent<engine::SpriteRenderer>();
        }
    }
    if (!bg) {
        // An empty reference makes Update keep looking for the picture on later frames.
        background.reset();
        return;
    }
    // Hiding comes before showing because both may be the same object, as in OnEnable; in the
    // other order the picture would end up hidden.
    if (background) background->gameObject()->SetActive(false);
    background = bg;
    bg->gameObject()->SetActive(true);
    // FinishAnimation takes its red, green and blue from this copy, so it must be taken from the
    // picture now in use.
    backgroundColor = colorOf(*bg);
    if (backgroundTransparency < 1) {
        backgroundColor.a = backgroundTransparency;
        setColorOf(*bg, backgroundColor);
    }
}

void GameController::AdjustBackground() {
    if (!background || !puzzle) return;
    engine::Transform* bt = background->transform();
    engine::Transform* pt = puzzle->transform();
    bt->SetParent(pt, true);
    // PrepareBackground and Update look for the guide picture at child 0, so it has to be the
    // first one.
    bt->SetAsFirstSibling();
    bt->setLocalPosition(engine::Vector3(0, 0, 0.2f));
    if (!background->sprite) return;
    // Bounds are boxes along the world axes and grow when their object is turned, so sizes are
    // measured with the local rotations cleared. The puzzle's own rotation is put back at the end,
    // and the picture, being its child, turns with it.
    const engine::Quaternion saved = pt->rotation();
    pt->setLocalRotation(engine::Quaternion::identity());
    bt->setLocalRotation(engine::Quaternion::identity());
    // Scale 1 first, so the ratio below starts from the plain size and repeated calls do not
    // multiply up. A picture 4 wide on a puzzle 10 wide gets 2.5; a side of size zero keeps its
    // scale.
    bt->setLocalScale(engine::Vector3::one());
    const engine::Vector3 rs = background->bounds().size();
    const engine::Vector3 ps = puzzle->puzzleBounds.size();
    const engine::Vector3 sc = bt->localScale();
    bt->setLocalScale(
        engine::Vector3(rs.x != 0 ? ps.x / rs.x : sc.x, rs.y != 0 ? ps.y / rs.y : sc.y, sc.z));
    // Measured again after scaling. If the left or top edge is more than one unit off, the picture
    // moves left and up by half its size: a 10 by 8 picture by (-5, 4).
    const engine::Bounds b = background->bounds();
    if (std::fabs(b.min().x - puzzle->puzzleBounds.min().x) > 1 ||
        std::fabs(b.max().y - puzzle->puzzleBounds.max().y) > 1)
        bt->setPosition(bt->position() + engine::Vector3(-b.extents.x, b.extents.y, 0));
    pt->setRotation(saved);
}

void GameController::AlignCameraWithBackground(float s) {
    if (!cameraScript || !gameCamera || !background) return;
    cameraScript->setEnabled(false);
    const float a = gameCamera->aspect();
    const float w = background->bounds().size().x;
    // The orthographic size is half the view's height, so for an aspect above 1 a width of 16 at
    // aspect 2 needs 16 / (2 * 2) = 4, to which s is added.
    gameCamera->orthographicSize = a > 1 ? w / (2 * a) + s : w - a + s;
    cameraScript->ReturnCamera(false);
    // The new size becomes the base for the zoom limits, which are relative to initialZoom.
    cameraScript->initialZoom = gameCamera->orthographicSize;
    cameraScript->setEnabled(true);
}

// ---- Audio ----

void GameController::PlaySound(const engine::AudioClipPtr& clip) {
    // A disabled player is how SetSoundActive silences every effect played here.
    if (soundPlayer && soundPlayer->enabled() && clip) soundPlayer->PlayOneShot(clip);
}

void GameController::PlayMusic(const engine::AudioClipPtr& clip, bool loop) {
    if (!musicPlayer || !musicPlayer->enabled() || !clip) return;
    musicPlayer->loop = loop;
    musicPlayer->clip = clip;
    musicPlayer->Play();
}

void GameController::PlayMusic(const engine::AudioClipPtr& clip) {
    // Leaves the loop setting as the previous call made it.
    if (!musicPlayer || !musicPlayer->enabled() || !clip) return;
    musicPlayer->clip = clip;
    musicPlayer->Play();
}

void GameController::PlayMusic() {
    // Continues from where PauseMusic stopped, without choosing a clip.
    if (musicPlayer) musicPlayer->UnPause();
}

void GameController::PauseMusic() {
    if (musicPlayer) musicPlayer->Pause();
}

void GameController::SetMusicActive(bool on) {
    if (musicPlayer && on) {
        // Enabled first, since PlayMusic ignores a disabled player. The toggle is set without
        // notification so that its own handler is not triggered in turn.
        musicPlayer->setEnabled(true);
        if (musicToggleUI) musicToggleUI->SetIsOnWithoutNotify(true);
        engine::Prefs::SetInt("MusicPlayer", 1);
        PlayMusic(musicMain, true);
    } else {
        // Dropping the clip also silences later requests for musicMain, such as those in OnEnable
        // and RestartPuzzle, until LoadFile supplies another.
        musicMain.reset();
        if (musicPlayer) musicPlayer->setEnabled(on);
    }
}

void GameController::SetSoundActive(bool on) {
    if (soundPlayer) soundPlayer->setEnabled(on);
    if (soundPlayer && on) {
        if (soundToggleUI) soundToggleUI->SetIsOnWithoutNotify(true);
        engine::Prefs::SetInt("SoundPlayer", 1);
    } else {
        soundAssemble.reset();
    }
}

void GameController::LoadAudioActivity() {
    // A missing key or player leaves that player and its toggle as they are.
    if (engine::Prefs::HasKey("MusicPlayer") && musicPlayer) {
        const bool on = engine::Prefs::GetInt("MusicPlayer") > 0;
        musicPlayer->setEnabled(on);
        if (musicToggleUI) musicToggleUI->SetIsOnWithoutNotify(on);
    }
    if (engine::Prefs::HasKey("SoundPlayer") && soundPlayer) {
        const bool on = engine::Prefs::GetInt("SoundPlayer") > 0;
        soundPlayer->setEnabled(on);
        if (soundToggleUI) soundToggleUI->SetIsOnWithoutNotify(on);
    }
}

void GameController::SetMusic(const std::string& path) {
    // A path that does not exist switches the music off and does not keep the former clip.
    if (engine::Files::Exists(path))
        StartCoroutine(LoadFile(path));
    else
        SetMusicActive(false);
}

engine::Routine GameController::LoadFile(std::string path) {
    // The path is taken by value because the routine goes on after SetMusic has returned and the
    // caller's string may be gone.
    auto request = engine::WebRequest::GetAudioClip("file://" + path);
    request->Send();
    co_await request;
    engine::AudioClipPtr clip = request->audioClip();
    if (!clip) {
        engine::Log::Warning("Tessellar::GameController: the music file " + path +
                             " could not be loaded");
        SetMusicActive(false);
        co_return;
    }
    // Accepts both kinds of slash: "/music/song.ogg" names the clip "song.ogg", and a path without
    // a slash is used whole.
    const size_t slash = path.find_last_of("/\\");
    clip->setName(slash == std::string::npos ? path : path.substr(slash + 1));
    // Kept as the main music too, so that a restart plays the loaded file again.
    musicMain = clip;
    PlayMusic(clip, true);
}

void GameController::SetSound(const std::string& name) {
    engine::AudioClipPtr clip = engine::AudioClip::Load("Audio/Sounds/" + name);
    if (!clip) {
        SetSoundActive(false);
        return;
    }
    // Replaces only the sound for returned and grouped pieces; grabbing and dropping keep theirs.
    soundAssemble = clip;
}

// ---- Quit ----

void GameController::OnApplicationQuit() {
    // The preferences are written out last, so anything Save puts into them is included.
    Save();
    engine::Prefs::Save();
}

}  // namespace gameplay
