// The home screen on the four devices: it shows an entry only for a scene that exists (and the
// quit button only on a desktop), every part lies on screen apart from the others and large
// enough for a finger, its pictures are drawn at the size they are shown (again after the
// phone turns), a built-in picture or the continue card starts the game with the right
// "Path", the catalogue's pages appear with their snap, and the light look reads.
#include "scenes/menu_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/builtin_pictures.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "gameplay/save_controller.h"
#include "scenes/menu_art.h"
#include "scenes/scene_kit.h"
#include "shell/menu_music.h"
#include "shell/rating_prompt.h"
#include "shell/scene_loader.h"
#include "shell/scroll_snap.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace scenes {
namespace {

using namespace engine;

struct Device {
    const char* name;
    int w, h;
    float dpi;
    bool touch;
};
const Device kPhone{"portrait_phone", 1080, 2400, 400, true};
const Device kLandscapePhone{"landscape_phone", 2400, 1080, 400, true};
const Device kTablet{"tablet", 2048, 1536, 264, true};
const Device kDesktop{"desktop", 1280, 720, 96, false};
// A tablet driven by a mouse: no longer a phone-like platform, so its header holds the quit
// button too.
const Device kMouseTablet{"mouse_tablet", 2048, 1536, 264, false};

// An empty scene standing in for one the menu opens.
void EmptyScene() {}

class MenuSceneTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
        shell::ThemeAnimationProperties::Reset();
        ClearMenuPages();
        RegisterMenuScene();
        SceneManager::Register("TestScene", &EmptyScene);
    }
    void TearDown() override {
        Platform::Shutdown();
        ClearMenuPages();
        EngineTest::TearDown();
        SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
        shell::ThemeAnimationProperties::Reset();
    }
    void Open(const Device& d) {
        device_ = d;
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = d.w;
        o.height = d.h;
        o.dpi = d.dpi;
        o.touchScreen = d.touch;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        SceneManager::LoadSceneImmediate(kMenuSceneName);
        Settle();
    }
    // Past the transition's uncovering, which takes the taps while it plays.
    static void Settle() { Frames(30); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            World::RunFrame(1.0 / 60, FrameHooks{[] { Input::BeginFrame(); }, {}});
    }
    // A tap on the middle of an object, by finger or mouse as the device takes it.
    void Tap(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        ASSERT_NE(go, nullptr) << name;
        const engine::Rect r = RectTransform::Of(go)->worldRect();
        const Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
        if (device_.touch) {
            Input::QueueTouch(0, at, TouchPhase::Began);
            Frames(1);
            Input::QueueTouch(0, at, TouchPhase::Ended);
        } else {
            Input::QueueMouseMove(at);
            Input::QueueMouseButton(0, true);
            Frames(1);
            Input::QueueMouseButton(0, false);
        }
        Frames(1);
    }
    // Long enough for the cover and the load that follows it.
    static void AwaitLoad() { Frames(40); }
    static std::string Active() {
        Scene* s = SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    static bool Shown(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        return go && go->activeInHierarchy();
    }

    // Each named part lies on the device's screen and on none of the others.
    static void ExpectOnScreenAndApart(const std::vector<std::string>& parts, const Device& d) {
        const engine::Rect screen{0, 0, static_cast<float>(d.w), static_cast<float>(d.h)};
        std::vector<std::pair<std::string, engine::Rect>> rects;
        for (const std::string& name : parts) {
            GameObject* go = GameObject::Find(name);
            ASSERT_NE(go, nullptr) << name;
            const engine::Rect r = RectTransform::Of(go)->worldRect();
            EXPECT_GE(r.xMin(), screen.xMin()) << name;
            EXPECT_LE(r.xMax(), screen.xMax()) << name;
            EXPECT_GE(r.yMin(), screen.yMin()) << name;
            EXPECT_LE(r.yMax(), screen.yMax()) << name;
            for (const auto& [other, o] : rects) {
                const bool apart = r.xMax() <= o.xMin() + 0.5f || o.xMax() <= r.xMin() + 0.5f ||
                                   r.yMax() <= o.yMin() + 0.5f || o.yMax() <= r.yMin() + 0.5f;
                EXPECT_TRUE(apart) << name << " lies on " << other;
            }
            rects.emplace_back(name, r);
        }
    }
    // A game left unfinished, which the menu offers to continue.
    static void SaveUnfinishedGame() {
        std::string error;
        const std::string url = content::BuiltinPictureUrl(1, &error);
        ASSERT_FALSE(url.empty()) << error;
        Json doc = gameplay::SaveController::ReadDocument();
        doc["saves"].push_back({{"name", "Puzzle_demo_6x4"},
                                {"positions", ""},
                                {"img_path", url},
                                {"game_progress", 40}});
        ASSERT_TRUE(gameplay::SaveController::WriteDocument(doc));
    }
    static engine::Rect RectOf(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        return go ? RectTransform::Of(go)->worldRect() : engine::Rect{};
    }

    Device device_ = kPhone;
    testsupport::TempDataDir dataDir_;
};

