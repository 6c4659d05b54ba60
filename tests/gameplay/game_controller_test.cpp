#include "gameplay/game_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "gameplay_fixture.h"
#include "server/local_server.h"

namespace gameplay::testing {
namespace {

using engine::Vector2;
using engine::Vector3;

TEST(GameClock, ShowsMinutesAndTwoDigitSeconds) {
    struct Case {
        double t;
        const char* text;
    } cases[] = {{0, "0:00"},     {5, "0:05"},     {59.99, "0:59"}, {60, "1:00"},
                 {3661, "61:01"}, {-61.5, "1:01"}, {7505, "125:05"}};
    for (const Case& c : cases) EXPECT_EQ(GameController::FormatClock(c.t), c.text) << c.t;
}

class GameControllerTest : public GameplayTest {
  protected:
    engine::Text* AddClockText() {
        auto* go = engine::GameObject::Create("TimeText");
        auto* t = go->AddComponent<engine::Text>();
        gc->timerCounterUI = t;
        return t;
    }
    Vector2 ScreenOf(Vector3 world) const {
        const Vector3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
};

TEST_F(GameControllerTest, ClockStartsAtTimerAndCountsScaledTime) {
    engine::Text* clock = AddClockText();
    gc->timer = 0;
    ASSERT_NE(StartGame(3, 2), nullptr);
    EXPECT_EQ(clock->text, "0:00");
    Frames(60);
    EXPECT_EQ(clock->text, "0:01");
    // Sixty seconds on the clock, then an hour more.
    gc->timerTime = static_cast<float>(60 - engine::Time::time);
    Frame();
    EXPECT_EQ(clock->text, "1:00");
    gc->timerTime = static_cast<float>(3661 - engine::Time::time);
    Frame();
    EXPECT_EQ(clock->text, "61:01");
}

TEST_F(GameControllerTest, PauseStopsInputAndClockAndContinueResumesFromTheSameValue) {
    engine::Text* clock = AddClockText();
    board::PuzzleController* pc = StartGame(3, 2);
    ASSERT_NE(pc, nullptr);
    Frames(70);
    const std::string before = clock->text;
    const double shown = gc->ClockValue();

    gc->Pause();
    EXPECT_EQ(engine::Time::timeScale, 0.f);
    // A press on a loose piece while paused.
    const int id = pc->movedPieces.back();
    const Vector2 at = ScreenOf(pc->pieces[static_cast<size_t>(id)]->renderer->bounds().center);
    engine::Input::QueueMouseMove(at);
    engine::Input::QueueMouseButton(0, true);
    Frames(120);
    EXPECT_EQ(pc->GetCurrentPiece(), nullptr);
    EXPECT_EQ(clock->text, before);
    engine::Input::QueueMouseButton(0, false);
    Frame();

    gc->Pause();
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_NEAR(gc->ClockValue(), shown, 1e-6);
    // The same press now picks the piece up.
    engine::Input::QueueMouseButton(0, true);
    Frame();
    EXPECT_NE(pc->GetCurrentPiece(), nullptr);
}

TEST_F(GameControllerTest, TapAsksForNinetyDegreesSwipeHeldTouchAndMouseForNone) {
    ASSERT_NE(StartGame(3, 2), nullptr);
    board::PuzzleController* pc = gc->puzzle.get();
    struct Case {
        const char* what;
        Vector2 end;
        engine::TouchPhase lastPhase;
        float expected;
    } cases[] = {
        {"tap", {500, 1000}, engine::TouchPhase::Ended, 90},
        {"small wobble", {505, 1004}, engine::TouchPhase::Ended, 90},
        {"horizontal swipe", {700, 1000}, engine::TouchPhase::Ended, 0},
        {"vertical swipe", {500, 1200}, engine::TouchPhase::Ended, 0},
        {"held touch", {500, 1000}, engine::TouchPhase::Stationary, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Input::Reset();
        engine::Input::QueueTouch(1, {500, 1000}, engine::TouchPhase::Began);
        engine::Input::BeginFrame();
        pc->checkSwipe(engine::Input::GetTouch(0));  // the board's picking sees the start
        EXPECT_EQ(gc->GetRotationDirection(), 0.f);
        engine::Input::QueueTouch(1, c.end, c.lastPhase);
        engine::Input::BeginFrame();
        EXPECT_EQ(gc->GetRotationDirection(), c.expected);
    }
}

// A mouse has no taps: pieces came out of the tray turned and a mouse player could never place
// them. Each case is a script of mouse frames over one loose piece; the turn is what the piece
// shows after it, counter-clockwise in degrees.
TEST_F(GameControllerTest, AMouseTurnsPiecesByClickRightButtonAndWheel) {
    board::PuzzleController* pc = StartGame(4, 3, true);
    ASSERT_NE(pc, nullptr);
    pc->allowedDistance = 0;  // nothing snaps home and leaves the board mid-script
    auto* tray = pc->GetComponent<board::PuzzleMoveController>();
    ASSERT_NE(tray, nullptr);
    struct Step {
        Vector2 move;  // from the piece's centre
        int button;    // -1: none
        bool down;
        float wheel;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int turn;
        bool moved;
    } cases[] = {
        {"click", {{{0, 0}, 0, true, 0}, {{0, 0}, 0, false, 0}}, 90, false},
        {"click with a wobble", {{{0, 0}, 0, true, 0}, {{4, -6}, 0, false, 0}}, 90, false},
        {"drag",
         {{{0, 0}, 0, true, 0}, {{150, 0}, -1, false, 0}, {{150, 0}, 0, false, 0}},
         0,
         true},
        {"drag there and back",
         {{{0, 0}, 0, true, 0}, {{0, 150}, -1, false, 0}, {{0, 0}, 0, false, 0}},
         0,
         false},
        {"right click", {{{0, 0}, 1, true, 0}, {{0, 0}, 1, false, 0}}, -90, false},
        {"wheel up while held",
         {{{0, 0}, 0, true, 0}, {{250, 0}, -1, false, 1}, {{250, 0}, 0, false, 0}},
         90,
         true},
        {"two notches down while held",
         {{{0, 0}, 0, true, 0},
          {{250, 0}, -1, false, -2},
          {{250, 0}, -1, false, 0},
          {{250, 0}, 0, false, 0}},
         180,
         true},
        {"wheel while held, let go where pressed",
         {{{0, 0}, 0, true, 0}, {{0, 0}, -1, false, 1}, {{0, 0}, 0, false, 0}},
         90,
         false},
        {"right click while held, let go where pressed",
         {{{0, 0}, 0, true, 0}, {{0, 0}, 1, true, 0}, {{0, 0}, 1, false, 0}, {{0, 0}, 0, false, 0}},
         -90,
         false},
        {"wheel with nothing held", {{{0, 0}, -1, false, 1}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A piece taken out of the tray and laid in the open, so the press picks this one.
        ASSERT_FALSE(pc->parkedPieces.empty());
        const int id = pc->parkedPieces.back();
        pc->parkedPieces.pop_back();
        tray->detachObject(id);
        board::PuzzlePiece& piece = *pc->pieces[static_cast<size_t>(id)];
        piece.transform->setPosition(Vector3(0, 0, -0.001f * static_cast<float>(id + 1)));
        const float before = piece.transform->rotation().eulerAngles().z;
        const Vector3 from = piece.renderer->bounds().center;
        const Vector2 at = ScreenOf(from);
        for (const Step& s : c.steps) {
            engine::Input::QueueMouseMove(at + s.move);
            if (s.button >= 0) engine::Input::QueueMouseButton(s.button, s.down);
            if (s.wheel != 0) engine::Input::QueueScroll({0, s.wheel});
            Frame();
        }
        Frames(2);  // released
        EXPECT_EQ(pc->GetCurrentPiece(), nullptr);
        const float turned = piece.transform->rotation().eulerAngles().z - before;
        EXPECT_NEAR(std::remainder(turned - static_cast<float>(c.turn), 360.f), 0, 0.5f);
        const float travelled = (piece.renderer->bounds().center - from).magnitude();
        EXPECT_EQ(travelled > 0.5f, c.moved) << travelled;
        piece.transform->setPosition(Vector3(1000, 0, 0));  // out of the next case's way
    }
}

// The wheel over a held piece turns it; over the tray's strip it would scroll the row as well.
TEST_F(GameControllerTest, TheWheelOverAHeldPieceDoesNotScrollTheTrayUnderIt) {
    board::PuzzleController* pc = StartGame(6, 4, true);
    ASSERT_NE(pc, nullptr);
    pc->allowedDistance = 0;
    auto* tray = pc->GetComponent<board::PuzzleMoveController>();
    Frames(60);  // the row settles
    const int id = pc->parkedPieces.back();
    pc->parkedPieces.pop_back();
    tray->detachObject(id);
    board::PuzzlePiece& piece = *pc->pieces[static_cast<size_t>(id)];
    piece.transform->setPosition(Vector3(0, 0, -0.001f * static_cast<float>(id + 1)));
    const int first = pc->parkedPieces.front();
    const Vector3 row = pc->pieces[static_cast<size_t>(first)]->transform->localPosition();
    const float before = piece.transform->rotation().eulerAngles().z;

    engine::Input::QueueMouseMove(ScreenOf(piece.renderer->bounds().center));
    engine::Input::QueueMouseButton(0, true);
    Frame();
    // Carried over the strip along the bottom of the portrait screen, then a notch down.
    const Vector2 overTray{540, 2400 * 0.05f};
    engine::Input::QueueMouseMove(overTray);
    Frame();
    engine::Input::QueueScroll({0, -1});
    Frame();
    EXPECT_NEAR(std::remainder(piece.transform->rotation().eulerAngles().z - before + 90, 360.f), 0,
                0.5f);
    EXPECT_EQ(pc->pieces[static_cast<size_t>(first)]->transform->localPosition(), row);
    // Let go, the wheel again: now it scrolls the row.
    engine::Input::QueueMouseButton(0, false);
    Frames(40);
    const Vector3 settled = pc->pieces[static_cast<size_t>(first)]->transform->localPosition();
    engine::Input::QueueScroll({0, -1});
    Frame();
    EXPECT_LT(pc->pieces[static_cast<size_t>(first)]->transform->localPosition().x, settled.x);
}

// A turn request picks up the piece under the pointer, so one made over a toolbar button once
// turned (and dropped) the piece lying under the button.
TEST_F(GameControllerTest, AClickOnTheUiLeavesThePieceUnderItAlone) {
    board::PuzzleController* pc = StartGame(3, 2, true);
    ASSERT_NE(pc, nullptr);
    auto* tray = pc->GetComponent<board::PuzzleMoveController>();
    const int id = pc->parkedPieces.back();
    pc->parkedPieces.pop_back();
    tray->detachObject(id);
    board::PuzzlePiece& piece = *pc->pieces[static_cast<size_t>(id)];
    piece.transform->setPosition(Vector3(0, 0, -0.001f * static_cast<float>(id + 1)));
    const Vector2 at = ScreenOf(piece.renderer->bounds().center);

    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    engine::GameObject* button = engine::GameObject::Create("Button", canvas->transform());
    auto* rt = engine::RectTransform::Of(button);
    rt->setAnchors({0, 0}, {0, 0});
    rt->setPivot({0.5f, 0.5f});
    rt->setSizeDelta({200, 200});
    rt->setAnchoredPosition(at);
    button->AddComponent<engine::Image>();
    Frame();

    const engine::Quaternion before = piece.transform->rotation();
    for (int b : {0, 1}) {
        engine::Input::QueueMouseMove(at);
        engine::Input::QueueMouseButton(b, true);
        Frame();
        engine::Input::QueueMouseButton(b, false);
        Frames(3);
        EXPECT_EQ(pc->GetCurrentPiece(), nullptr) << b;
        EXPECT_EQ(piece.transform->rotation(), before) << b;
    }
}

class FinishTest : public GameControllerTest {
  protected:
    void SetUp() override {
        GameControllerTest::SetUp();
        auto* mm = engine::GameObject::Create("Money");
        money = mm->AddComponent<content::MoneyManager>();
        gc->money = money;
        content::MoneyManager::_money = Server::LocalServer::kStartMoney;
    }
    // Every piece home at once, then frames until the finish screen (or a limit).
    int Finish(board::PuzzleController* pc) {
        capture.Clear();
        pc->ReturnAll(0);
        frames_ = 0;
        finishedAt = -1;
        if (!listening_) {
            listening_ = true;
            gc->FinishGame.AddPersistentListener([this] {
                finishedAt = frames_;
                finishLoggedBefore = capture.Contains("Game finish!");
                alphaAtFinish = gc->background
                                    ? (gc->background->material ? gc->background->material->color.a
                                                                : gc->background->color.a)
                                    : -1;
            });
        }
        for (; frames_ < 240 && !capture.Contains("Game finish!"); ++frames_) Frame();
        return frames_;
    }
    int Coins() { return Server::LocalServer(dataDir_.path()).Money(); }
    static bool Shown(const board::PuzzlePiece& p) {
        return p.transform && p.transform->gameObject()->activeInHierarchy() &&
               board::RendererEnabled(p);
    }

    content::MoneyManager* money = nullptr;
    engine::LogCapture capture;
    int finishedAt = -1;
    bool finishLoggedBefore = true;
    float alphaAtFinish = -1;

  private:
    int frames_ = 0;
    bool listening_ = false;
};

TEST_F(FinishTest, PaysWinPriceByRowsSavesAndFadesInBeforeTheFinishCanvas) {
    board::PuzzleController* pc = StartGame(6, 4);
    ASSERT_NE(pc, nullptr);
    Frames(3);              // the outline grid makes the guide picture
    if (!gc->background) {  // made here when the grid does not (the controller picks it up)
        pc->GenerateBackground(generator->GetSourceImage(), true, true);
        Frames(1);
    }
    ASSERT_TRUE(gc->background) << "no guide picture";
    EXPECT_NEAR(gc->background->material->color.a, 0.1f, 1e-6);
    const int before = Coins();
    const int frames = Finish(pc);
    EXPECT_TRUE(capture.Contains("Game finish!"));
    EXPECT_TRUE(gc->gameFinished);
    EXPECT_EQ(Coins(), before + 6);
    // The fade takes about 0.55 s at 60 fps and ends opaque; FinishGame comes first.
    EXPECT_GE(finishedAt, 25);
    EXPECT_LE(finishedAt, 60);
    EXPECT_LT(frames, 62);
    EXPECT_FALSE(finishLoggedBefore);
    EXPECT_NEAR(alphaAtFinish, 1.f, 1e-4);
    // The finished picture stays on screen: the opaque guide picture in place of the pieces.
    EXPECT_TRUE(pc->gameObject()->activeInHierarchy());
    EXPECT_TRUE(gc->background->gameObject()->activeInHierarchy());
    for (const auto& piece : pc->pieces) EXPECT_FALSE(Shown(*piece));

    SaveController sc;
    auto entry = sc.GetSaveOrNull(pc->gameObject()->name());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ((*entry)["game_progress"], 100);
    EXPECT_EQ((*entry)["positions"], "");
    EXPECT_EQ(sc.SaveExists(pc->gameObject()->name()), 1);

    // The sequence runs once per scene.
    const int after = Coins();
    gc->ShowBackground();
    Frames(5);
    EXPECT_EQ(Coins(), after);
}

// The pieces stay while the guide picture fades in under them, so the picture never leaves the
// screen between the last piece and the finish screen.
TEST_F(FinishTest, ThePiecesStayUntilTheGuidePictureUnderThemIsOpaque) {
    board::PuzzleController* pc = StartGame(6, 4);
    ASSERT_NE(pc, nullptr);
    Frames(3);
    if (!gc->background) {
        pc->GenerateBackground(generator->GetSourceImage(), true, true);
        Frames(1);
    }
    ASSERT_TRUE(gc->background);
    pc->ReturnAll(0);
    for (int i = 0; i < 15; ++i) {
        Frame();
        const float alpha = gc->background->material->color.a;
        if (alpha < 0.999f) {
            for (const auto& piece : pc->pieces)
                ASSERT_TRUE(Shown(*piece)) << "frame " << i << " alpha " << alpha;
        }
    }
}

// The clock stops with the last piece: the finish saves that time, and so does a quit on the
// finish screen however long the player looks at the picture.
TEST_F(FinishTest, TheSavedTimeIsTheTimeTakenEvenWhenTheFinishScreenIsLeftLater) {
    engine::Text* clock = AddClockText();
    board::PuzzleController* pc = StartGame(3, 2);
    ASSERT_NE(pc, nullptr);
    Frames(30);
    pc->ReturnAll(0);
    for (int i = 0; i < 10 && !gc->gameFinished; ++i) Frame();
    ASSERT_TRUE(gc->gameFinished);
    const double taken = gc->ClockValue();
    const std::string shown = clock->text;
    Finish(pc);
    Frames(150);  // two and a half seconds on the finish screen
    EXPECT_NEAR(gc->ClockValue(), taken, 1e-9);
    EXPECT_EQ(clock->text, shown);
    engine::World::BroadcastApplicationQuit();
    SaveController sc;
    auto entry = sc.GetSaveOrNull(pc->gameObject()->name());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ((*entry)["game_progress"], 100);
    EXPECT_NEAR((*entry)["time"].get<double>(), taken, 1e-3);
}

TEST_F(FinishTest, RowsOutsideTheTablePayNothingButStillSaveAndFinish) {
    board::PuzzleController* pc = StartGame(4, 3);
    ASSERT_NE(pc, nullptr);
    Frames(3);
    const int before = Coins();
    Finish(pc);
    EXPECT_TRUE(capture.Contains("Game finish!"));
    EXPECT_EQ(Coins(), before);
    SaveController sc;
    auto entry = sc.GetSaveOrNull(pc->gameObject()->name());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ((*entry)["game_progress"], 100);
}

TEST_F(GameControllerTest, ApplicationQuitSavesTheGameInProgressAndFlushesPrefs) {
    board::PuzzleController* pc = StartGame(6, 4);
    ASSERT_NE(pc, nullptr);
    Frames(30);
    engine::Prefs::SetInt("Hints", 4);
    engine::World::BroadcastApplicationQuit();
    SaveController sc;
    auto entry = sc.GetSaveOrNull(pc->gameObject()->name());
    ASSERT_TRUE(entry.has_value());
    EXPECT_NE((*entry)["positions"], "");
    EXPECT_EQ(sc.SaveExists(pc->gameObject()->name()), 2);
    engine::Prefs::Reload();
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), 4);
}

TEST_F(GameControllerTest, RestartPuzzleRemovesTheSaveAndShowsThePiecesAgain) {
    board::PuzzleController* pc = StartGame(3, 2);
    ASSERT_NE(pc, nullptr);
    gc->Save();
    SaveController sc;
    ASSERT_EQ(sc.SaveExists(pc->gameObject()->name()), 2);
    gc->gameFinished = true;
    gc->RestartPuzzle();
    EXPECT_EQ(sc.SaveExists(pc->gameObject()->name()), 0);
    EXPECT_FALSE(gc->gameFinished);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_EQ(pc->movedPieces.size(), 6u);
}

// Restarting, from the pause screen or after the finish, is a fresh game of the same picture
// and count: not the save of the game just left (which would come back as soon as the same
// puzzle is cut again).
TEST_F(FinishTest, RestartStartsAFreshGameOfTheSamePictureAndCount) {
    struct Case {
        const char* when;
        bool finished;
    } cases[] = {{"paused with pieces in place", false}, {"on the finish screen", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        board::PuzzleController* pc = StartGame(3, 2, true);
        ASSERT_NE(pc, nullptr);
        const std::string name = pc->gameObject()->name();
        Frames(60);
        if (c.finished) {
            Finish(pc);
            ASSERT_TRUE(capture.Contains("Game finish!"));
        } else {
            pc->ReturnPiece(pc->movedPieces.front(), 0);
            pc->ReturnPiece(pc->movedPieces.front(), 0);
            Frames(2);
            gc->Save();  // as leaving or quitting would
            gc->SetPaused(true);
        }
        SaveController sc;
        ASSERT_NE(sc.SaveExists(name), 0);

        gc->Restart();
        Frames(3);
        board::PuzzleController* fresh = gc->puzzle.get();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, pc);
        EXPECT_EQ(fresh->gameObject()->name(), name) << "same picture and count";
        EXPECT_EQ(fresh->pieces.size(), 6u);
        EXPECT_TRUE(fresh->randomizeRotation);
        EXPECT_EQ(fresh->movedPieces.size(), 6u) << "nothing of the old game is in place";
        EXPECT_TRUE(gc->enabled());
        EXPECT_FALSE(gc->gameFinished);
        EXPECT_FALSE(gc->isFinishStarted);
        EXPECT_FALSE(gc->paused());
        EXPECT_LT(gc->ClockValue(), 0.5);
        EXPECT_EQ(sc.SaveExists(name), 0);

        // The new game finishes (and pays) like the first one.
        const int before = Coins();
        Finish(fresh);
        EXPECT_TRUE(capture.Contains("Game finish!"));
        EXPECT_EQ(Coins(), before + 2);
        gc->Restart();
        Frames(3);
    }
}

// The wait a player has for a board after Play again is that game's own: counted from the
// restart, not from the process's start (which the line gives beside it).
TEST_F(FinishTest, ThePlayableLineAfterPlayAgainCountsFromThatGame) {
    board::PuzzleController* pc = StartGame(3, 2);
    ASSERT_NE(pc, nullptr);
    Frames(3);
    Finish(pc);
    capture.Clear();
    const double restartedMs = engine::Time::realtimeSinceStartup() * 1000.0;
    ASSERT_GT(restartedMs, 2.0) << "the first game took its time: the two counts differ";
    gc->Restart();
    Frames(3);
    const double nowMs = engine::Time::realtimeSinceStartup() * 1000.0;
    const std::string marker = "The puzzle is playable: ";
    const auto line =
        std::find_if(capture.entries().begin(), capture.entries().end(),
                     [&](const engine::LogEntry& e) { return e.message.rfind(marker, 0) == 0; });
    ASSERT_NE(line, capture.entries().end());
    const std::string& text = line->message;
    const size_t game = text.find(" ms after the game began, ");
    const size_t process = text.find(" ms after the process started");
    ASSERT_NE(game, std::string::npos) << text;
    ASSERT_NE(process, std::string::npos) << text;
    const double gameMs = std::stod(text.substr(marker.size()));
    const double processMs = std::stod(text.substr(text.find(", ") + 2));
    EXPECT_GE(gameMs, 0) << text;
    EXPECT_LE(gameMs, nowMs - restartedMs + 1) << text;
    EXPECT_GE(processMs, restartedMs - 1) << text;
    EXPECT_LE(processMs, nowMs + 1) << text;
}

TEST_F(GameControllerTest, NoBoardControllerWarnsAndDoesNotStart) {
    engine::LogCapture capture;
    EXPECT_FALSE(gc->StartPuzzle(nullptr));
    EXPECT_TRUE(capture.Contains("should be assigned to <i>puzzle</i> property - please check"));
    gc->setEnabled(true);
    EXPECT_FALSE(gc->enabled());  // no puzzle at the end of enabling
}

TEST_F(GameControllerTest, MusicSwitchedOffForgetsTheTrackUntilOneIsChosen) {
    gc->musicPlayer = controllerObj->AddComponent<engine::AudioSource>();
    gc->musicMain = engine::AudioClipPtr();  // no device in tests: only the state is checked
    gc->SetMusicActive(false);
    EXPECT_FALSE(gc->musicPlayer->enabled());
    gc->SetMusicActive(true);
    EXPECT_TRUE(gc->musicPlayer->enabled());
    EXPECT_EQ(gc->musicMain, nullptr);
    EXPECT_EQ(engine::Prefs::GetInt("MusicPlayer"), 1);
    gc->SetMusic(dataDir_ / "no-such-track.ogg");
    EXPECT_FALSE(gc->musicPlayer->enabled());
}

}  // namespace
}  // namespace gameplay::testing
