// Edit mode of My puzzles: the selection, the edit bar and the room it takes, and deleting the
// selected games from the save file together with the own photos nothing uses any more.
#include "engine/io/files.h"
#include "my_puzzles_fixture.h"
#include "mypuzzles/own_photos.h"
#include "shell/modal_dialog.h"

namespace mypuzzles::testing {
namespace {

class EditModeTest : public MyPuzzlesTest {
  protected:
    void TearDown() override {
        engine::Files::SetBeforeRenameHook({});
        MyPuzzlesTest::TearDown();
    }
    // Three finished and two unfinished games, each from its own photo in Photos/ except the
    // last two, which share one at two piece counts.
    void SaveFive() {
        for (int i = 0; i < 5; ++i) {
            const std::string photo = Data("Photos/p" + std::to_string(std::min(i, 3)) + ".png");
            photos.push_back(photo);
            if (!engine::Files::Exists(photo)) WritePicture(photo, {120, 120, 120, 255});
            names.push_back(
                SaveGame({.cols = i == 4 ? 4 : 3, .placed = i < 3 ? -1 : 1, .url = Url(photo)}));
        }
    }
    static engine::GameObject* CountText() {
        return System()->countPanel->transform()->Find("Text")->gameObject();
    }
    static std::string Count() { return CountText()->GetComponent<engine::Text>()->text; }
    static engine::Vector2 At(engine::GameObject* go) {
        return go->GetComponent<engine::RectTransform>()->anchoredPosition();
    }
    std::vector<std::string> photos, names;
};

TEST_F(EditModeTest, EditMovesTheListsAndShowsTheMarksAndSelectTwiceUnselects) {
    SaveFive();
    OpenScreen();
    WaitForLists();
    EditPuzzleSystem* system = System();
    ListSwitcher* lists = system->listSwitcher.get();
    ASSERT_NE(lists, nullptr);
    ASSERT_GT(system->marginTop, 0);
    const engine::Vector2 done = At(lists->Done.get()), undone = At(lists->Undone.get());
    EXPECT_FALSE(Shown(system->countPanel.get()));
    EXPECT_FALSE(Shown(Child(Panel(names[0]), "edit")));

    system->Edit();
    EXPECT_TRUE(system->ed);
    EXPECT_FLOAT_EQ(At(lists->Done.get()).y, done.y - system->marginTop);
    EXPECT_FLOAT_EQ(At(lists->Undone.get()).y, undone.y - system->marginTop);
    EXPECT_TRUE(Shown(system->countPanel.get()));
    EXPECT_TRUE(Shown(Canvas("DeleteCanvas")));
    EXPECT_TRUE(Shown(Canvas("Default")));
    for (const std::string& n : names) EXPECT_TRUE(Shown(Child(Panel(n), "edit"))) << n;

    // Select twice unselects: the count goes 1, 0 and the mark comes and goes.
    engine::GameObject* p = Panel(names[1]);
    Click(p, "edit/SelectButton");
    EXPECT_EQ(Count(), "1");
    EXPECT_TRUE(Shown(Child(p, "edit/SelectButton/Icon")));
    Click(p, "edit/SelectButton");
    EXPECT_EQ(Count(), "0");
    EXPECT_FALSE(Shown(Child(p, "edit/SelectButton/Icon")));
    Click(p, "edit/SelectButton");

    // Leaving keeps the selection and moves the lists back.
    system->Edit();
    EXPECT_FALSE(system->ed);
    EXPECT_FLOAT_EQ(At(lists->Done.get()).y, done.y);
    EXPECT_FLOAT_EQ(At(lists->Undone.get()).y, undone.y);
    EXPECT_FALSE(Shown(system->countPanel.get()));
    EXPECT_FALSE(Shown(Canvas("DeleteCanvas")));
    EXPECT_FALSE(Shown(Child(p, "edit")));
    system->Edit();
    EXPECT_EQ(Count(), "1");
    EXPECT_TRUE(Shown(Child(p, "edit/SelectButton/Icon")));

    // The tabs move the lists across, never up or down.
    lists->ChangeTab(false);
    EXPECT_FLOAT_EQ(At(lists->Undone.get()).x, 0);
    EXPECT_GT(At(lists->Done.get()).x, 10000);
    EXPECT_FLOAT_EQ(At(lists->Done.get()).y, done.y - system->marginTop);
}

TEST_F(EditModeTest, DeletingThreeAsksThenRemovesPanelsEntriesAndUnusedPhotos) {
    SaveFive();
    // A file outside Photos/ that an entry names through "..": never the list's to delete.
    const std::string outside = Data("keep.png");
    WritePicture(outside, {1, 2, 3, 255});
    const std::string sneaky =
        SaveGame({.cols = 6, .rows = 4, .placed = 1, .url = Url(Data("Photos/../keep.png"))});
    OpenScreen();
    WaitForLists();
    EditPuzzleSystem* system = System();
    system->Edit();
    // Two finished and one unfinished; the other unfinished game keeps the photo it shares.
    for (const std::string& n : {names[0], names[3], names[2]})
        Click(Panel(n), "edit/SelectButton");
    Click(Panel(sneaky), "edit/SelectButton");
    Click(Panel(sneaky), "edit/SelectButton");
    EXPECT_EQ(Count(), "3");

    // Delete asks first; Cancel deletes nothing.
    const int dialogs = shell::ModalDialog::openCount();
    system->Panel(true);
    ASSERT_TRUE(system->panel.IsOpen());
    system->panel.dialog()->Answer(0);
    Step(1);
    EXPECT_EQ(SavedNames().size(), 6u);
    EXPECT_EQ(Panels(Role::Finished).size(), 3u);

    system->Panel(true);
    ASSERT_TRUE(system->panel.IsOpen());
    system->panel.dialog()->Answer(1);
    Step(1);
    EXPECT_EQ(shell::ModalDialog::openCount(), dialogs);
    EXPECT_EQ(PanelNames(Role::Finished), (std::vector<std::string>{names[1]}));
    EXPECT_EQ(PanelNames(Role::Unfinished), (std::vector<std::string>{names[4], sneaky}));
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{names[1], names[4], sneaky}));
    EXPECT_EQ(Count(), "0");
    EXPECT_TRUE(system->ed);  // still in edit mode, the delete bar put away
    EXPECT_FALSE(Shown(Canvas("DeleteCanvas")));
    EXPECT_TRUE(Shown(Child(Panel(names[1]), "edit")));

