// The set-up's buttons are large enough for a finger, and the game in progress fits its screen: on
// a portrait phone, a landscape phone, a tablet, a 1280 x 720 desktop window (at a desktop's dpi
// and at a high-dpi laptop's, which makes it a phone) every toolbar button lies wholly on the
// screen, none covers another or the hint button, and no tray piece is cut by the screen's edge
// across the strip, whatever the picture's shape (a wide picture cut into few pieces has the widest
// pieces).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_piece.h"
#include "content/demo_pictures.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/screen.h"
#include "engine/ui/selectable.h"
#include "tests/gameplay/e2e_fixture.h"

namespace scenes {
namespace {

using gameplay::e2e::Device;

struct Fit {
    const char* name;
    Device device;
    int pictureWidth, pictureHeight;
    int pieces;
};

class GameLayoutTest : public gameplay::e2e::GameSceneTest,
                       public ::testing::WithParamInterface<Fit> {
  protected:
    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.xMin() < b.xMax() - 0.5f && b.xMin() < a.xMax() - 0.5f &&
               a.yMin() < b.yMax() - 0.5f && b.yMin() < a.yMax() - 0.5f;
    }
    static engine::GameObject* ShownToolbar() {
        for (const char* bar : {"ToolBar", "ToolBarHorizontal", "ToolBarHorizontalTablet"})
            if (engine::GameObject* b = engine::GameObject::Find(std::string("Game/") + bar);
                b && b->activeInHierarchy())
                return b;
        return nullptr;
    }
};

TEST_P(GameLayoutTest, ToolbarButtonsAndTrayPiecesLieWhollyOnTheScreen) {
    const Fit& f = GetParam();
    const std::string picture = dataDir_ / "shape.png";
    auto tex = content::MakeDemoPicture(f.pictureWidth, f.pictureHeight,
                                        content::DemoPattern::Mixed, 7, "shape");
    ASSERT_TRUE(engine::Files::WriteAllBytes(picture, tex->EncodeToPNG()));
    engine::Prefs::SetString("Path", "file://" + picture);
    Open(f.device);
    // The set-up's buttons are big enough to hit with a finger (about 7 mm), in either
    // orientation: the portrait column shown whole on a landscape phone made them 4 mm tall.
    // A mouse needs no such room.
    for (const char* name : {"SmoothButton", "RotationToggle", "StartButton"}) {
        if (!f.device.touch) break;
        const float px = engine::RectTransform::Of(Ui(name))->worldRect().height;
        EXPECT_GE(px / f.device.dpi * 25.4f, 6.5f) << name << " is " << px << " pixels tall";
    }
    board::PuzzleController* pc = SetUpGame(f.pieces, false);
    ASSERT_NE(pc, nullptr);
    ShotIfAsked("layout", f.name);
    const float w = static_cast<float>(engine::Screen::width);
    const float h = static_cast<float>(engine::Screen::height);

    engine::GameObject* bar = ShownToolbar();
    ASSERT_NE(bar, nullptr);
    engine::Transform* hintT = bar->transform()->Find("Strip/HintButton");
    ASSERT_NE(hintT, nullptr);
    const engine::Rect hint = engine::RectTransform::Of(hintT->gameObject())->worldRect();
    std::vector<std::pair<std::string, engine::Rect>> seen;
    for (engine::Button* b : bar->GetComponentsInChildren<engine::Button>()) {
        const std::string name = b->gameObject()->name();
        const engine::Rect r = engine::RectTransform::Of(b->gameObject())->worldRect();
        EXPECT_TRUE(r.xMin() >= -0.5f && r.yMin() >= -0.5f && r.xMax() <= w + 0.5f &&
                    r.yMax() <= h + 0.5f)
            << name << " runs off the screen";
        if (name != "HintButton") {
            EXPECT_FALSE(Overlap(r, hint)) << "the hint button covers " << name;
        }
        for (const auto& [other, o] : seen)
            EXPECT_FALSE(Overlap(r, o)) << name << " covers " << other;
        seen.emplace_back(name, r);
    }
    EXPECT_GE(seen.size(), 10u);

    // Across the strip every tray piece shows whole; along it the row may run on past the
    // screen's end, where a swipe brings it in.
    ASSERT_FALSE(pc->parkedPieces.empty());
    const bool portrait = w < h;
    for (int id : pc->parkedPieces) {
        const engine::Bounds b = board::PieceBounds(*pc->pieces[static_cast<size_t>(id)]);
        const engine::Vector2 lo = ScreenOf(b.min()), hi = ScreenOf(b.max());
        if (portrait) {
            EXPECT_GE(lo.y, -0.5f) << "tray piece " << id << " is cut by the bottom edge";
        } else {
            EXPECT_LE(hi.x, w + 0.5f) << "tray piece " << id << " is cut by the right edge";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GameLayoutTest,
    ::testing::Values(Fit{"portrait_phone", {1080, 2400, 400}, 1200, 800, 24},
                      Fit{"portrait_phone_wide_picture", {1080, 2400, 400}, 2400, 800, 6},
                      Fit{"landscape_phone", {2400, 1080, 400}, 1200, 800, 24},
                      Fit{"landscape_phone_wide_picture", {2400, 1080, 400}, 2400, 800, 6},
                      Fit{"tablet", {2048, 1536, 264}, 1200, 800, 24},
                      Fit{"tablet_wide_picture", {2048, 1536, 264}, 2400, 800, 6},
                      Fit{"desktop", {1280, 720, 96, false}, 1200, 800, 24},
                      Fit{"desktop_wide_picture", {1280, 720, 96, false}, 2400, 800, 6},
                      Fit{"desktop_high_dpi", {1280, 720, 300, false}, 1200, 800, 24}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
