#pragma once
// The component of the game scene that runs one puzzle game: it feeds the pointer to the board
// controller once per frame, answers the board's event of the frame (sound, tray update, end of
// the game), runs the play clock, pauses and restarts, pays the reward and plays the finish
// sequence. The saved-game members (Save, Load, LoadGame, SetCountPieces, ExistLevel,
// RemoveSave) and the hint members live here too and work on the save file and the "Hints"
// preference directly.
//
// Per-frame step (while a puzzle exists, the time scale is above 0 and the game is not over):
//
//   board event        answer
//   DragPiece      1   soundGrab
//   ReturnPiece    2   soundAssemble
//   DropPiece      3   tray.UpdatePark(id) when parkEnabled; soundDrop
//   RotatePiece    4   -
//   PuzzleAssembled 5  hide pieces (background shown, normal rules), winUI, musicWin, finished
//   PuzzleGrouped  6   soundAssemble
//
// After the game is finished the next frame starts the finish sequence once per scene:
// AddMoney, Save, the guide picture fades in (FinishAnimation), FinishGame is raised, then the
// canvas "Finish" is shown (FinishGameVoid).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "board/board_types.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "gameplay/save_controller.h"

namespace board {
class PuzzleController;
class PuzzleGenerator_Runtime;
class PuzzleMoveController;
}  // namespace board
namespace content {
class MoneyManager;
}
namespace engine {
class Text;
class Toggle;
class Button;
}  // namespace engine

namespace gameplay {

class CameraController;
class RuntimeGeneration;
class GreatScreenManager;

class GameController : public engine::Component {
  public:
    // ---- Settings ----
    engine::Ref<content::MoneyManager> money;
    engine::Ref<board::PuzzleGenerator_Runtime> generator;
    engine::Ref<RuntimeGeneration> runtimeGeneration;
    engine::Ref<GreatScreenManager> screenManager;
    engine::Ref<engine::Camera> gameCamera;
    engine::Ref<board::PuzzleController> puzzle;
    engine::Ref<board::PuzzleMoveController> parkController;
    bool findByTag = false;
    bool parkEnabled = false;
    board::ScreenAnchor fitToScreenAnchor = board::ScreenAnchor::None;
    bool alignWithCamera = false;
    engine::Ref<engine::SpriteRenderer> background;
    float backgroundTransparency = 0.1f;
    engine::Ref<engine::GameObject> pauseUI, winUI, loseUI;
    engine::Ref<engine::GameObject> timerGameObject, timerGameObjectHorizontal,
        timerGameObjectHorizontalTablet;
    engine::Ref<engine::Text> timerCounterUI, timerCounterUIHorizontal,
        timerCounterUIHorizontalTablet;
    engine::Ref<engine::Text> hintCounterUI, hintCounterUIHorizontal, hintCounterUIHorizontalTablet;
    engine::Ref<engine::Toggle> musicToggleUI, soundToggleUI;
    engine::Ref<engine::AudioSource> musicPlayer;
    engine::AudioClipPtr musicMain, musicWin, musicLose;
    engine::Ref<engine::AudioSource> soundPlayer;
    engine::AudioClipPtr soundGrab, soundDrop, soundAssemble;
    float timer = 0;
    int hintLimit = -1;
    bool invertRules = false;
    engine::Event<> autoGameStart;
    engine::Event<> FinishGame;
    // Raised with the new state whenever play pauses or resumes, whichever control did it (the
    // scene turns the pause buttons' faces with it).
    engine::Event<bool> pauseChanged;

    // ---- State ----
    engine::Ref<CameraController> cameraScript;
    float timerTime = 20;
    bool gameFinished = false;
    bool isFinishStarted = false;
    engine::Color backgroundColor = engine::Color::white();
    static inline engine::Vector3 oldPointerPosition{};
    engine::Coroutine finishAnimation;
    SaveController saveController;

    // ---- Lifecycle ----
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;