struct EntryCase {
    const char* name;
    std::vector<std::string> registered;  // besides the menu and the game
};

class MenuEntries : public MenuSceneTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(MenuEntries, OnlyScenesThatExistGetAnEntryAndEachOpensItsScene) {
    for (const std::string& s : GetParam().registered) SceneManager::Register(s, &EmptyScene);
    Open(kPhone);
    const std::set<std::string> registered(GetParam().registered.begin(),
                                           GetParam().registered.end());
    for (const char* scene : {"Settings", "MyPuzzles", "Import", "Gifts"}) {
        const std::string button = scene == std::string("Settings") ? std::string("SettingsButton")
                                                                    : std::string(scene) + "Button";
        EXPECT_EQ(GameObject::Find(button) != nullptr, registered.count(scene) > 0) << button;
    }
    EXPECT_FALSE(Shown("CataloguePages")) << "no pages: no page container";
    EXPECT_EQ(GameObject::Find("ContinueButton"), nullptr) << "no game was saved";
    ASSERT_NE(GameObject::Find("AccountSlot"), nullptr);

    for (const std::string& scene : GetParam().registered) {
        SceneManager::LoadSceneImmediate(kMenuSceneName);
        Settle();
        Tap(scene == "Settings" ? "SettingsButton" : scene + "Button");
        AwaitLoad();
        EXPECT_EQ(Active(), scene);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuEntries,
    ::testing::Values(EntryCase{"None", {}},
                      EntryCase{"SomeOfThem", {"Settings", "MyPuzzles", "Gifts"}},
                      EntryCase{"All", {"Settings", "MyPuzzles", "Import", "Gifts"}}),
    [](const auto& info) { return std::string(info.param.name); });

class MenuOnDevice : public MenuSceneTest, public ::testing::WithParamInterface<Device> {};

// Every control and picture on screen, none on another, each big enough to hit; the quit
// button on a desktop only.
TEST_P(MenuOnDevice, EveryPartIsOnScreenApartAndLargeEnough) {
    for (const char* s : {"Settings", "MyPuzzles", "Import", "Gifts"})
        SceneManager::Register(s, &EmptyScene);
    Open(GetParam());
    EXPECT_EQ(GameObject::Find("QuitButton") != nullptr, !GetParam().touch);

    std::vector<std::string> parts = {
        "Emblem",          "Coins",        "MusicToggle", "SoundToggle",  "SettingsButton",
        "MyPuzzlesButton", "ImportButton", "GiftsButton", "BuiltinTitle", "SignInButton"};
    // Only a landscape tablet's header, which holds more buttons than its width has room for
    // beside the name, lets the name give way.
    if (GetParam().w != kTablet.w || GetParam().h != kTablet.h) {
        EXPECT_TRUE(Shown("Wordmark"));
    }
    if (Shown("Wordmark")) parts.push_back("Wordmark");
    for (int i = 0; i < content::BuiltinPictureCount(); ++i)
        parts.push_back("OfflinePicture" + std::to_string(i));
    if (!GetParam().touch) parts.push_back("QuitButton");

    ExpectOnScreenAndApart(parts, GetParam());
    const float mm = GetParam().dpi / 25.4f;
    for (const std::string& name : parts) {
        GameObject* go = GameObject::Find(name);
        if (!go || !go->GetComponent<Selectable>() || !GetParam().touch) continue;
        const engine::Rect r = RectTransform::Of(go)->worldRect();
        EXPECT_GE(r.width, 9 * mm - 0.5f) << name << " is too narrow for a finger";
        EXPECT_GE(r.height, 9 * mm - 0.5f) << name << " is too low for a finger";
    }
    std::string shot = std::string(TESSELLAR_BINARY_DIR) + "/menu-" + GetParam().name + ".png";
    Platform::Step();
    std::string error;
    EXPECT_TRUE(Platform::Screenshot(shot, &error)) << error;
}

// A picture drawn for one size and shown at another is blurred or jagged: each is drawn at its
// size on screen, and again when the phone turns.
TEST_P(MenuOnDevice, PicturesAreDrawnAtTheSizeTheyAreShown) {
    Open(GetParam());
    auto check = [](const char* when) {
        int checked = 0;
        for (CrispArt* art : GameObject::FindObjectsOfType<CrispArt>()) {
            auto* image = art->gameObject()->GetComponent<Image>();
            ASSERT_NE(image, nullptr);
            ASSERT_NE(image->sprite, nullptr) << art->gameObject()->name();
            const engine::Rect shown = RectTransform::Of(art->gameObject())->worldRect();
            const engine::Rect drawn = image->sprite->rect();
            // Letterboxed pictures fill the shorter side exactly.
            const bool fits = std::fabs(drawn.width - std::round(shown.width)) <= 1 ||
                              std::fabs(drawn.height - std::round(shown.height)) <= 1;
            EXPECT_TRUE(fits) << art->gameObject()->name() << " " << when << ": drawn "
                              << drawn.width << "x" << drawn.height << ", shown " << shown.width
                              << "x" << shown.height;
            ++checked;
        }
        EXPECT_GT(checked, 10);
    };
    check("at the start");
    Screen::SetSize(GetParam().h, GetParam().w);
    Frames(2);
    check("after turning");
}

// The catalogue's pages and an unfinished game, as the game itself shows them: the continue
// card joins the screen without squeezing the rest. The pages and the pictures keep the sizes
// they have without it, the card's title reads whole, and the header's account button lies clear
// of the coins and the name.
TEST_P(MenuOnDevice, TheContinueCardLeavesTheRestAtItsSize) {
    for (const char* s : {"Settings", "MyPuzzles", "Import", "Gifts"})
        SceneManager::Register(s, &EmptyScene);
    AddMenuPage("Categories", [](GameObject* page) { Label(page, "Categories", {}); });
    AddMenuPage("Offer", [](GameObject* page) { Label(page, "Offer", {}); });
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        Prefs::SetString("Language", language);
        Open(GetParam());
        ASSERT_FALSE(Shown("ContinueButton"));
        const engine::Rect pagesAlone = RectOf("CataloguePages");
        const engine::Rect pictureAlone = RectOf("OfflinePicture0");
        SaveUnfinishedGame();
        SceneManager::LoadSceneImmediate(kMenuSceneName);
        Settle();
        ASSERT_TRUE(Shown("ContinueButton"));

        std::vector<std::string> parts = {"Emblem",         "Coins",          "MusicToggle",
                                          "SoundToggle",    "SettingsButton", "MyPuzzlesButton",
                                          "ImportButton",   "GiftsButton",    "ContinueButton",
                                          "CataloguePages", "BuiltinTitle",   "SignInButton"};
        if (Shown("Wordmark")) parts.push_back("Wordmark");
        if (!GetParam().touch) parts.push_back("QuitButton");
        for (int i = 0; i < content::BuiltinPictureCount(); ++i)
            parts.push_back("OfflinePicture" + std::to_string(i));
        ExpectOnScreenAndApart(parts, GetParam());

        const engine::Rect pages = RectOf("CataloguePages");
        EXPECT_GE(pages.width, pagesAlone.width * 0.8f) << "the catalogue narrowed";
        EXPECT_NEAR(pages.height, pagesAlone.height, pagesAlone.height * 0.35f)
            << "the catalogue lost most of its height";
        const engine::Rect picture = RectOf("OfflinePicture0");
        EXPECT_NEAR(picture.width, pictureAlone.width, pictureAlone.width * 0.35f);
        for (const char* text : {"ContinueButton/Title", "BuiltinTitle/Title"}) {
            auto* t = GameObject::Find(text)->GetComponent<Text>();
            ASSERT_NE(t, nullptr) << text;
            EXPECT_EQ(t->lineCount(), 1) << t->text << " wraps";
            int hidden = 0;
            for (const LaidGlyph& g : t->layout().glyphs) hidden += g.line < 0 ? 1 : 0;
            EXPECT_EQ(hidden, 0) << t->text << " is cut off";
            EXPECT_LE(t->layout().contentWidth, RectOf(text).width + 1) << t->text;
        }
        std::string shot = std::string(TESSELLAR_BINARY_DIR) + "/menu-continue-" + GetParam().name +
                           "-" + language + ".png";
        Platform::Step();
        std::string error;
        EXPECT_TRUE(Platform::Screenshot(shot, &error)) << error;
        Platform::Shutdown();
        Json doc = gameplay::SaveController::ReadDocument();
        gameplay::SaveController::RemoveEntries(doc, "Puzzle_demo_6x4");
        ASSERT_TRUE(gameplay::SaveController::WriteDocument(doc));
    }
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuOnDevice,
                         ::testing::Values(kPhone, kLandscapePhone, kTablet, kMouseTablet,
                                           kDesktop),
                         [](const auto& info) { return std::string(info.param.name); });

