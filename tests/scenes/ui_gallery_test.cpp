// The UI gallery runs headless on a portrait phone, a landscape tablet and a desktop window:
// every card is on screen and inside it, its texts have all their glyphs, and its widgets
// answer a tap. Screenshots go to the build directory for a person to look at.
#include "scenes/ui_gallery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/io/files.h"
#include "engine/platform/headless_input.h"
#include "engine/platform/platform.h"
#include "engine/platform/render_context.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "engine/ui/utf8.h"

namespace scenes {
namespace {

using namespace engine;

struct Device {
    const char* name;
    int w, h;
    float dpi;
    bool touch;
};

class UiGalleryTest : public ::testing::TestWithParam<Device> {
  protected:
    void SetUp() override {
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("tessellar-gallery-" + std::to_string(getpid()));
        std::filesystem::create_directories(dataDir_);
        Files::SetPersistentDataPath(dataDir_.string());
        World::Reset();
        const Device& d = GetParam();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = d.w;
        o.height = d.h;
        o.dpi = d.dpi;
        o.touchScreen = d.touch;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        RegisterUiGallery();
        SceneManager::LoadSceneImmediate(kUiGallerySceneName);
        Platform::RunFrames(40);
    }
    void TearDown() override {
        Platform::Shutdown();
        World::Reset();
        DrawPasses::Clear();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
    // A tap the way the device makes one: a finger on a touch screen, else the mouse.
    static void Tap(Vector2 at) {
        if (GetParam().touch) {
            HeadlessInput::TouchBegin(0, at);
            Platform::Step();
            HeadlessInput::TouchEnd(0, at);
            Platform::Step();
        } else {
            HeadlessInput::PressMouse(at);
            Platform::Step();
            HeadlessInput::ReleaseMouse();
            Platform::Step();
        }
    }
    std::filesystem::path dataDir_;
};

TEST_P(UiGalleryTest, EveryCardShowsWholeOnScreen) {
    const Device& d = GetParam();
    std::string shot = std::string(TESSELLAR_BINARY_DIR) + "/ui-gallery-" + d.name + ".png";
    std::string error;
    ASSERT_TRUE(Platform::Screenshot(shot, &error)) << error;

    GameObject* content = GameObject::Find("Canvas/Gallery/Content");
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->transform()->childCount(), 10);
    Rect screen{0, 0, float(d.w), float(d.h)};
    for (Transform* cell : content->transform()->children()) {
        Rect card = RectTransform::Of(cell->GetChild(0)->gameObject())->worldRect();
        EXPECT_GE(card.xMin(), screen.xMin() - 0.5f) << cell->gameObject()->name();
        EXPECT_LE(card.xMax(), screen.xMax() + 0.5f) << cell->gameObject()->name();
        EXPECT_GE(card.yMin(), screen.yMin() - 0.5f) << cell->gameObject()->name();
        EXPECT_LE(card.yMax(), screen.yMax() + 0.5f) << cell->gameObject()->name();
        // Readable: a card is never shown below half its designed size.
        EXPECT_GT(card.width, 200) << cell->gameObject()->name();
    }
    // Every text renders with real glyphs.
    for (Text* t : GameObject::FindObjectsOfType<Text>()) {
        if (t->text.empty()) continue;
        EXPECT_EQ(t->layout().missingGlyphs, 0) << t->text;
    }
}

TEST_P(UiGalleryTest, TheButtonCountsTapsAndTheSwitchSlides) {
    GameObject* press = GameObject::Find("Canvas/Gallery/Content/Buttons/Card/Body/Press me");
    ASSERT_NE(press, nullptr);
    Tap(RectTransform::Of(press)->worldRect().center());
    Text* counter =
        GameObject::Find("Canvas/Gallery/Content/Buttons/Card/Body/Text")->GetComponent<Text>();
    EXPECT_EQ(counter->text, "Clicked 1 times");

    GameObject* sw =
        GameObject::Find("Canvas/Gallery/Content/Toggles and switches/Card/Body/PushEnabled");
    ASSERT_NE(sw, nullptr);
    auto* toggle = sw->GetComponent<Toggle>();
    ASSERT_FALSE(toggle->isOn());
    Vector2 track =
        RectTransform::Of(sw->transform()->Find("Track")->gameObject())->worldRect().center();
    Tap(track);
    Platform::RunFrames(30);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_NEAR(sw->GetComponent<ToggleSwitch>()->position(), 1, 1e-5f);
}

TEST_P(UiGalleryTest, TypingSwipingAndScrollingAsAPlayerWould) {
    const Device& d = GetParam();
    auto find = [](const char* path) {
        GameObject* go = GameObject::Find(std::string("Canvas/Gallery/Content/") + path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    };
    auto centre = [](GameObject* go) { return RectTransform::Of(go)->worldRect().center(); };
    auto drag = [&](Vector2 from, Vector2 to) {
        if (d.touch)
            HeadlessInput::DragTouch(0, from, to, 12);
        else
            HeadlessInput::DragMouse(from, to, 12);
    };

    GameObject* mail = find("Input fields/Card/Body/Email");
    Tap(centre(mail));
    auto* field = mail->GetComponent<InputField>();
    ASSERT_TRUE(field->isFocused());
    HeadlessInput::TypeText("player@example.com");
    Platform::Step();
    EXPECT_EQ(field->text(), "player@example.com");

    GameObject* carouselView = find("Snapping carousel/Card/Body/Carousel");
    Rect cv = RectTransform::Of(carouselView)->worldRect();
    drag({cv.center().x + cv.width * 0.3f, cv.center().y},
         {cv.center().x - cv.width * 0.3f, cv.center().y});
    Platform::RunFrames(45);
    auto* carousel = carouselView->GetComponent<Carousel>();
    EXPECT_TRUE(carousel->settled());
    EXPECT_GE(carousel->currentIndex(), 1);

    GameObject* pages = find("Page swipe/Card/Body/Pages");
    Rect pv = RectTransform::Of(pages)->worldRect();
    drag({pv.center().x + pv.width * 0.35f, pv.center().y},
         {pv.center().x - pv.width * 0.35f, pv.center().y});
    Platform::RunFrames(45);
    EXPECT_EQ(pages->GetComponent<PageSwipe>()->currentPage(), 1);

    GameObject* list = find("Scroll view/Card/Body/Scroll View");
    Rect lv = RectTransform::Of(list)->worldRect();
    drag({lv.center().x, lv.yMin() + lv.height * 0.2f},
         {lv.center().x, lv.yMax() - lv.height * 0.1f});
    Platform::RunFrames(20);
    EXPECT_GT(list->GetComponent<ScrollRect>()->contentOffset().y, lv.height * 0.2f / 2);

    std::string shot = std::string(TESSELLAR_BINARY_DIR) + "/ui-gallery-" + d.name + "-used.png";
    std::string error;
    EXPECT_TRUE(Platform::Screenshot(shot, &error)) << error;
}

INSTANTIATE_TEST_SUITE_P(Devices, UiGalleryTest,
                         ::testing::Values(Device{"phone-portrait", 1080, 2400, 400, true},
                                           Device{"phone-landscape", 2400, 1080, 400, true},
                                           Device{"tablet-landscape", 2048, 1536, 264, true},
                                           Device{"desktop", 1280, 720, 96, false}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace scenes