    // ---- Game ----
    bool StartPuzzle(board::PuzzleController* p);
    void SwitchPuzzle(board::PuzzleController* p, engine::SpriteRenderer* bg);
    static engine::Vector3 GetPointerPosition(engine::Camera* camera);
    float GetRotationDirection();
    void ProcessTimer();
    // The clock text for t seconds: minutes ":" seconds with two digits (0:00, 1:00, 61:01).
    static std::string FormatClock(double seconds);
    // The value the clock shows (seconds played); from the moment the puzzle is assembled, the
    // time it took.
    double ClockValue() const;
    void SetTime(bool on);
    // Toggles the pause (the back key). A finished game has nothing to pause.
    void Pause();
    // Pause and play are one state: the time scale, the music, zooming, the pause screen and the
    // pause buttons' faces change together, whether the toolbar or the back key asked.
    void SetPaused(bool paused);
    bool paused() const;
    void ResetPuzzle();
    void RestartPuzzle();
    // A fresh game of the same picture, piece count, shape and rotation: the save is removed and
    // the set-up cuts the picture again in this scene (the scene is reloaded only when there is
    // no set-up to ask).
    void Restart();
    void LoadLevel(int index);
    void ShowBackground();
    void AddMoney();
    engine::Routine FinishAnimation();
    void FinishGameVoid();
    void PrepareBackground(engine::SpriteRenderer* bg);
    void AdjustBackground();
    void AlignCameraWithBackground(float sizeTuner);

    // ---- Audio ----
    void LoadAudioActivity();
    void SetMusicActive(bool on);
    void SetSoundActive(bool on);
    void SetMusic(const std::string& path);
    engine::Routine LoadFile(std::string path);
    void SetSound(const std::string& name);
    void PlayMusic(const engine::AudioClipPtr& clip, bool loop);
    void PlayMusic(const engine::AudioClipPtr& clip);
    void PlayMusic();
    void PauseMusic();
    void PlaySound(const engine::AudioClipPtr& clip);

    // ---- Saved games (the save file "/driver.dll") ----
    void Save();
    void Load();
    void LoadGame(const std::string& name);
    void SetCountPieces(const std::string& name);
    int16_t ExistLevel();
    void RemoveSave(const std::string& name);
    // The entry Save() writes for the current puzzle (exposed for tests and the editor).
    engine::Json BuildSaveEntry();

    // ---- Hints ("Hints" preference) ----
    int remainingHints();
    void remainingHints(int value);
    void ShowHint();
    void UpdateHint();
    void UpdateHintPrikol();
    // The hint counters' set-up of enabling: drops run-time listeners, shows the badges and
    // counters, "+" (and the "HintsPanel" listener) when none are left.
    void InitHintCounters();
    // The button under a counter (counter -> badge -> button), or null.
    static engine::Button* HintButtonOf(engine::Text* counter);

  private:
    void setClock(double seconds);
    void forEachClockText(const std::function<void(engine::Text&)>& fn) const;
    void forEachHintCounter(const std::function<void(engine::Text&)>& fn) const;
    void removeHintListeners();
    void showPlusOnCounters();
    void writeHintCount(int count);
    void loadEntry(const engine::Json& entry);
    void loadNotFound(const std::string& name, bool fillPark);
    CameraController* cameraControllerInUse() const;
    // The set-up and the generator that made the puzzle (the set-up's, else `generator`).
    RuntimeGeneration* setupInUse();
    board::PuzzleGenerator_Runtime* generatorInUse();
    int enableCount_ = 0;  // tells a nested enabling (a puzzle handed back at once) apart
    // A mouse press that may end as a click (released where it went down).
    engine::Vector2 mousePressAt_;
    bool mouseClickPossible_ = false;
    float wheelTurn_ = 0;  // wheel notches not yet turned into a quarter turn
    float mouseRotation();
    // The clock's value when the puzzle was assembled; the clock shows and saves it from then on.
    std::optional<double> stoppedClock_;
};

}  // namespace gameplay