struct LanguageCase {
    const char* language;
    Device device;
};

class MenuInLanguage : public MenuSceneTest, public ::testing::WithParamInterface<LanguageCase> {};

// Every text in real glyphs, on one line and inside its box, in each language on the narrowest
// columns (a portrait phone, and the desktop and tablet, whose pictures stand two by two).
TEST_P(MenuInLanguage, EveryTextFitsInWholeGlyphs) {
    for (const char* s : {"Settings", "MyPuzzles", "Import", "Gifts"})
        SceneManager::Register(s, &EmptyScene);
    std::string error;
    const std::string url = content::BuiltinPictureUrl(0, &error);
    Json doc = gameplay::SaveController::ReadDocument();
    doc["saves"].push_back(
        {{"name", "Puzzle_demo_6x4"}, {"positions", ""}, {"img_path", url}, {"game_progress", 10}});
    ASSERT_TRUE(gameplay::SaveController::WriteDocument(doc));
    Prefs::SetString("Language", GetParam().language);
    Open(GetParam().device);
    ASSERT_TRUE(Shown("ContinueButton"));
    int texts = 0;
    for (Text* t : GameObject::FindObjectsOfType<Text>()) {
        if (t->text.empty()) continue;
        ++texts;
        EXPECT_EQ(t->layout().missingGlyphs, 0) << t->text;
        EXPECT_EQ(t->lineCount(), 1) << t->text << " wraps";
        int hidden = 0;
        for (const LaidGlyph& g : t->layout().glyphs) hidden += g.line < 0 ? 1 : 0;
        EXPECT_EQ(hidden, 0) << t->text << " is cut off";
        const engine::Rect box = RectTransform::Of(t->gameObject())->worldRect();
        EXPECT_LE(t->layout().contentWidth, box.width + 1) << t->text << " is wider than its box";
        // Two texts side by side must not run into each other.
        for (Text* u : GameObject::FindObjectsOfType<Text>()) {
            if (u == t || u->text.empty()) continue;
            const engine::Rect other = RectTransform::Of(u->gameObject())->worldRect();
            const bool apart = box.xMax() <= other.xMin() + 1 || other.xMax() <= box.xMin() + 1 ||
                               box.yMax() <= other.yMin() + 1 || other.yMax() <= box.yMin() + 1;
            EXPECT_TRUE(apart) << t->text << " lies on " << u->text;
        }
    }
    EXPECT_GE(texts, 8);
}

