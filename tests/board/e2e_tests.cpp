// Whole games played the way a player plays them: mouse events in screen pixels, converted by the
// camera each frame and fed to ProcessPuzzle by a small stand-in for the game controller.
#include <algorithm>

#include "board/id_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_piece_group.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "generator_fixture.h"

namespace board::testing {
namespace {

using engine::Vector2;
using engine::Vector3;

// The part of the game controller's frame that concerns the board.
class PlayerInput : public engine::Component {
  public:
    engine::Ref<PuzzleController> board;
    engine::Ref<engine::Camera> cam;
    float rotation = 0;  // sent on the next frame only (a tap's lift)
    std::pair<PuzzleState, int> last{PuzzleState::None, -1};
    std::vector<PuzzleState> events;

    void Update() override {
        const Vector3 screen = engine::Input::mousePosition();
        const Vector3 world = cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0));
        last = board->ProcessPuzzle(world, engine::Input::GetMouseButton(0), rotation);
        rotation = 0;
        events.push_back(last.first);
    }
};

class EndToEndTest : public GeneratorTest {
  protected:
    void SetUp() override {
        GeneratorTest::SetUp();
        engine::Screen::SetSize(1280, 720);
        engine::Log::SetEcho(false);
    }
    void TearDown() override {
        engine::Log::SetEcho(true);
        GeneratorTest::TearDown();
    }

    // A cols x rows puzzle, scattered, framed by the camera, with a player attached.
    PuzzleController* Start(int cols, int rows, bool rotation) {
        generator->cols = cols;
        generator->rows = rows;
        generator->anchoring = PuzzleAnchor::Center;
        if (rotation) generator->EnableRandomizeRotation();
        PuzzleController* pc =
            generator->CreatePuzzleFromImage(Picture(cols * 200, rows * 200, 7, "e2e"));
        EXPECT_NE(pc, nullptr);
        if (!pc) return nullptr;
        // Turned pieces must really be turned upright before they snap.
        pc->allowedRotation = 10;

        auto* camObj = engine::GameObject::Create("Main Camera");
        camObj->setTag("MainCamera");
        cam_ = camObj->AddComponent<engine::Camera>();
        camObj->transform()->setPosition(Vector3(0, 0, -10));

        pc->DecomposePuzzle(false);
        pc->AlignWithCameraCenter(cam_, pc->anchoring == PuzzleAnchor::Center, true, 0);
        auto* playerObj = engine::GameObject::Create("Player");
        player_ = playerObj->AddComponent<PlayerInput>();
        player_->board = pc;
        player_->cam = cam_;
        Frame(Screen(Vector3()), false);
        for (int i = 0; i < 60; ++i) Frame(mouse_, false);  // let the scatter glides end
        return pc;
    }

