// A puzzle from the player's own photo, by touches only on a phone: from the menu to the import
// screen, a JPEG with an EXIF turn picked through the picker double, a filter chosen, turned and
// cropped, a 24-piece game started, some pieces placed, left; My puzzles lists it unfinished
// with its percentage; resumed with its pieces where they were; finished and listed with its
// time; replayed from the finished list; deleted, and still gone after a restart. The player's
// own file is byte for byte what it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/picker_controller.h"
#include "engine/io/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "mypuzzles/my_puzzle_controller.h"
#include "scenes/import_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/my_puzzles_scene.h"
#include "services/photo_copy.h"
#include "services/picker.h"
#include "shell/scene_loader.h"
#include "shell/theme.h"
#include "tests/gameplay/e2e_fixture.h"
#include "tests/mypuzzles/my_puzzles_e2e_support.h"
#include "tests/services/picker_photos.h"

namespace scenes {
namespace {

using mypuzzles::MyPuzzleController;
using mypuzzles::Role;

class ImportGameTest : public testsupport::MyPuzzlesE2E {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        shell::SceneLoader::ClearHistory();
        shell::ThemeAnimationProperties::Reset();
        InstallPicker();
    }
    void TearDown() override {
        services::GalleryPicker::Set(nullptr);
        shell::SceneLoader::ClearHistory();
        GameSceneTest::TearDown();
    }
    void InstallPicker() {
        auto picker = std::make_unique<services::ScriptedGalleryPicker>();
        picker_ = picker.get();
        services::GalleryPicker::Set(std::move(picker));
    }
    static void WaitForPhoto() {
        auto* picker = engine::GameObject::FindObjectOfType<content::PickerController>();
        for (int i = 0, quiet = 0; picker && i < 300 && quiet < 3; ++i) {
            Frames(1);
            quiet = picker->loading() == 0 ? quiet + 1 : 0;
        }
    }
    std::vector<int> SortedLoose(const board::PuzzleController& pc) {
        std::vector<int> v(pc.movedPieces.begin(), pc.movedPieces.end());
        std::sort(v.begin(), v.end());
        return v;
    }
    void Restart() {
        Quit();
        InstallPicker();
        shell::SceneLoader::ClearHistory();
        std::string error;
        ASSERT_TRUE(
            engine::Platform::Init(DeviceOptions(gameplay::e2e::kPortraitPhone, true), &error))
            << error;
        engine::SceneManager::LoadSceneImmediate(kMenuSceneName);
        ASSERT_TRUE(WaitFor(kMenuSceneName));
    }

    services::ScriptedGalleryPicker* picker_ = nullptr;
    testsupport::TempDir outside_;
};

TEST_F(ImportGameTest, FromThePlayersPhotoToAFinishedPuzzleAndGone) {
    const std::string original = outside_ / "DSC_0042.jpg";
    const std::vector<uint8_t> originalBytes =
        services::testing::JpegWithOrientation(*services::testing::Quarters(1200, 900), 6);
    ASSERT_TRUE(engine::Files::WriteAllBytes(original, originalBytes));
    std::string error;
    ASSERT_TRUE(engine::Platform::Init(DeviceOptions(gameplay::e2e::kPortraitPhone, true), &error))
        << error;
    engine::SceneManager::LoadSceneImmediate(kMenuSceneName);
    ASSERT_TRUE(WaitFor(kMenuSceneName));

    // The import screen: pick, a look, a turn and the crop.
    TapUi("ImportButton");
    ASSERT_TRUE(WaitFor(kImportSceneName));
    picker_->answers.push_back({services::PickOutcome::Chosen, original});
    TapUi("Gallery");
    WaitForPhoto();
    const std::string copy = engine::Prefs::GetString("Path");
    ASSERT_EQ(copy.rfind("file://" + services::PhotosFolder() + "/", 0), 0u) << copy;
    auto* screen = engine::GameObject::FindObjectOfType<ImportScreen>();
    ASSERT_TRUE(screen && screen->photo->texture);
    EXPECT_EQ(screen->photo->texture->width(), 768);  // upright: 900 x 1200 at most 1024 high
    EXPECT_EQ(screen->photo->texture->height(), 1024);
    TapUi("Filter2");  // Sepia
    EXPECT_EQ(screen->chosenLook(), 2);
    TapUi("TurnLeft");
    WaitForPhoto();
    Frames(10);
    EXPECT_EQ(screen->photo->texture->width(), 1024);
    TapUi("Crop");
    WaitForPhoto();
    TapUi("Play");

    // A 24-piece game of it: some pieces placed, then left.
    ASSERT_TRUE(WaitFor(kTestSceneName));
    EXPECT_EQ(engine::Prefs::GetString("Path"), copy);
    board::PuzzleController* pc = SetUpGame(24, false);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->movedPieces.size(), 24u);
    for (int i = 0; i < 3; ++i) ASSERT_GE(PlaceOnePiece(*pc), 0);
    const std::string name = pc->gameObject()->name();
    const std::vector<int> loose = SortedLoose(*pc);
    TapUi("PauseButton");
    Frames(2);
    TapUi("Pause/Card/LeaveButton");
    ASSERT_TRUE(WaitFor(kImportSceneName));  // back where the game was opened from
    TapUi("Header/Back");
    ASSERT_TRUE(WaitFor(kMenuSceneName));