std::vector<LanguageCase> EveryLanguageOnNarrowColumns() {
    std::vector<LanguageCase> cases;
    for (const char* language : {"en", "ru", "ko", "ja"})
        for (const Device& d : {kPhone, kTablet, kDesktop}) cases.push_back({language, d});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuInLanguage, ::testing::ValuesIn(EveryLanguageOnNarrowColumns()),
                         [](const auto& info) {
                             return std::string(info.param.language) + "_" + info.param.device.name;
                         });

struct PlayCase {
    Device device;
    int picture;
};

class MenuPlaysBuiltin : public MenuSceneTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(MenuPlaysBuiltin, TheTappedPictureBecomesThePathAndTheGameOpens) {
    // A resume left from an earlier run must not open that game instead.
    Prefs::SetString("StartGame", "Puzzle_old_6x4");
    Open(GetParam().device);
    const int i = GetParam().picture;
    Tap("OfflinePicture" + std::to_string(i));
    AwaitLoad();
    EXPECT_EQ(Active(), "TestScene");
    std::string error;
    const std::string url = content::BuiltinPictureUrl(static_cast<unsigned>(i), &error);
    ASSERT_FALSE(url.empty()) << error;
    EXPECT_EQ(Prefs::GetString("Path"), url);
    EXPECT_TRUE(Files::Exists(url.substr(std::string("file://").size())));
    EXPECT_FALSE(Prefs::HasKey("StartGame"));
    const auto& history = shell::SceneLoader::sceneHistory();
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[history.size() - 2], kMenuSceneName) << "back returns to the menu";
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuPlaysBuiltin,
                         ::testing::Values(PlayCase{kPhone, 0}, PlayCase{kLandscapePhone, 3},
                                           PlayCase{kTablet, 1}, PlayCase{kDesktop, 2}),
                         [](const auto& info) {
                             return std::string(info.param.device.name) + "_" +
                                    std::to_string(info.param.picture);
                         });