    EXPECT_FALSE(engine::Files::Exists(photos[0]));
    EXPECT_FALSE(engine::Files::Exists(photos[2]));
    EXPECT_TRUE(engine::Files::Exists(photos[1]));  // its game is kept
    EXPECT_TRUE(engine::Files::Exists(photos[3]));  // shared with a kept game
    EXPECT_TRUE(engine::Files::Exists(outside));

    // Deleting the game of "..": its entry goes, the file outside Photos/ stays.
    Click(Panel(sneaky), "edit/SelectButton");
    system->Panel(true);
    system->panel.dialog()->Answer(1);
    Step(1);
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{names[1], names[4]}));
    EXPECT_TRUE(engine::Files::Exists(outside));

    // A new visit builds the lists from the file: the deleted games stay gone.
    OpenScreen();
    WaitForLists();
    EXPECT_EQ(PanelNames(Role::Finished), (std::vector<std::string>{names[1]}));
    EXPECT_EQ(PanelNames(Role::Unfinished), (std::vector<std::string>{names[4]}));
}

// A save file that cannot be written keeps every game: nothing may look deleted that comes
// back on the next visit, and no photo of a kept game may go.
TEST_F(EditModeTest, AFailedWriteDeletesNothing) {
    SaveFive();
    OpenScreen();
    WaitForLists();
    EditPuzzleSystem* system = System();
    system->Edit();
    Click(Panel(names[0]), "edit/SelectButton");
    Click(Panel(names[1]), "edit/SelectButton");
    engine::Files::SetBeforeRenameHook([](const std::string&, const std::string& target) {
        return target.find("driver.dll") == std::string::npos;
    });
    const int dialogs = shell::ModalDialog::openCount();
    EXPECT_FALSE(system->DeletePuzzles());
    Step(1);
    EXPECT_EQ(shell::ModalDialog::openCount(), dialogs + 1);  // the player is told
    EXPECT_EQ(SavedNames().size(), 5u);
    EXPECT_EQ(Panels(Role::Finished).size(), 3u);
    EXPECT_EQ(Count(), "2");
    EXPECT_TRUE(engine::Files::Exists(photos[0]));
    EXPECT_TRUE(engine::Files::Exists(photos[1]));
}

TEST_F(EditModeTest, DeleteWithNothingSelectedAsksNothing) {
    SaveFive();
    OpenScreen();
    WaitForLists();
    EditPuzzleSystem* system = System();
    system->Edit();
    system->Panel(true);
    EXPECT_FALSE(system->panel.IsOpen());
    EXPECT_TRUE(system->DeletePuzzles());
    EXPECT_EQ(SavedNames().size(), 5u);
    EXPECT_EQ(Count(), "0");
}

TEST_F(EditModeTest, OwnPhotoIsOnlyAFileDirectlyInPhotos) {
    const std::string dir = PhotosDirectory();
    struct Case {
        std::string url;
        bool own;
    } cases[] = {
        {"file://" + dir + "/a.jpg", true},
        {"file://" + dir + "/./a.jpg", true},
        {"file://" + dir + "/../a.jpg", false},
        {"file://" + dir + "/sub/a.jpg", false},
        {"file://" + dir, false},
        {"file://" + dir + "/", false},
        {"https://example.com/Photos/a.jpg", false},
        {"file://Photos/a.jpg", false},
        {dir + "/a.jpg", false},
    };
    for (const Case& c : cases) EXPECT_EQ(OwnPhotoFile(c.url).has_value(), c.own) << c.url;
}

}  // namespace
}  // namespace mypuzzles::testing