    Vector2 Screen(Vector3 world) const {
        const Vector3 s = cam_->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    // One frame with the mouse at `screen`, button held or not.
    void Frame(Vector2 screen, bool down) {
        if (screen != mouse_) engine::Input::QueueMouseMove(screen);
        if (down != buttonDown_) engine::Input::QueueMouseButton(0, down);
        mouse_ = screen;
        buttonDown_ = down;
        engine::FrameHooks hooks;
        hooks.gatherInput = [] { engine::Input::BeginFrame(); };
        engine::World::RunFrame(1.0 / 60.0, hooks);
    }

    // Press on a screen point; the board answers with the piece it picked (-1 for none).
    int Press(Vector2 at) {
        Frame(at, false);
        Frame(at, true);
        return player_->last.first == PuzzleState::DragPiece ? player_->last.second : -1;
    }
    // A tap's lift: the frame of the lift carries the 90-degree request, the next one releases.
    PuzzleState LiftAsTap() {
        player_->rotation = 90;
        Frame(mouse_, false);
        const PuzzleState turned = player_->last.first;
        Frame(mouse_, false);
        EXPECT_EQ(turned, PuzzleState::RotatePiece);
        return player_->last.first;
    }
    // Drag the held object so that the held piece's pivot moves by `worldDelta`, then release.
    PuzzleState DragBy(Vector3 worldDelta, int frames = 8) {
        const Vector3 startWorld = cam_->ScreenToWorldPoint(Vector3(mouse_.x, mouse_.y, 0));
        const Vector2 from = mouse_;
        const Vector2 to = Screen(startWorld + worldDelta);
        for (int f = 1; f <= frames; ++f) {
            const float t = static_cast<float>(f) / static_cast<float>(frames);
            Frame(from + (to - from) * t, true);
        }
        Frame(to, false);
        return player_->last.first;
    }

    static Vector3 SolvedPivot(PuzzleController* pc, int id) {
        return pc->thisTransform->TransformPoint(
            pc->pieces[static_cast<size_t>(id)]->startPosition);
    }
    static float Turn(PuzzleController* pc, int id) {
        return pc->pieces[static_cast<size_t>(id)]->transform->rotation().eulerAngles().z;
    }
    static bool Upright(PuzzleController* pc, int id) {
        const float t = Turn(pc, id);
        return t < 1.f || t > 359.f;
    }

    engine::Camera* cam_ = nullptr;
    PlayerInput* player_ = nullptr;
    Vector2 mouse_{-1, -1};
    bool buttonDown_ = false;
};

TEST_F(EndToEndTest, PlaysA24PiecePuzzleWithRotationToTheEnd) {
    PuzzleController* pc = Start(6, 4, true);
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(pc->pieces.size(), 24u);
    ASSERT_EQ(pc->movedPieces.size(), 24u);
    int turnedAtStart = 0;
    for (int i = 0; i < 24; ++i) turnedAtStart += Upright(pc, i) ? 0 : 1;
    EXPECT_GT(turnedAtStart, 0);

    int taps = 0, returns = 0;
    for (int guard = 0; guard < 400 && !pc->IsAssembled(); ++guard) {
        // Press on the visual centre of the most recently loosened piece; the board decides
        // which piece that is (overlaps go to the latest loose one).
        const int aim = pc->movedPieces.back();
        const int id = Press(Screen(PieceBounds(*pc->pieces[static_cast<size_t>(aim)]).center));
        ASSERT_GE(id, 0) << "nothing picked at piece " << aim;
        if (!Upright(pc, id)) {
            LiftAsTap();
            ++taps;
            continue;
        }
        const Vector3 pivot = pc->pieces[static_cast<size_t>(id)]->transform->position();
        const Vector3 miss(0.2f, -0.15f, 0);  // a player drops near, not exactly on, the place
        Vector3 delta = SolvedPivot(pc, id) - pivot + miss;
        delta.z = 0;
        const PuzzleState s = DragBy(delta);
        if (s == PuzzleState::ReturnPiece) ++returns;
        if (s == PuzzleState::ReturnPiece) {
            EXPECT_FALSE(Contains(pc->movedPieces, id));
        }
    }
    ASSERT_TRUE(pc->IsAssembled());
    EXPECT_GE(taps, turnedAtStart);
    EXPECT_GT(returns, 0);
    Frame(mouse_, false);
    EXPECT_EQ(player_->last.first, PuzzleState::PuzzleAssembled);
    for (int f = 0; f < 60; ++f) Frame(mouse_, false);  // the last glides home
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const PuzzlePiece& p = *pc->pieces[static_cast<size_t>(i)];
        EXPECT_EQ(p.transform->parent(), pc->transform());
        EXPECT_EQ(p.transform->localPosition(), p.startPosition);
        EXPECT_TRUE(Upright(pc, i));
        EXPECT_FALSE(p.isMoving);
    }
    // Every grab reported DragPiece and ended in exactly one drop-type event.
    const auto count = [&](PuzzleState s) {
        return std::count(player_->events.begin(), player_->events.end(), s);
    };
    EXPECT_EQ(count(PuzzleState::DragPiece), count(PuzzleState::ReturnPiece) +
                                                 count(PuzzleState::DropPiece) +
                                                 count(PuzzleState::PuzzleGrouped));
}