TEST_F(MenuSceneTest, TheContinueCardResumesTheUnfinishedGame) {
    std::string error;
    const std::string url = content::BuiltinPictureUrl(1, &error);
    ASSERT_FALSE(url.empty()) << error;
    Json doc = gameplay::SaveController::ReadDocument();
    doc["saves"].push_back(
        {{"name", "Puzzle_demo_6x4"}, {"positions", ""}, {"img_path", url}, {"game_progress", 40}});
    ASSERT_TRUE(gameplay::SaveController::WriteDocument(doc));
    Open(kDesktop);
    ASSERT_TRUE(Shown("ContinueButton"));
    Tap("ContinueButton");
    AwaitLoad();
    EXPECT_EQ(Active(), "TestScene");
    EXPECT_EQ(Prefs::GetString("Path"), url);
    EXPECT_EQ(Prefs::GetString("StartGame"), "Puzzle_demo_6x4");
}

TEST_F(MenuSceneTest, AFinishedGameHasNoContinueCard) {
    std::string error;
    const std::string url = content::BuiltinPictureUrl(1, &error);
    Json doc = gameplay::SaveController::ReadDocument();
    doc["saves"].push_back({{"name", "Puzzle_demo_6x4"},
                            {"positions", ""},
                            {"img_path", url},
                            {"game_progress", 100}});
    ASSERT_TRUE(gameplay::SaveController::WriteDocument(doc));
    Open(kDesktop);
    EXPECT_EQ(GameObject::Find("ContinueButton"), nullptr);
}

TEST_F(MenuSceneTest, PagesShowInTheSwipeContainerWithOneSnapPointEach) {
    AddMenuPage("Categories", [](GameObject* page) { Label(page, "Categories", {}); });
    Open(kPhone);
    ASSERT_TRUE(Shown("CataloguePages"));
    EXPECT_FALSE(Shown("CataloguePages/PageBar")) << "one page needs no bar";
    auto* snap = GameObject::Find("CataloguePages/Pages")->GetComponent<shell::ScrollSnap>();
    ASSERT_NE(snap, nullptr);
    Frames(30);
    EXPECT_EQ(snap->current(), 0);
    const engine::Rect view = RectTransform::Of(GameObject::Find("CataloguePages"))->worldRect();
    const engine::Rect page =
        RectTransform::Of(GameObject::Find("CataloguePages/Pages/Categories"))->worldRect();
    EXPECT_NEAR(page.width, view.width, 1);
    EXPECT_FALSE(std::isnan(page.x));

    AddMenuPage("Offer", {});
    SceneManager::LoadSceneImmediate(kMenuSceneName);
    Settle();
    EXPECT_TRUE(Shown("CataloguePages/PageBar"));
    EXPECT_EQ(GameObject::Find("CataloguePages/Pages")->transform()->childCount(), 2);
}

