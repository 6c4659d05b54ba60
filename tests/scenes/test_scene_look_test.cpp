// The game scene as a player sees it on a portrait phone, a landscape phone, a tablet and a
// 1280 x 720 desktop window with a mouse: the set-up screen shows the chosen picture under the
// grid of the chosen count and shape, and marks the chosen shape; in the game, the Grid button
// shows the outlines and that it is on, and a held piece is drawn lifted with its shadow.
// Screenshots of each step go to the build directory.
#include <gtest/gtest.h>

#include <string>

#include "board/grid_controller.h"
#include "engine/platform/headless_input.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "gameplay/piece_feedback.h"
#include "gameplay/runtime_generation.h"
#include "tests/gameplay/e2e_fixture.h"

namespace scenes {
namespace {

using engine::HeadlessInput;
using engine::Platform;
using engine::Vector2;
using gameplay::e2e::Device;

struct Look {
    const char* name;
    Device device;
    bool mouse;
};

class SceneLookTest : public gameplay::e2e::GameSceneTest,
                      public ::testing::WithParamInterface<Look> {
  protected:
    void OpenDevice() {
        const Look& l = GetParam();
        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Headless;
        o.width = l.device.width;
        o.height = l.device.height;
        o.dpi = l.device.dpi;
        o.touchScreen = !l.mouse;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        engine::SceneManager::LoadSceneImmediate(kTestSceneName);
        Frames(3);
    }
    // A tap with a finger, or a click with the mouse.
    void Press(Vector2 at) {
        if (GetParam().mouse) {
            HeadlessInput::MoveMouse(at);
            Platform::Step();
            HeadlessInput::PressMouse(at);
            Platform::Step();
            HeadlessInput::ReleaseMouse(at, 0);
            Platform::Step();
        } else {
            Tap(at);
        }
        Platform::Step();
    }
    void Shot(const std::string& what) {
        std::string error;
        EXPECT_TRUE(Platform::Screenshot(
            std::string(TESSELLAR_BINARY_DIR) + "/look-" + what + "-" + GetParam().name + ".png",
            &error))
            << error;
    }
    static engine::Color Ground(const std::string& path) {
        return Ui(path)->GetComponent<engine::Image>()->color;
    }
    static engine::GameObject* ToolButton(const char* name) {
        for (const char* bar : {"ToolBar", "ToolBarHorizontal", "ToolBarHorizontalTablet"}) {
            engine::GameObject* b = engine::GameObject::Find(std::string("Game/") + bar);
            if (b && b->activeInHierarchy())
                if (engine::Transform* t = b->transform()->Find(std::string("Strip/") + name))
                    return t->gameObject();
        }
        ADD_FAILURE() << "no " << name << " on the toolbar on screen";
        return nullptr;
    }
};

TEST_P(SceneLookTest, SetUpScreenAndAGameInProgress) {
    OpenDevice();
    // The hints panel states its offer (count and price) once, not again on its button.
    int offers = 0;
    for (engine::Text* t : engine::GameObject::FindObjectsOfType<engine::Text>(true)) {
        bool inPanel = false;
        for (engine::Transform* p = t->transform(); p; p = p->parent())
            inPanel = inPanel || p->gameObject()->name() == "HintsPanel";
        if (inPanel && t->text.find("90") != std::string::npos) ++offers;
    }
    EXPECT_EQ(offers, 1);
    // The chosen picture arrives and the grid is drawn over it, in the picture's shape.
    for (int i = 0; i < 60 && !Ui("Picture")->GetComponent<engine::RawImage>()->enabled(); ++i)
        Frames(1);
    auto* picture = Ui("Picture")->GetComponent<engine::RawImage>();
    ASSERT_TRUE(picture->enabled());
    ASSERT_NE(picture->texture, nullptr);
    const engine::Rect shown = engine::RectTransform::Of(picture->gameObject())->rect();
    EXPECT_NEAR(shown.width / shown.height, 1200.f / 800.f, 0.02f);
    auto* grid = Ui("GridPreview")->GetComponent<engine::RawImage>();
    ASSERT_NE(grid->texture, nullptr);
    const auto smoothGrid = grid->texture;

    const engine::Color smoothChosen = Ground("SmoothButton");
    EXPECT_NE(smoothChosen, Ground("SquareButton"));
    Press(CenterOf(Ui("SquareButton")));
    EXPECT_EQ(Ground("SquareButton"), smoothChosen);
    EXPECT_NE(Ground("SmoothButton"), smoothChosen);
    EXPECT_NE(grid->texture, smoothGrid);
    EXPECT_NE(grid->texture->GetPixels32(), smoothGrid->GetPixels32());

    // 24 pieces: a wheel notch with the mouse, a swipe with a finger.
    if (GetParam().mouse) {
        engine::GameObject* counts = Ui("PieceCounts");
        HeadlessInput::MoveMouse(CenterOf(counts));
        Platform::Step();
        HeadlessInput::Scroll({0, 1});
        Frames(60);
        EXPECT_EQ(counts->GetComponent<engine::Carousel>()->currentIndex(), 1);
        Shot("setup");
        Press(CenterOf(Ui("StartButton")));
        for (int i = 0; i < 300 && !(Controller() && Controller()->enabled() && Board()); ++i)
            Frames(1);
        Frames(30);
    } else {
        Frames(20);
        Shot("setup");
        ASSERT_NE(SetUpGame(24, false), nullptr);
    }
    board::PuzzleController* pc = Board();
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(pc->pieces.size(), 24u);

    // The grid: outlines shown and the button says so.
    engine::GameObject* gridButton = ToolButton("GridButton");
    ASSERT_NE(gridButton, nullptr);
    const engine::Color off = gridButton->GetComponent<engine::Image>()->color;
    Press(CenterOf(gridButton));
    auto* outlines = pc->GetComponent<board::GridController>();
    ASSERT_TRUE(outlines->click);
    EXPECT_TRUE(outlines->grid->activeSelf());
    EXPECT_GT(outlines->grid->transform()->childCount(), 12);
    Frames(2);
    EXPECT_NE(gridButton->GetComponent<engine::Image>()->color, off);

    // Take a piece out of the tray, carry it over the board and look at it lifted there.
    int held = -1;
    for (int id : pc->parkedPieces)
        if (held < 0 && OnScreen(ScreenOf(CenterOfPiece(*pc->pieces[id])), 40)) held = id;
    ASSERT_GE(held, 0) << "no tray piece on screen";
    const Vector2 at = ScreenOf(CenterOfPiece(*pc->pieces[held]));
    const Vector2 to(engine::Screen::width * 0.45f, engine::Screen::height * 0.55f);
    if (GetParam().mouse) {
        HeadlessInput::MoveMouse(at);
        Platform::Step();
        HeadlessInput::PressMouse(at);
    } else {
        HeadlessInput::TouchBegin(0, at);
    }
    Platform::Step();
    for (int i = 1; i <= 30; ++i) {
        const Vector2 p = at + (to - at) * (i / 30.f);
        if (GetParam().mouse)
            HeadlessInput::MoveMouse(p);
        else
            HeadlessInput::TouchMove(0, p);
        Platform::Step();
    }
    Frames(10);  // held still: the tilt settles
    ASSERT_EQ(pc->currentPiece, held);
    auto* feedback = engine::GameObject::FindObjectOfType<gameplay::PieceFeedback>();
    ASSERT_NE(feedback, nullptr);
    EXPECT_FLOAT_EQ(feedback->lift(), 1);
    int shadows = 0;
    for (auto* r : engine::GameObject::FindObjectsOfType<engine::SpriteRenderer>())
        if (r->gameObject()->name() == "LiftShadow" && r->enabled()) ++shadows;
    EXPECT_GE(shadows, 1);
    Shot("game");
    // The shadow lies under the piece, never over it: the piece looks the same without it.
    const Vector2 centre = ScreenOf(CenterOfPiece(*pc->pieces[held]));
    const auto withShadow = Platform::CaptureScreen();
    const engine::Color shadowColor = feedback->shadowColor;
    feedback->shadowColor.a = 0;
    Platform::Step();
    const auto without = Platform::CaptureScreen();
    feedback->shadowColor = shadowColor;
    ASSERT_TRUE(withShadow && without);
    for (const Vector2 d : {Vector2(0, 0), Vector2(8, -8), Vector2(-8, 8)}) {
        const int x = static_cast<int>(centre.x + d.x), y = static_cast<int>(centre.y + d.y);
        const engine::Color a = withShadow->GetPixel(x, y), b = without->GetPixel(x, y);
        EXPECT_NEAR(a.r, b.r, 0.02f) << "the shadow darkens its own piece at " << x << "," << y;
        EXPECT_NEAR(a.g, b.g, 0.02f);
        EXPECT_NEAR(a.b, b.b, 0.02f);
    }
    if (GetParam().mouse)
        HeadlessInput::ReleaseMouse(to, 0);
    else
        HeadlessInput::TouchEnd(0, to);
    Frames(20);
    EXPECT_EQ(pc->currentPiece, -1);
    EXPECT_FLOAT_EQ(feedback->lift(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, SceneLookTest,
                         ::testing::Values(Look{"portrait_phone", {1080, 2400, 400}, false},
                                           Look{"landscape_phone", {2400, 1080, 400}, false},
                                           Look{"tablet", {2048, 1536, 264}, false},
                                           Look{"desktop", {1280, 720, 96}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
