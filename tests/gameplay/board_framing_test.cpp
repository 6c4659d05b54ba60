// Board framing: the whole board in view, centred in what the UI bands leave of the screen, on
// every screen shape, and framed again when the screen turns.
#include "gameplay/board_framing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/camera_controller.h"
#include "tests/gameplay/tray_fixture.h"

namespace gameplay::testing {
namespace {

class BoardFramingTest : public TrayTest {
  protected:
    void SetUp() override {
        TrayTest::SetUp();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();  // a canvas unit is a pixel
    }

    // A band along one edge of the screen: `edge` 'T', 'B', 'L' or 'R', `depth` pixels deep.
    engine::GameObject* Band(char edge, float depth) {
        engine::GameObject* go =
            engine::GameObject::Create(std::string("Band") + edge, canvas->transform());
        auto* rt = engine::RectTransform::Of(go);
        const bool across = edge == 'T' || edge == 'B';
        const engine::Vector2 a = edge == 'T'   ? engine::Vector2(0, 1)
                                  : edge == 'B' ? engine::Vector2(0, 0)
                                  : edge == 'L' ? engine::Vector2(0, 0)
                                                : engine::Vector2(1, 0);
        const engine::Vector2 b = across ? engine::Vector2(1, a.y) : engine::Vector2(a.x, 1);
        rt->setAnchors(a, b);
        rt->setPivot(a);
        rt->setSizeDelta(across ? engine::Vector2(0, depth) : engine::Vector2(depth, 0));
        rt->setAnchoredPosition({0, 0});
        return go;
    }

    BoardFraming* Framing(const std::vector<engine::GameObject*>& bands) {
        auto* f = engine::GameObject::Create("Framing")->AddComponent<BoardFraming>();
        f->camera = cam;
        for (engine::GameObject* b : bands) f->bands.emplace_back(b);
        return f;
    }

    // The board's box on the screen, in pixels.
    engine::Rect OnScreen() const {
        const engine::Bounds& b = board->puzzleBounds;
        const engine::Vector3 lo = cam->WorldToScreenPoint(b.min());
        const engine::Vector3 hi = cam->WorldToScreenPoint(b.max());
        return engine::Rect(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x),
                            std::abs(hi.y - lo.y));
    }

    // The board lies whole inside `area` and its centre on the area's centre (to a pixel).
    void ExpectFramedIn(engine::Rect area, const std::string& what) {
        const engine::Rect r = OnScreen();
        EXPECT_GE(r.xMin(), area.xMin() - 0.5f) << what;
        EXPECT_GE(r.yMin(), area.yMin() - 0.5f) << what;
        EXPECT_LE(r.xMax(), area.xMax() + 0.5f) << what;
        EXPECT_LE(r.yMax(), area.yMax() + 0.5f) << what;
        EXPECT_NEAR(r.center().x, area.center().x, 1) << what;
        EXPECT_NEAR(r.center().y, area.center().y, 1) << what;
        // Framed, not lost in a corner: the board fills the area along one side or the other.
        EXPECT_GT(std::max(r.width / area.width, r.height / area.height), 0.8f) << what;
    }

    engine::GameObject* canvas = nullptr;
};

TEST_F(BoardFramingTest, TheBoardIsFramedInWhatTheBandsLeaveOnEveryScreen) {
    struct Case {
        const char* name;
        int w, h;
        float dpi;
        std::vector<std::pair<char, float>> bands;
        engine::Rect area;  // what the bands leave, in pixels
    };
    // clang-format off
    const Case cases[] = {
        {"portrait, strip on top, tray below", 1080, 2400, 400, {{'T', 300}, {'B', 500}},
         engine::Rect(0, 500, 1080, 1600)},
        {"landscape, strip left, tray right", 2400, 1080, 400, {{'L', 200}, {'R', 600}},
         engine::Rect(200, 0, 1600, 1080)},
        {"desktop, no bands", 1280, 720, 96, {}, engine::Rect(0, 0, 1280, 720)},
        // Bands that leave less than a quarter of the screen are not framed around.
        {"bands leaving a sliver", 1280, 720, 96, {{'L', 500}, {'R', 600}},
         engine::Rect(0, 0, 1280, 720)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SetUp();
        SetScreen(c.w, c.h, c.dpi);
        std::vector<engine::GameObject*> bands;
        for (const auto& [edge, depth] : c.bands) bands.push_back(Band(edge, depth));
        Framing(bands);
        MakePuzzle(4, 3, false);
        Frame();
        ExpectFramedIn(c.area, c.name);
        TearDown();
    }
}

TEST_F(BoardFramingTest, AHiddenBandLeavesItsEdgeFree) {
    engine::GameObject* top = Band('T', 400);
    engine::GameObject* bottom = Band('B', 600);
    bottom->SetActive(false);
    BoardFraming* framing = Framing({top, bottom});
    MakePuzzle(4, 3, false);
    Frame();
    ExpectFramedIn(engine::Rect(0, 0, 1080, 2000), "bottom band hidden");
    EXPECT_EQ(BoardArea(framing->bands), engine::Rect(0, 0, 1080, 2000));
}

TEST_F(BoardFramingTest, ATurnedScreenIsFramedAgainAndTheControllerTakesTheFraming) {
    auto* controller = cam->gameObject()->AddComponent<CameraController>();
    BoardFraming* framing = Framing({Band('L', 150)});
    framing->cameraController = controller;
    MakePuzzle(5, 4, false);
    Frame();
    const float portraitSize = cam->orthographicSize;
    EXPECT_EQ(controller->defaultPositions, cam->transform()->position());
    EXPECT_FLOAT_EQ(controller->verticalZoomLimits.x, 0.5f * portraitSize);
    ExpectFramedIn(engine::Rect(150, 0, 930, 2400), "portrait");

    SetScreen(2400, 1080, 400);
    Frame();
    EXPECT_NE(cam->orthographicSize, portraitSize);
    ExpectFramedIn(engine::Rect(150, 0, 2250, 1080), "turned");
    EXPECT_EQ(controller->defaultPositions, cam->transform()->position());
}

TEST_F(BoardFramingTest, NothingMovesWithoutABoard) {
    Framing({});
    const engine::Vector3 at = cam->transform()->position();
    Frames(3);
    EXPECT_EQ(cam->transform()->position(), at);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 6);
}

}  // namespace
}  // namespace gameplay::testing