// A swipe across the pages turns to the next one: the snap settles with that page in view.
TEST_F(MenuSceneTest, ASwipeTurnsToTheNextPage) {
    AddMenuPage("Categories", [](GameObject* page) { Label(page, "Categories", {}); });
    AddMenuPage("Offer", [](GameObject* page) { Label(page, "Offer", {}); });
    Open(kPhone);
    const engine::Rect view = RectTransform::Of(GameObject::Find("CataloguePages"))->worldRect();
    const Vector2 from{view.x + view.width * 0.8f, view.y + view.height / 2};
    const Vector2 to{view.x + view.width * 0.1f, from.y};
    Input::QueueTouch(0, from, TouchPhase::Began);
    Frames(1);
    for (int i = 1; i <= 8; ++i) {
        Input::QueueTouch(0, from + (to - from) * (static_cast<float>(i) / 8), TouchPhase::Moved);
        Frames(1);
    }
    Input::QueueTouch(0, to, TouchPhase::Ended);
    Frames(120);
    auto* snap = GameObject::Find("CataloguePages/Pages")->GetComponent<shell::ScrollSnap>();
    EXPECT_EQ(snap->current(), 1);
    const engine::Rect offer = RectTransform::Of(GameObject::Find("Pages/Offer"))->worldRect();
    EXPECT_NEAR(offer.x + offer.width / 2, view.x + view.width / 2, view.width * 0.02f)
        << "the second page stands in the middle of the view";
}

// On the desktop the mouse turns the pages as well: a drag as a swipe does, a wheel notch over
// the pages (up and down, or sideways) one page, the arrow keys one page.
TEST_F(MenuSceneTest, TheMouseWheelAndArrowKeysTurnThePages) {
    for (const char* name : {"Categories", "Random", "Offer"})
        AddMenuPage(name, [name](GameObject* page) { Label(page, name, {}); });
    Open(kDesktop);
    auto* snap = GameObject::Find("CataloguePages/Pages")->GetComponent<shell::ScrollSnap>();
    const engine::Rect view = RectTransform::Of(GameObject::Find("CataloguePages"))->worldRect();
    const Vector2 middle{view.x + view.width / 2, view.y + view.height / 2};
    ASSERT_EQ(snap->current(), 0);

    const Vector2 from{view.x + view.width * 0.8f, middle.y};
    const Vector2 to{view.x + view.width * 0.4f, middle.y};
    Input::QueueMouseMove(from);
    Frames(1);
    Input::QueueMouseButton(0, true);
    Frames(1);
    for (int i = 1; i <= 4; ++i) {
        Input::QueueMouseMove(from + (to - from) * (static_cast<float>(i) / 4));
        Frames(1);
    }
    Input::QueueMouseButton(0, false);
    Frames(90);
    EXPECT_EQ(snap->current(), 1) << "a drag of less than half a page still turns it";

    struct Step {
        const char* what;
        Vector2 wheel;
        KeyCode key;
        int page;
    };
    const Step steps[] = {
        {"wheel down", {0, -1}, KeyCode::None, 2},
        {"wheel down at the last page", {0, -1}, KeyCode::None, 2},
        {"wheel up", {0, 1}, KeyCode::None, 1},
        {"wheel left", {-1, 0}, KeyCode::None, 0},
        {"wheel right", {1, 0}, KeyCode::None, 1},
        {"Right", {}, KeyCode::Right, 2},
        {"Left", {}, KeyCode::Left, 1},
    };
    Input::QueueMouseMove(middle);
    Frames(1);
    for (const Step& s : steps) {
        if (s.key != KeyCode::None) {
            Input::QueueKey(s.key, true);
            Frames(1);
            Input::QueueKey(s.key, false);
        } else {
            Input::QueueScroll(s.wheel);
        }
        Frames(90);
        EXPECT_EQ(snap->current(), s.page) << s.what;
    }
}