TEST_F(EndToEndTest, NeighboursDroppedTogetherAwayFromTheBoardFormAGroupPlacedInOneDrop) {
    PuzzleController* pc = Start(6, 4, false);
    ASSERT_NE(pc, nullptr);
    // Away from the board: above it, where nothing was scattered.
    const Vector3 spot(pc->puzzleBounds.min().x + 1.f, pc->puzzleBounds.max().y + 3.f, 0);
    auto pivotOf = [&](int id) {
        return pc->pieces[static_cast<size_t>(id)]->transform->position();
    };
    auto findSpot = [&](int id, Vector3& spotOut) {
        const engine::Bounds b = PieceBounds(*pc->pieces[static_cast<size_t>(id)]);
        for (float fy = 0.5f; fy < 1.f; fy += 0.1f)
            for (float fx = 0.5f; fx < 1.f; fx += 0.1f)
                for (float sx : {1.f, -1.f})
                    for (float sy : {1.f, -1.f}) {
                        const Vector3 at(b.center.x + sx * (fx - 0.5f) * b.size().x,
                                         b.center.y + sy * (fy - 0.5f) * b.size().y, 0);
                        if (pc->GetPointedPieceId(at, true) == id) {
                            spotOut = at;
                            return true;
                        }
                    }
        return false;
    };
    int cleared = 0;
    auto pressOn = [&](int id) {
        // Scattered pieces overlap; look for a spot of the piece that picks it, as a player
        // would try another spot of the piece they want. When the scatter buried it whole,
        // lift what lies on top of it away first, as a player would.
        Vector3 at;
        for (int tries = 0; tries < 24 && !findSpot(id, at); ++tries) {
            const Vector3 c = PieceBounds(*pc->pieces[static_cast<size_t>(id)]).center;
            const int top = Press(Screen(c));
            if (top < 0) return -1;
            Vector3 away(pc->puzzleBounds.max().x + 2.f + 1.5f * static_cast<float>(cleared++ % 6),
                         pc->puzzleBounds.min().y - 3.f, 0);
            Vector3 d = away - pc->pieces[static_cast<size_t>(top)]->transform->position();
            d.z = 0;
            DragBy(d);
        }
        if (!findSpot(id, at)) return -1;
        return Press(Screen(at));
    };
    auto solvedOffset = [&](int id, int from) {
        return pc->pieces[static_cast<size_t>(id)]->startPosition -
               pc->pieces[static_cast<size_t>(from)]->startPosition;
    };

    // Piece 0 to the spot.
    ASSERT_EQ(pressOn(0), 0);
    Vector3 d = spot - pivotOf(0);
    d.z = 0;
    EXPECT_EQ(DragBy(d), PuzzleState::DropPiece);

    // Piece 1 (right of 0) dropped roughly beside it: they join, 1 snaps into contact.
    ASSERT_EQ(pressOn(1), 1);
    d = pivotOf(0) + solvedOffset(1, 0) + Vector3(0.12f, 0.1f, 0) - pivotOf(1);
    d.z = 0;
    EXPECT_EQ(DragBy(d), PuzzleState::PuzzleGrouped);
    PuzzlePieceGroup* g = nullptr;
    if (auto* parent = pc->pieces[1]->transform->parent())
        g = parent->gameObject()->GetComponent<PuzzlePieceGroup>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(pc->pieces[0]->transform->parent(), g->transform());
    Vector3 rel = pivotOf(1) - pivotOf(0);
    EXPECT_NEAR(rel.x, solvedOffset(1, 0).x, 1e-4f);
    EXPECT_NEAR(rel.y, solvedOffset(1, 0).y, 1e-4f);

    // Piece 6 (below 0) dropped roughly under it: the group grows to three.
    ASSERT_EQ(pressOn(6), 6);
    d = pivotOf(0) + solvedOffset(6, 0) + Vector3(-0.1f, -0.12f, 0) - pivotOf(6);
    d.z = 0;
    EXPECT_EQ(DragBy(d), PuzzleState::PuzzleGrouped);
    ASSERT_EQ(g->puzzlePieces.size(), 3u);
    rel = pivotOf(6) - pivotOf(0);
    EXPECT_NEAR(rel.x, solvedOffset(6, 0).x, 1e-4f);
    EXPECT_NEAR(rel.y, solvedOffset(6, 0).y, 1e-4f);
    EXPECT_FALSE(Contains(pc->ungroupedPieces, 0));
    EXPECT_FALSE(Contains(pc->ungroupedPieces, 1));
    EXPECT_FALSE(Contains(pc->ungroupedPieces, 6));

    // The group, grabbed by piece 1, is placed in one drop.
    engine::Ref<engine::GameObject> groupObject(g->gameObject());
    ASSERT_EQ(pressOn(1), 1);
    EXPECT_EQ(pc->currentGroup.get(), g);
    d = SolvedPivot(pc, 1) - pivotOf(1) + Vector3(0.3f, 0.2f, 0);
    d.z = 0;
    EXPECT_EQ(DragBy(d), PuzzleState::ReturnPiece);
    for (int f = 0; f < 60; ++f) Frame(mouse_, false);
    EXPECT_FALSE(groupObject);
    for (int id : {0, 1, 6}) {
        SCOPED_TRACE(id);
        const PuzzlePiece& p = *pc->pieces[static_cast<size_t>(id)];
        EXPECT_FALSE(Contains(pc->movedPieces, id));
        EXPECT_EQ(p.transform->parent(), pc->transform());
        EXPECT_EQ(p.transform->localPosition(), p.startPosition);
    }
    EXPECT_EQ(pc->movedPieces.size(), 21u);
}

}  // namespace
}  // namespace board::testing