    // Unfinished, with its percentage; resumed with the same pieces loose.
    TapUi("MyPuzzlesButton");
    ASSERT_TRUE(WaitFor(kMyPuzzlesSceneName));
    TapUi("UnfinishedTab");
    engine::GameObject* panel = Entry(Role::Unfinished, name);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TextOf(panel, "default/PercentText"),
              std::to_string((24 - static_cast<int>(loose.size())) * 100 / 24) + "%");
    EXPECT_EQ(Entry(Role::Finished, name), nullptr);
    TapObject(panel);
    ASSERT_TRUE(WaitFor(kTestSceneName));
    for (int i = 0; i < 300 && !(Controller() && Controller()->enabled() && Board()); ++i)
        Frames(1);
    Frames(30);
    pc = Board();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->gameObject()->name(), name);
    EXPECT_EQ(SortedLoose(*pc), loose);

    // Finished: listed with its time.
    for (int guard = 0; guard < 120 && !pc->movedPieces.empty(); ++guard)
        if (PlaceOnePiece(*pc) < 0) ScrollTrayTowardsHiddenPieces(*pc);
    ASSERT_TRUE(pc->movedPieces.empty());
    Frames(120);
    ASSERT_TRUE(gameplay::GenerateUIController::IsShown("Finish"));
    TapUi("Finish/Card/LeaveButton");
    ASSERT_TRUE(WaitFor(kMyPuzzlesSceneName));
    panel = Entry(Role::Finished, name);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Entry(Role::Unfinished, name), nullptr);
    const std::string time = TextOf(panel, "default/TimeText");
    EXPECT_EQ(time.size(), 8u) << time;

    // Replayed: the set-up screen opens with that picture.
    TapObject(panel);
    ASSERT_TRUE(WaitFor(kTestSceneName));
    EXPECT_EQ(engine::Prefs::GetString("Path"), copy);
    engine::GameObject* start = engine::GameObject::Find("StartButton");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->activeInHierarchy());

    // Deleted after a restart, and still gone after another; its photo copy goes with it.
    Restart();
    TapUi("MyPuzzlesButton");
    ASSERT_TRUE(WaitFor(kMyPuzzlesSceneName));
    panel = Entry(Role::Finished, name);
    ASSERT_NE(panel, nullptr);
    TapUi("EditButton");
    Frames(10);
    TapObject(panel->transform()->Find("edit/SelectButton")->gameObject());
    TapUi("DeleteButton");
    Frames(10);
    TapUi("Button1");  // the dialog's yes
    Frames(10);
    EXPECT_EQ(Entry(Role::Finished, name), nullptr);
    Restart();
    TapUi("MyPuzzlesButton");
    ASSERT_TRUE(WaitFor(kMyPuzzlesSceneName));
    EXPECT_EQ(Entry(Role::Finished, name), nullptr);
    EXPECT_EQ(Entry(Role::Unfinished, name), nullptr);
    EXPECT_FALSE(engine::Files::Exists(copy.substr(7)));

    EXPECT_EQ(engine::Files::ReadAllBytes(original), originalBytes);
}

}  // namespace
}  // namespace scenes
