// My puzzles with the real game, by taps on a phone: a game left unfinished is listed with its
// percentage and resumes with its pieces where they were; finished, it is listed with its time
// and replays from the set-up screen with the same picture; Back leads home.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/io/prefs.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "mypuzzles/my_puzzle_controller.h"
#include "scenes/menu_scene.h"
#include "scenes/my_puzzles_scene.h"
#include "shell/scene_loader.h"
#include "shell/theme.h"
#include "tests/gameplay/e2e_fixture.h"
#include "tests/mypuzzles/my_puzzles_e2e_support.h"

namespace mypuzzles {
namespace {

class MyPuzzlesGameTest : public testsupport::MyPuzzlesE2E {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        shell::SceneLoader::ClearHistory();
        shell::ThemeAnimationProperties::Reset();
    }
    void TearDown() override {
        shell::SceneLoader::ClearHistory();
        GameSceneTest::TearDown();
    }
    void LeaveByPause() {
        TapUi("PauseButton");
        Frames(2);
        TapUi("Pause/Card/LeaveButton");
    }
};

TEST_F(MyPuzzlesGameTest, ResumeWhereLeftThenFinishAndReplay) {
    std::string error;
    ASSERT_TRUE(engine::Platform::Init(DeviceOptions(gameplay::e2e::kPortraitPhone, true), &error))
        << error;
    const std::string picture = engine::Prefs::GetString("Path");
    engine::SceneManager::LoadSceneImmediate(scenes::kMenuSceneName);
    Frames(2);
    engine::GameObject::FindObjectOfType<shell::SceneLoader>()->LoadScene(scenes::kTestSceneName);
    ASSERT_TRUE(WaitFor(scenes::kTestSceneName));
    board::PuzzleController* pc = SetUpGame(6, false);
    ASSERT_NE(pc, nullptr);
    const int placed = PlaceOnePiece(*pc);
    ASSERT_GE(placed, 0);
    const std::string name = pc->gameObject()->name();
    const std::vector<int> loose(pc->movedPieces.begin(), pc->movedPieces.end());
    LeaveByPause();
    ASSERT_TRUE(WaitFor(scenes::kMenuSceneName));

    // Unfinished, with its percentage.
    TapUi("MyPuzzlesButton");
    ASSERT_TRUE(WaitFor(scenes::kMyPuzzlesSceneName));
    TapUi("UnfinishedTab");
    engine::GameObject* panel = Entry(Role::Unfinished, name);
    ASSERT_NE(panel, nullptr);
    const int percent = (6 - static_cast<int>(loose.size())) * 100 / 6;
    EXPECT_EQ(TextOf(panel, "default/PercentText"), std::to_string(percent) + "%");
    EXPECT_EQ(Entry(Role::Finished, name), nullptr);

    // Resumed: the same pieces home, the same ones loose.
    TapObject(panel);
    ASSERT_TRUE(WaitFor(scenes::kTestSceneName));
    for (int i = 0; i < 300 && !(Controller() && Controller()->enabled() && Board()); ++i)
        Frames(1);
    Frames(30);
    pc = Board();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->gameObject()->name(), name);
    std::vector<int> nowLoose(pc->movedPieces.begin(), pc->movedPieces.end());
    std::vector<int> wasLoose = loose;
    std::sort(nowLoose.begin(), nowLoose.end());
    std::sort(wasLoose.begin(), wasLoose.end());
    EXPECT_EQ(nowLoose, wasLoose);
    EXPECT_EQ(std::count(nowLoose.begin(), nowLoose.end(), placed), 0);

    // Finished: listed with its time.
    for (int guard = 0; guard < 40 && !pc->movedPieces.empty(); ++guard)
        if (PlaceOnePiece(*pc) < 0) break;
    ASSERT_TRUE(pc->movedPieces.empty());
    Frames(120);
    ASSERT_TRUE(gameplay::GenerateUIController::IsShown("Finish"));
    TapUi("Finish/Card/LeaveButton");
    ASSERT_TRUE(WaitFor(scenes::kMyPuzzlesSceneName));
    panel = Entry(Role::Finished, name);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Entry(Role::Unfinished, name), nullptr);
    const std::string time = TextOf(panel, "default/TimeText");
    EXPECT_EQ(time.size(), 8u) << time;
    EXPECT_NE(time, "00:00:00");

    // Replayed: the set-up screen with that picture, no resume.
    TapObject(panel);
    ASSERT_TRUE(WaitFor(scenes::kTestSceneName));
    EXPECT_EQ(engine::Prefs::GetString("Path"), picture);
    EXPECT_FALSE(engine::Prefs::HasKey("StartGame"));
    engine::GameObject* start = engine::GameObject::Find("StartButton");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->activeInHierarchy());
}

}  // namespace
}  // namespace mypuzzles
