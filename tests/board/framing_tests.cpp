// Board framing: the backdrop, the anchor and fitting the camera.
#include <cmath>

#include "board_fixture.h"
#include "tests/support/engine_reset.h"

namespace board::testing {
namespace {

using engine::Vector3;

// Fixture for boards that must be framed. MakeBoard gives a board hanging under root_, and each
// test that needs a camera makes its own, so a test without one exercises the path where no camera
// exists.
class FramingTest : public BoardFixture {
  protected:
    // The MainCamera tag matters as much as the returned pointer: a call given a null camera can
    // only find this one through the tag. The default position looks at the board's plane z = 0
    // from z = -10.
    engine::Camera* MakeCamera(Vector3 at = Vector3(0, 0, -10)) {
        auto* camObj = engine::GameObject::Create("Main Camera");
        camObj->setTag("MainCamera");
        auto* cam = camObj->AddComponent<engine::Camera>();
        camObj->transform()->setPosition(at);
        return cam;
    }
};

TEST_F(FramingTest, BackgroundWithoutAPictureIsRefused) {
    auto* pc = MakeBoard(2, 2);
    engine::LogCapture log;
    EXPECT_EQ(pc->GenerateBackground(nullptr, true, false), nullptr);
    EXPECT_TRUE(log.Contains("There's no source image passed (or puzzle generated)"));
    // The refusal must come before anything is created, so the root still has just its 2 x 2
    // pieces.
    EXPECT_EQ(root_->transform()->childCount(), 4);
}

TEST_F(FramingTest, BackgroundCoversTheBoardForBothAnchors) {
    for (bool centre : {false, true}) {
        SCOPED_TRACE(centre);
        testsupport::ResetEngine();
        auto* pc = MakeBoard(4, 3, 1.f);
        if (centre) pc->SetAnchor(PuzzleAnchor::Center);
        auto image = std::make_shared<engine::Texture2D>(640, 480);
        image->setName("Meadow");
        engine::SpriteRenderer* r = pc->GenerateBackground(image, true, centre);
        ASSERT_NE(r, nullptr);
        engine::GameObject* bg = r->gameObject();
        EXPECT_EQ(bg->name(), "Meadow_background");
        EXPECT_EQ(bg->tag(), "Puzzle_Background");
        // The backdrop becomes the first child, so a piece's index among the root's children is no
        // longer its id. Local z 0.2 puts it behind the pieces for a camera at negative z.
        EXPECT_EQ(root_->transform()->GetChild(0), bg->transform());
        ExpectNear(bg->transform()->localPosition(), Vector3(0, 0, 0.2f));
        const engine::Bounds b = r->bounds();
        // The picture is stretched to the board, 4 columns by 3 rows of 1 unit, whatever its own
        // size in pixels.
        EXPECT_NEAR(b.size().x, 4.f, 1e-4f);
        EXPECT_NEAR(b.size().y, 3.f, 1e-4f);
        if (centre) {
            EXPECT_NEAR(b.center.x, 0.f, 1e-4f);  // centred on the root
            EXPECT_NEAR(b.center.y, 0.f, 1e-4f);
        } else {
            EXPECT_NEAR(b.min().x, 0.f, 1e-4f);  // top-left corner at the root
            EXPECT_NEAR(b.max().y, 0.f, 1e-4f);
        }
        ASSERT_NE(r->material, nullptr);
        EXPECT_EQ(r->material->color, engine::Color(1, 1, 1, 1));
        // Preparing again leaves the backdrop out of the pieces.
        pc->Prepare();
        EXPECT_EQ(pc->pieces.size(), 12u);
    }
}

TEST_F(FramingTest, SetAnchorMovesPiecesAndBackdropOnce) {
    auto* pc = MakeBoard(4, 2, 1.f);
    // The board already has this anchor, so nothing may move.
    EXPECT_EQ(pc->SetAnchor(PuzzleAnchor::TopLeft), PuzzleAnchor::TopLeft);
    ExpectNear(Pos(pc, 0), Vector3(0, 0, 0));
    auto image = std::make_shared<engine::Texture2D>(400, 200);
    pc->GenerateBackground(image, true, false);
    EXPECT_EQ(pc->SetAnchor(PuzzleAnchor::Center), PuzzleAnchor::Center);
    // Centring shifts everything by half the board, 2 to the left and 1 up. Piece 7 is column 3 of
    // row 1, so it goes from (3, -1) to (1, 0).
    ExpectNear(Pos(pc, 0), Vector3(-2, 1, 0));
    ExpectNear(Pos(pc, 7), Vector3(1, 0, 0));
    const engine::Bounds bg = root_->transform()
                                  ->GetChild(0)
                                  ->gameObject()
                                  ->GetComponent<engine::SpriteRenderer>()
                                  ->bounds();
    EXPECT_NEAR(bg.center.x, 0.f, 1e-4f);
    EXPECT_NEAR(bg.center.y, 0.f, 1e-4f);
    EXPECT_EQ(pc->SetAnchor(PuzzleAnchor::Center), PuzzleAnchor::Center);  // no second move
    ExpectNear(Pos(pc, 0), Vector3(-2, 1, 0));
    EXPECT_EQ(pc->SetAnchor(PuzzleAnchor::TopLeft), PuzzleAnchor::TopLeft);
    ExpectNear(Pos(pc, 0), Vector3(0, 0, 0));
}

TEST_F(FramingTest, SetAnchorOnAnUnpreparedBoardWarns) {
    auto* go = engine::GameObject::Create("Puzzle_Unprepared");
    auto* pc = go->AddComponent<PuzzleController>();
    engine::LogCapture log;
    // The answer is the anchor in force, not the one asked for, so a caller can tell that the
    // change did not happen.
    EXPECT_EQ(pc->SetAnchor(PuzzleAnchor::Center), PuzzleAnchor::TopLeft);
    EXPECT_TRUE(log.Contains("Can't set puzzle anchor"));
    EXPECT_EQ(pc->anchoring, PuzzleAnchor::TopLeft);
}

TEST_F(FramingTest, AlignWithCameraCentre) {
    auto* pc = MakeBoard(10, 4, 1.f);  // 10 units wide, gap half a piece: 0.5
    auto* cam = MakeCamera(Vector3(3, 2, -10));
    pc->AlignWithCameraCenter(cam, false, true, 0);
    // The board's centre (5, -2) comes to the view's middle (3, 2).
    const Vector3 rootPos = root_->transform()->position();
    EXPECT_NEAR(rootPos.x, -2.f, 1e-4f);
    EXPECT_NEAR(rootPos.y, 4.f, 1e-4f);
    // The numbers give 21 * 0.25 = 5.25, rounded up to 6.
    EXPECT_FLOAT_EQ(cam->orthographicSize, std::ceil((10.f + 2.f * (5.f + 0.5f)) * 0.25f));
    // With the centred flag the root itself goes to the view's middle, with no half-board shift.
    // The fit flag is off, so the size stays at 6.
    pc->AlignWithCameraCenter(cam, true, false, 0);
    ExpectNear(root_->transform()->position(), Vector3(3, 2, 0));
    EXPECT_FLOAT_EQ(cam->orthographicSize, 6.f);
    pc->AlignWithCameraCenter(cam, true, true, 1.5f);
    // The extra is added after the rounding: 6 + 1.5. Added before it, 6.75 would have become 7.
    EXPECT_FLOAT_EQ(cam->orthographicSize, 7.5f);
}

TEST_F(FramingTest, AlignACentredBoardWithACameraAtTheOriginLeavesItThere) {
    auto* pc = MakeBoard(4, 4, 1.f);
    pc->SetAnchor(PuzzleAnchor::Center);
    MakeCamera(Vector3(0, 0, -10));
    pc->AlignWithCameraCenter(nullptr, true, false, 0);  // the main camera
    ExpectNear(root_->transform()->position(), Vector3(0, 0, 0));
    ExpectNear(Pos(pc, 0), Vector3(-2, 2, 0));
}

TEST_F(FramingTest, AlignWithoutACameraWarns) {
    auto* pc = MakeBoard(2, 2);
    engine::LogCapture log;
    // No camera was made in this test, so the fallback to the main camera finds nothing either.
    pc->AlignWithCameraCenter(nullptr, true, true, 0);
    EXPECT_TRUE(log.Contains("Please ensure that <i>_camera</i> exists"));
}

TEST_F(FramingTest, FitToScreenFillsTheViewWithTheBoardsWidth) {
    for (ScreenAnchor anchor :
         {ScreenAnchor::TopLeft, ScreenAnchor::Center, ScreenAnchor::BottomLeft}) {
        testsupport::ResetEngine();
        auto* pc = MakeBoard(8, 4, 1.f);
        auto* cam = MakeCamera(Vector3(20, 20, -10));
        pc->FitToScreen(cam, anchor);
        const Vector3 camPos = cam->transform()->position();
        // The view is centred on the board's width, 8 / 2 = 4, for all three anchors, and the
        // camera keeps its depth. The height is left unchecked here.
        EXPECT_NEAR(camPos.x, 4.f, 1e-4f);
        EXPECT_NEAR(camPos.z, -10.f, 1e-4f);
        // 8 units across a 16:9 view: half height 8 / (16/9) / 2.
        EXPECT_NEAR(cam->orthographicSize, 8.f / (1280.f / 720.f) / 2.f, 1e-3f);
    }
    auto* pc = MakeBoard(2, 2);
    auto* cam = MakeCamera(Vector3(7, 7, -10));
    // None means hands off: the camera stays at its starting place, away from the board's middle.
    pc->FitToScreen(cam, ScreenAnchor::None);
    ExpectNear(cam->transform()->position(), Vector3(7, 7, -10));
}

}  // namespace
}  // namespace board::testing