// The switches start as stored (the music off, struck through) and a tap turns them and stores
// the new state. The music switch is the settings' "Music", which the one menu player follows.
TEST_F(MenuSceneTest, TheMusicAndSoundSwitchesShowAndStoreTheirState) {
    Prefs::SetString("Music", "False");
    Open(kDesktop);
    EXPECT_TRUE(Shown("MusicToggle/Off"));
    EXPECT_FALSE(Shown("MusicToggle/Icon"));
    EXPECT_TRUE(Shown("SoundToggle/Icon")) << "no stored value: on";
    shell::MenuMusic* player = shell::MenuMusic::playerInstance.get();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->source, nullptr);
    EXPECT_TRUE(player->source->mute);
    Tap("MusicToggle");
    EXPECT_EQ(Prefs::GetString("Music"), "True");
    EXPECT_FALSE(player->source->mute) << "heard at once";
    EXPECT_EQ(engine::GameObject::FindObjectsOfType<engine::AudioSource>().size(), 2u)
        << "the menu player and the click sounds' player: no second music player";
    EXPECT_TRUE(Shown("MusicToggle/Icon"));
    EXPECT_FALSE(Shown("MusicToggle/Off"));
    Tap("SoundToggle");
    EXPECT_EQ(Prefs::GetInt("SoundPlayer", -1), 0);
    EXPECT_TRUE(Shown("SoundToggle/Off"));
}

// A phone with a notch at the top and a gesture bar at the bottom: nothing goes under either.
TEST_F(MenuSceneTest, EverythingKeepsInsideTheSafeArea) {
    Open(kPhone);
    const engine::Rect safe{0, 90, 1080, 2400 - 90 - 130};
    Screen::safeArea = safe;
    Frames(2);
    int checked = 0;
    for (Selectable* control : GameObject::FindObjectsOfType<Selectable>()) {
        const engine::Rect r = RectTransform::Of(control->gameObject())->worldRect();
        const std::string& name = control->gameObject()->name();
        EXPECT_GE(r.yMin(), safe.yMin() - 0.5f) << name;
        EXPECT_LE(r.yMax(), safe.yMax() + 0.5f) << name;
        ++checked;
    }
    EXPECT_GE(checked, 6);
    const engine::Rect coins = RectTransform::Of(GameObject::Find("Coins"))->worldRect();
    EXPECT_LE(coins.yMax(), safe.yMax() + 0.5f);
}

// The home screen is where the game asks for a rating, a short while after it opens.
TEST_F(MenuSceneTest, AsksForARatingAfterTwelveSeconds) {
    Open(kDesktop);
    Frames(60 * 11);
    EXPECT_FALSE(shell::ReviewRequest::Shared().IsShowing());
    Frames(60 * 2);
    EXPECT_TRUE(shell::ReviewRequest::Shared().IsShowing());
}

// The light look: the ground is the paper white and every text reads on it.
TEST_F(MenuSceneTest, TheLightLookReachesEveryText) {
    for (const char* s : {"Settings", "MyPuzzles", "Import", "Gifts"})
        SceneManager::Register(s, &EmptyScene);
    Open(kTablet);
    shell::ThemeAnimationProperties::StartAnimation(false);
    Frames(40);
    const shell::ThemeColors ground = shell::PaletteColors(shell::ThemeRole::Ground);
    ASSERT_NE(Camera::main(), nullptr);
    const Color bg = Camera::main()->backgroundColor;
    EXPECT_NEAR(bg.r, ground.light.r, 1e-3f);
    EXPECT_NEAR(bg.g, ground.light.g, 1e-3f);
    EXPECT_NEAR(bg.b, ground.light.b, 1e-3f);
    int texts = 0;
    for (Text* t : GameObject::FindObjectsOfType<Text>()) {
        if (t->text.empty()) continue;
        Color c = t->color;
        c.a = 1;
        EXPECT_GE(shell::ContrastRatio(c, ground.light), 4.5f) << t->text;
        ++texts;
    }
    EXPECT_GE(texts, 5);
}

}  // namespace
}  // namespace scenes
