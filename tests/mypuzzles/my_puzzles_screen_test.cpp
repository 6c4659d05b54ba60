// The My puzzles screen on a phone, a tablet and a desktop window, played by taps: the panels
// fit the screen below the tabs, the tabs switch the lists, edit mode makes room for its bar,
// and a selected game is deleted through the confirmation. With TESSELLAR_MYPUZZLES_SHOTS set
// to a folder, each step is also written there as a PNG (dark and light) to look at.
#include <cstdlib>

#include "content/demo_pictures.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render_context.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "my_puzzles_fixture.h"
#include "scenes/menu_scene.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/scene_loader.h"
#include "shell/theme.h"

namespace mypuzzles::testing {
namespace {

struct Device {
    const char* name;
    int w, h;
    float dpi;
    bool touch;
};
constexpr Device kDevices[] = {{"phone", 1080, 2400, 400, true},
                               {"landscape_phone", 2400, 1080, 400, true},
                               {"tablet", 2048, 1536, 264, true},
                               {"desktop", 1280, 720, 96, false}};

class ScreenTest : public MyPuzzlesTest, public ::testing::WithParamInterface<Device> {
  protected:
    void TearDown() override {
        engine::Platform::Shutdown();
        engine::DrawPasses::Clear();
        shell::ThemeAnimationProperties::Reset();
        shell::LanguageJSONUltimateDigitalSuperEditionParser::Instance()->Reset();
        MyPuzzlesTest::TearDown();
    }
    void SaveSome() {
        const std::vector<std::pair<Played, content::DemoPattern>> games = {
            {{.placed = -1, .time = 59.5, .url = {}}, content::DemoPattern::Shapes},
            {{.placed = -1, .time = 3725, .timer = false, .url = {}}, content::DemoPattern::Noise},
            {{.cols = 6, .rows = 4, .placed = -1, .time = 360000, .url = {}},
             content::DemoPattern::Gradient},
            {{.cols = 6, .rows = 4, .placed = 9, .url = {}}, content::DemoPattern::Noise},
            {{.placed = 2, .url = {}}, content::DemoPattern::Shapes},
        };
        int seed = 3;
        for (auto [p, pattern] : games) {
            const std::string file = Data("Photos/photo" + std::to_string(seed) + ".png");
            std::filesystem::create_directories(Data("Photos"));
            auto pic = content::MakeDemoPicture(480, 360, pattern, static_cast<uint32_t>(seed++));
            ASSERT_TRUE(engine::Files::WriteAllBytes(file, pic->EncodeToPNG()));
            p.url = Url(file);
            names.push_back(SaveGame(p));
        }
    }
    void Open(const Device& d) {
        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Headless;
        o.width = d.w;
        o.height = d.h;
        o.dpi = d.dpi;
        o.touchScreen = d.touch;
        o.drawOnlyForCaptures = true;
        std::string error;
        ASSERT_TRUE(engine::Platform::Init(o, &error)) << error;
        onPlatform = true;
    }
    static engine::Rect RectOf(engine::GameObject* go) {
        engine::Canvas::ForceUpdateCanvases();
        return engine::RectTransform::Of(go)->worldRect();
    }
    void Tap(engine::GameObject* go) {
        const engine::Rect r = RectOf(go);
        const engine::Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
        if (GetParam().touch) {
            engine::Input::QueueTouch(0, at, engine::TouchPhase::Began);
            Step(1);
            engine::Input::QueueTouch(0, at, engine::TouchPhase::Ended);
        } else {
            engine::Input::QueueMouseMove(at);
            engine::Input::QueueMouseButton(0, true);
            Step(1);
            engine::Input::QueueMouseButton(0, false);
        }
        Step(2);
    }
    void Shot(const std::string& what) {
        const char* dir = std::getenv("TESSELLAR_MYPUZZLES_SHOTS");
        if (!dir) return;
        const std::string look = shell::ThemeAnimationProperties::IsDark() ? "dark" : "light";
        std::string error;
        EXPECT_TRUE(engine::Platform::Screenshot(
            std::string(dir) + "/" + GetParam().name + "_" + look + "_" + what + ".png", &error))
            << error;
    }
    // Every panel in view lies inside the screen's width and below the tabs.
    void ExpectPanelsFit(Role role, float below) {
        for (engine::GameObject* p : Panels(role)) {
            const engine::Rect r = RectOf(p);
            if (r.y + r.height < 0) continue;  // scrolled below the screen
            EXPECT_GE(r.x, 0) << p->name();
            EXPECT_LE(r.x + r.width, static_cast<float>(GetParam().w) + 0.5f) << p->name();
            EXPECT_LE(r.y + r.height, below + 0.5f) << p->name();
            EXPECT_GT(r.width, 0);
        }
    }
    std::vector<std::string> names;
};

TEST_P(ScreenTest, TabsEditAndDeleteByTaps) {
    SaveSome();
    Open(GetParam());
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        engine::Prefs::SetBool("Theme", dark);
        OpenScreen();
        WaitForLists();
        Step(40);  // the cover over a new screen fades out and lets taps through
        engine::GameObject* tabs = engine::GameObject::Find("Tabs");
        ASSERT_NE(tabs, nullptr);
        const float tabsBottom = RectOf(tabs).y;
        EXPECT_EQ(PanelNames(Role::Finished).size(), 3u);
        ExpectPanelsFit(Role::Finished, tabsBottom);
        Shot("finished");

        Tap(engine::GameObject::Find("UnfinishedTab"));
        EXPECT_FALSE(System()->listSwitcher->doneInView);
        ExpectPanelsFit(Role::Unfinished, tabsBottom);
        Shot("unfinished");

        Tap(engine::GameObject::Find("EditButton"));
        ASSERT_TRUE(System()->ed);
        // The bar sits in the room the lists left: above the first panel, below the tabs.
        const engine::Rect bar = RectOf(System()->countPanel.get());
        EXPECT_LE(bar.y + bar.height, tabsBottom + 0.5f);
        ExpectPanelsFit(Role::Unfinished, bar.y);
        engine::GameObject* victim = Panel(names[3]);
        Tap(Child(victim, "edit/SelectButton"));
        EXPECT_EQ(System()->selectedCount(), 1);
        Shot("edit");

        Tap(engine::GameObject::Find("DeleteButton"));
        ASSERT_TRUE(System()->panel.IsOpen());
        Shot("confirm");
        Tap(System()->panel.dialog()->button(0)->gameObject());  // Cancel
        EXPECT_EQ(SavedNames().size(), 5u);

        // Light look: delete for real, then the tab shows the one that is left.
        if (!dark) {
            Tap(engine::GameObject::Find("DeleteButton"));
            ASSERT_TRUE(System()->panel.IsOpen());
            Tap(System()->panel.dialog()->button(1)->gameObject());
            EXPECT_EQ(SavedNames().size(), 4u);
            EXPECT_EQ(PanelNames(Role::Unfinished), (std::vector<std::string>{names[4]}));
            Shot("deleted");
        }
    }
}

// From the home screen's entry in and, by the screen's back button, out again: the back history
// returns to the menu.
using FlowTest = ScreenTest;
TEST_P(FlowTest, TheMenuEntryOpensTheScreenAndBackReturns) {
    shell::SceneLoader::ClearHistory();
    scenes::ClearMenuPages();
    scenes::RegisterMenuScene();
    scenes::RegisterMyPuzzlesScene();
    SaveSome();
    Open(GetParam());
    engine::SceneManager::LoadScene(scenes::kMenuSceneName);
    Step(40);
    engine::GameObject* entry = engine::GameObject::Find("MyPuzzlesButton");
    ASSERT_NE(entry, nullptr);
    Tap(entry);
    Step(40);  // the loader's cover, then the new screen
    ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), scenes::kMyPuzzlesSceneName);
    WaitForLists();
    EXPECT_EQ(PanelNames(Role::Finished).size(), 3u);
    Step(40);
    // In edit mode the back key leaves edit mode first and the screen stays.
    Tap(engine::GameObject::Find("EditButton"));
    ASSERT_TRUE(System()->ed);
    engine::Input::QueueKey(engine::KeyCode::Escape, true);
    Step(1);
    engine::Input::QueueKey(engine::KeyCode::Escape, false);
    Step(40);
    ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), scenes::kMyPuzzlesSceneName);
    EXPECT_FALSE(System()->ed);
    Tap(engine::GameObject::Find("BackButton"));
    Step(40);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), scenes::kMenuSceneName);
    shell::SceneLoader::ClearHistory();
    scenes::ClearMenuPages();
}
INSTANTIATE_TEST_SUITE_P(Phone, FlowTest, ::testing::Values(kDevices[0]),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Devices, ScreenTest, ::testing::ValuesIn(kDevices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mypuzzles::testing
