// The two lists of My puzzles over save files the game wrote: which list an entry goes to, what
// its panel shows, what a tap on it starts.
#include "my_puzzles_fixture.h"

namespace mypuzzles::testing {
namespace {

TEST(PlayTime, RoundsHalvesToEvenAndWidensTheHours) {
    struct Case {
        double seconds;
        const char* shown;
    } cases[] = {
        {59.5, "00:01:00"},    {60.5, "00:01:00"}, {61.5, "00:01:02"}, {3725, "01:02:05"},
        {360000, "100:00:00"}, {0.49, "00:00:00"}, {-3, "00:00:00"},   {86399.4, "23:59:59"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatPlayTime(c.seconds), c.shown) << c.seconds;
}

TEST_F(MyPuzzlesTest, ListsSplitByProgressAndShowTimeOrPercentage) {
    const auto pic = [this](int i) {
        const std::string path = Data("Images/p" + std::to_string(i) + ".png");
        WritePicture(path, {200, 40, 40, 255});
        return "file://" + path;
    };
    struct Saved {
        Played play;
        std::string name;
    };
    std::vector<Saved> saved = {
        {{.placed = -1, .time = 59.5, .url = pic(1)}, {}},
        {{.placed = -1, .time = 60.5, .timer = false, .url = pic(2)}, {}},
        {{.placed = -1, .time = 3725, .url = pic(3)}, {}},
        {{.placed = -1, .time = 360000, .url = pic(4)}, {}},
        {{.cols = 6, .rows = 4, .placed = 3, .url = pic(5)}, {}},  // 12 %
        {{.placed = 1, .url = pic(6)}, {}},                        // 99 % below
        {{.placed = 2, .url = pic(7)}, {}},                        // no "pieces"
        {{.placed = -1, .url = pic(8)}, {}},                       // "time" a string
    };
    for (Saved& s : saved) s.name = SaveGame(s.play);
    EditEntry(saved[5].name, [](Json& e) { e["game_progress"] = 99; });
    EditEntry(saved[6].name, [](Json& e) { e.erase("pieces"); });
    EditEntry(saved[7].name, [](Json& e) { e["time"] = "long"; });
    ASSERT_EQ(SavedNames().size(), saved.size());

    OpenScreen();
    WaitForLists();
    EXPECT_EQ(PanelNames(Role::Finished), (std::vector<std::string>{saved[0].name, saved[1].name,
                                                                    saved[2].name, saved[3].name}));
    EXPECT_EQ(PanelNames(Role::Unfinished),
              (std::vector<std::string>{saved[4].name, saved[5].name}));

    struct Shows {
        int index;
        const char* pieces;
        const char* time;  // nullptr: no time and no clock
        const char* percent;
    } shows[] = {{0, "6", "00:01:00", nullptr}, {1, "6", nullptr, nullptr},
                 {2, "6", "01:02:05", nullptr}, {3, "6", "100:00:00", nullptr},
                 {4, "24", nullptr, "12%"},     {5, "6", nullptr, "99%"}};
    for (const Shows& s : shows) {
        SCOPED_TRACE(s.index);
        engine::GameObject* p = Panel(saved[static_cast<size_t>(s.index)].name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(TextOf(p, "default/PieceCountText"), s.pieces);
        EXPECT_EQ(Shown(Child(p, "default/TimeText")), s.time != nullptr);
        EXPECT_EQ(Shown(Child(p, "default/TimeIcon")), s.time != nullptr);
        if (s.time) {
            EXPECT_EQ(TextOf(p, "default/TimeText"), s.time);
        }
        EXPECT_EQ(Shown(Child(p, "default/PercentText")), s.percent != nullptr);
        if (s.percent) {
            EXPECT_EQ(TextOf(p, "default/PercentText"), s.percent);
        }
        EXPECT_FALSE(Shown(Child(p, "loading")));
    }
}

// Two of the player's photos with one file name, in two folders, each on its own panel: the
// picture store keeps one file per name, so going through it shows the first photo on both.
// Each is held as a thumbnail of the size a panel shows.
TEST_F(MyPuzzlesTest, LocalPicturesShowFromTheirOwnFile) {
    const std::string red = Data("Photos/one/photo.png"), blue = Data("Photos/two/photo.png");
    WritePicture(red, {220, 30, 30, 255}, 1100, 700);  // a photo as large as an import keeps
    WritePicture(blue, {30, 30, 220, 255});
    const std::string first = SaveGame({.placed = 1, .url = Url(red)});
    const std::string second = SaveGame({.placed = 1, .url = Url(blue)});
    const std::string gone = SaveGame({.placed = 1, .url = Url(Data("Photos/missing.png"))});
    OpenScreen();
    WaitForLists();
    const auto colour = [](engine::GameObject* p) {
        auto* img = p ? p->GetComponent<engine::RawImage>() : nullptr;
        return img && img->texture ? img->texture->GetPixel32(1, 1) : engine::Color32{};
    };
    EXPECT_EQ(colour(Panel(first)).r, 220);
    EXPECT_EQ(colour(Panel(second)).b, 220);
    // Shown as a thumbnail: a long list of photos must not hold each at full size.
    const auto& big = Panel(first)->GetComponent<engine::RawImage>()->texture;
    ASSERT_NE(big, nullptr);
    EXPECT_LE(std::max(big->width(), big->height()), 512);
    EXPECT_GE(std::max(big->width(), big->height()), 256);
    // A picture that is gone leaves the panel without one, still playable.
    EXPECT_EQ(Panel(gone)->GetComponent<engine::RawImage>()->texture, nullptr);
    EXPECT_FALSE(Shown(Child(Panel(gone), "loading")));
}

TEST_F(MyPuzzlesTest, TapsReplayOrResume) {
    const std::string f = Data("Images/f.png"), u = Data("Images/u.png");
    WritePicture(f, {90, 160, 90, 255});
    WritePicture(u, {90, 90, 160, 255});
    const std::string finished = SaveGame({.placed = -1, .url = Url(f)});
    const std::string unfinished = SaveGame({.placed = 2, .url = Url(u)});
    OpenScreen();
    WaitForLists();

    engine::Prefs::SetString("StartGame", "Puzzle_left_over");
    Click(Panel(finished), "background/Overlay");
    EXPECT_EQ(engine::Prefs::GetString("Path"), Url(f));
    EXPECT_FALSE(engine::Prefs::HasKey("StartGame"));  // the set-up screen, not a resume
    Step(1);
    EXPECT_EQ(gameScenesBuilt(), 1);

    OpenScreen();
    WaitForLists();
    Click(Panel(unfinished), "background/Overlay");
    EXPECT_EQ(engine::Prefs::GetString("Path"), Url(u));
    EXPECT_EQ(engine::Prefs::GetString("StartGame"), unfinished);
    Step(1);
    EXPECT_EQ(gameScenesBuilt(), 1);
}

TEST_F(MyPuzzlesTest, NoSaveFileGivesTwoEmptyListsWithTheirNotes) {
    OpenScreen();
    WaitForLists();
    EXPECT_TRUE(Panels(Role::Finished).empty());
    EXPECT_TRUE(Panels(Role::Unfinished).empty());
    engine::GameObject* note = engine::GameObject::Find("Done/Empty");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->activeSelf());
}

}  // namespace
}  // namespace mypuzzles::testing
