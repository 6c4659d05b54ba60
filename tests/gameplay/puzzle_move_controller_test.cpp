// The piece tray: where the row lies on each screen, how pieces leave it, the scrolling limits,
// the re-layout on zoom, gathering and the border mode.
#include "board/puzzle_move_controller.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/gameplay/tray_fixture.h"

namespace gameplay::testing {
namespace {

using board::ScreenAnchoring;
using engine::Vector2;
using engine::Vector3;

constexpr float kEps = 1e-3f;

bool InTray(const board::PuzzleController* b, int id) {
    return std::find(b->parkedPieces.begin(), b->parkedPieces.end(), id) != b->parkedPieces.end();
}

TEST_F(TrayTest, PortraitPhoneLaysOneRowAlongTheBottomEdge) {
    MakePuzzle(9, 6);  // 54 pieces, rows 6
    Settle();
    ASSERT_EQ(tray->Anchoring, ScreenAnchoring::Down);
    ASSERT_EQ(board->parkedPieces.size(), 54u);
    // The portrait geometry for 6 rows.
    EXPECT_FLOAT_EQ(tray->parkedSize, 0.16f);
    EXPECT_FLOAT_EQ(tray->OffsetFromPiece, 0.4f);
    EXPECT_FLOAT_EQ(tray->ejectOffset, 0.8f);
    EXPECT_FLOAT_EQ(tray->OffsetFromBorderY(), 1.5f);

    const Vector3 bl = Corner(0, 0);
    const float s0 = Piece(0).size.y;
    const float k = 6 * 0.16f / s0;
    const float cell = board->puzzleBounds.size().x / 9;
    // The first slot half a knobless cell past the row's start.
    EXPECT_NEAR(Slot(board->parkedPieces.front()).x,
                bl.x + tray->currentOffsetFromBorderX + cell / 2, kEps);
    for (size_t i = 0; i < board->parkedPieces.size(); ++i) {
        const int id = board->parkedPieces[i];
        board::PuzzlePiece& p = Piece(id);
        ASSERT_EQ(p.transform->parent(), cam->transform()) << id;
        EXPECT_EQ(p.renderer->sortingLayerName, "Foreground");
        EXPECT_NEAR(p.transform->localScale().x, k, kEps);
        const Vector3 at = Slot(id);
        EXPECT_NEAR(at.y, bl.y + 1.5f, kEps);
        // The same gap between every two pictures, knobs or not: the tables' step for knobless
        // pieces less a knobless picture.
        if (i > 0) {
            const engine::Bounds before = Piece(board->parkedPieces[i - 1]).renderer->bounds();
            EXPECT_NEAR(p.renderer->bounds().min().x - before.max().x, cell + 0.4f - k * cell, kEps)
                << "piece " << i;
        }
        // In front of the board (the root is 10 in front of the camera), never the same depth.
        EXPECT_NEAR(at.z, 10 - 1 - 0.001f * static_cast<float>(id + 1), kEps);
    }
}

TEST_F(TrayTest, ATrayStartedInLandscapeUsesTheLandscapeRowAndShowsWholePieces) {
    struct Case {
        int w, h;
        float dpi;
        float gap, size, x;
    };
    // 6 rows: the landscape phone row, and the tablet row with its X offset of 1.9.
    for (const Case c :
         {Case{2400, 1080, 400, 2.4f, 0.35f, 2.8f}, Case{2048, 1536, 264, 1.2f, 0.25f, 1.9f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SetScreen(c.w, c.h, c.dpi);
        MakePuzzle(9, 6);
        Settle();
        ASSERT_EQ(tray->Anchoring, ScreenAnchoring::Right);
        EXPECT_FLOAT_EQ(tray->OffsetFromPiece, c.gap);
        EXPECT_FLOAT_EQ(tray->parkedSize, c.size);
        EXPECT_FLOAT_EQ(tray->OffsetFromBorderX(), c.x);
        EXPECT_FLOAT_EQ(tray->ejectOffset, 2.f);
        const Vector3 br = Corner(W(), 0);
        const float right = cam->ScreenToWorldPoint(Vector3(W(), 0, 0)).x;
        const int first = board->parkedPieces.front();
        EXPECT_NEAR(Slot(first).x, br.x - c.x, kEps);
        const float cell = board->puzzleBounds.size().y / 6;
        const float k = Piece(first).transform->localScale().x;
        EXPECT_NEAR(Slot(first).y, br.y + tray->currentOffsetFromBorderY + cell / 2, kEps);
        for (size_t i = 1; i < board->parkedPieces.size(); ++i) {
            const int a = board->parkedPieces[i - 1];
            const int b = board->parkedPieces[i];
            EXPECT_NEAR(Slot(b).x, Slot(a).x, kEps);
            // Upwards, the same gap between every two pictures.
            EXPECT_NEAR(Piece(b).renderer->bounds().min().y - Piece(a).renderer->bounds().max().y,
                        cell + c.gap - k * cell, kEps);
        }
        // The pieces (their pivot is the top-left corner of the cell) lie within the screen's
        // right edge.
        for (int id : board->parkedPieces)
            EXPECT_LE(Piece(id).renderer->bounds().max().x, right + kEps) << id;
        TearDown();
        SetUp();
    }
}

TEST_F(TrayTest, TurningToLandscapeMovesTheRowToTheRightEdgeWithTheLandscapeTable) {
    MakePuzzle(9, 6);
    Settle();
    SetScreen(2400, 1080, 400);
    Frame();
    EXPECT_EQ(tray->Anchoring, ScreenAnchoring::Right);
    EXPECT_FALSE(tray->currenOrientation);
    Settle();
    // Landscape phone, 6 rows.
    EXPECT_FLOAT_EQ(tray->OffsetFromPiece, 2.4f);
    EXPECT_FLOAT_EQ(tray->parkedSize, 0.35f);
    EXPECT_FLOAT_EQ(tray->ejectOffset, 2.f);
    EXPECT_FLOAT_EQ(tray->OffsetFromBorderX(), 2.8f);
    const Vector3 br = Corner(W(), 0);
    for (int id : board->parkedPieces) EXPECT_NEAR(Slot(id).x, br.x - 2.8f, kEps);

    SetScreen(1080, 2400, 400);
    Frame();
    Settle();
    EXPECT_EQ(tray->Anchoring, ScreenAnchoring::Down);
    const Vector3 bl = Corner(0, 0);
    for (int id : board->parkedPieces) EXPECT_NEAR(Slot(id).y, bl.y + 1.5f, kEps);
}

TEST_F(TrayTest, SixByNineOnAPortraitPhoneWithTwoPiecesLeftStartsOneUnitFromTheLeft) {
    MakePuzzle(9, 6, /*fillTray=*/false);
    for (int id : {4, 20, 33}) {
        board->parkedPieces.push_back(id);
        Piece(id).toPark = true;
    }
    Settle();
    ASSERT_EQ(board->parkedPieces.size(), 3u);
    // Drag the last one up past the strip's line.
    const int leaving = board->parkedPieces.back();
    const float line =
        cam->ScreenToWorldPoint(Vector3(0, 0, 0)).y + (tray->offsetFromBorderY + tray->ejectOffset);
    Piece(leaving).transform->setPosition(Vector3(0, line + 0.5f, 0));
    Frame();
    EXPECT_FALSE(InTray(board, leaving));
    Settle();
    ASSERT_EQ(board->parkedPieces.size(), 2u);
    EXPECT_FLOAT_EQ(tray->OffsetFromBorderX(), 1.f);
    const int first = board->parkedPieces.front();
    EXPECT_NEAR(Slot(first).x - board->puzzleBounds.size().x / 9 / 2, Corner(0, 0).x + 1.f, kEps);
}

TEST_F(TrayTest, APieceDraggedPastTheLineLeavesTheTrayTurnedByAQuarterMultiple) {
    MakePuzzle(6, 4, /*fillTray=*/true, /*rotation=*/true);
    Settle();
    const float line =
        cam->ScreenToWorldPoint(Vector3(0, 0, 0)).y + (tray->offsetFromBorderY + tray->ejectOffset);
    const int stays = board->parkedPieces[0];
    const int leaves = board->parkedPieces[1];
    // Lifted a little, still under the line: stays.
    Vector3 p = Piece(stays).transform->position();
    Piece(stays).transform->setPosition(Vector3(p.x, line - 0.2f, p.z));
    // Past the line, held by the player.
    Piece(leaves).isClicked = true;
    Piece(leaves).transform->setPosition(Vector3(1, line + 1, 0));
    Frame();
    EXPECT_TRUE(InTray(board, stays));
    ASSERT_FALSE(InTray(board, leaves));
    board::PuzzlePiece& out = Piece(leaves);
    EXPECT_EQ(out.transform->parent(), board->transform());
    EXPECT_EQ(out.renderer->sortingLayerName, "Default");
    EXPECT_NEAR(out.transform->localScale().x, 1.f, kEps);
    const float angle = std::fmod(out.transform->eulerAngles().z + 360.f, 360.f);
    const bool quarter =
        std::fabs(angle) < 0.1f || std::fabs(angle - 90) < 0.1f || std::fabs(angle - 180) < 0.1f;
    EXPECT_TRUE(quarter) << angle;
}

TEST_F(TrayTest, WhileASlideIsRunningOnlyTheHeldPieceLeaves) {
    MakePuzzle(6, 4);
    Settle();
    tray->currentOffsetFromBorderX -= 3;
    tray->Repark(1.f);  // a slow slide of every piece to new places
    ASSERT_FALSE(tray->isNothingMoving().empty());
    // Out of the strip while the row slides: a piece in transit stays, the one the player holds
    // (picked from the sliding row and carried up onto the board) leaves at once.
    const int drifting = board->parkedPieces[1];
    const int held = board->parkedPieces[3];
    Piece(drifting).transform->setPosition(Vector3(0, 100, 0));
    Piece(held).isClicked = true;
    Piece(held).transform->setPosition(Vector3(1, 2, 0));
    Frame();
    EXPECT_TRUE(InTray(board, drifting));
    ASSERT_FALSE(InTray(board, held));
    EXPECT_EQ(Piece(held).transform->parent(), board->transform());
    EXPECT_NEAR(Piece(held).transform->localScale().x, 1.f, kEps);
    EXPECT_FALSE(Piece(held).move.running());

    // Let go on the board: the drop's re-layout leaves it where it was put.
    Piece(held).isClicked = false;
    tray->UpdatePark(held);
    Settle();
    EXPECT_FALSE(InTray(board, held));
    EXPECT_NEAR(Piece(held).transform->position().x, 1.f, kEps);
    EXPECT_NEAR(Piece(held).transform->position().y, 2.f, kEps);
}

TEST_F(TrayTest, ScrollingStopsAtTheFirstPiecesHomeAndAtTheEndOfTheRow) {
    MakePuzzle(9, 6);
    Settle();
    const float home = tray->currentOffsetFromBorderX;
    EXPECT_NEAR(tray->isScrollable(3), 0, kEps);  // already at home: cannot move further right
    const float L = tray->getReverseScrollLimit();
    ASSERT_LT(L, 0);  // 54 pieces run past the screen
    EXPECT_FLOAT_EQ(tray->isScrollable(-1), -1);
    EXPECT_NEAR(tray->isScrollable(-1000), L, kEps);

    tray->ScrollOffset(-1000, 0);
    EXPECT_NEAR(tray->currentOffsetFromBorderX, home + L, kEps);
    EXPECT_NEAR(tray->getReverseScrollLimit(), 0, kEps);
    EXPECT_NEAR(tray->isScrollable(-1), 0, kEps);
    // The last piece sits ScrollEndOffset (in units of s0.y) from the far edge.
    const int last = board->parkedPieces.back();
    const float s0 = Piece(0).size.y;
    EXPECT_NEAR(Slot(last).x + Piece(last).size.x / 2 * s0 + tray->ScrollEndOffset * s0,
                Corner(W(), 0).x, kEps);

    EXPECT_NEAR(tray->isScrollable(1000), home - tray->currentOffsetFromBorderX, kEps);
    tray->ScrollOffset(1000, 0);
    EXPECT_NEAR(tray->currentOffsetFromBorderX, home, kEps);
}

TEST_F(TrayTest, ZoomedOutTheRowStillFollowsTheFingerAndStopsAtItsEnds) {
    MakePuzzle(9, 6);
    cam->orthographicSize = 12;  // d = 2 world units
    tray->ZoomAdjust();
    Settle();
    const float d = tray->unit();
    ASSERT_FLOAT_EQ(d, 2);
    const float home = tray->currentOffsetFromBorderX;

    // A swipe along the strip moves the row by the finger's world distance.
    const int first = board->parkedPieces.front();
    const float xBefore = Slot(first).x;
    const float y = 120;
    engine::Input::QueueTouch(0, {900, y}, engine::TouchPhase::Began);
    Frame();
    engine::Input::QueueTouch(0, {700, y}, engine::TouchPhase::Moved);
    Frame();
    const float worldDelta = cam->ScreenToWorldPoint(Vector3(700, y, 0)).x -
                             cam->ScreenToWorldPoint(Vector3(900, y, 0)).x;
    EXPECT_NEAR(Slot(first).x - xBefore, worldDelta, kEps);
    engine::Input::QueueTouch(0, {700, y}, engine::TouchPhase::Ended);
    Frame();

    // Far to the end: the last piece stops ScrollEndOffset (in d and s0 units) from the edge.
    tray->ScrollOffset(-1000, 0);
    const int last = board->parkedPieces.back();
    const float s0 = Piece(0).size.y;
    EXPECT_NEAR(Slot(last).x + d * Piece(last).size.x / 2 * s0 + d * tray->ScrollEndOffset * s0,
                Corner(W(), 0).x, kEps);
    // And back: the first piece stops at its home.
    tray->ScrollOffset(1000, 0);
    EXPECT_NEAR(tray->currentOffsetFromBorderX, home, kEps);
    EXPECT_NEAR(Slot(board->parkedPieces.front()).x,
                Corner(0, 0).x + d * home + d * board->puzzleBounds.size().x / 9 / 2, kEps);
}

TEST_F(TrayTest, TheMouseWheelOverTheStripScrollsTheRowWithinItsLimits) {
    MakePuzzle(9, 6);
    Settle();
    const float home = tray->currentOffsetFromBorderX;
    auto wheel = [&](engine::Vector2 at, float notches) {
        engine::Input::QueueMouseMove(at);
        engine::Input::QueueScroll({0, notches});
        Frames(60);  // the glide
    };
    // Down over the strip: the later pieces come in, the row gliding there over a few frames.
    engine::Input::QueueMouseMove({540, 120});
    engine::Input::QueueScroll({0, -2});
    Frame();
    const float firstFrame = home - tray->currentOffsetFromBorderX;
    EXPECT_GT(firstFrame, 0.05f);
    EXPECT_LT(firstFrame, 1.f);
    Frames(60);
    EXPECT_NEAR(tray->currentOffsetFromBorderX, home - 3, kEps);
    wheel({540, 1200}, -2);  // over the board: the row stays
    EXPECT_NEAR(tray->currentOffsetFromBorderX, home - 3, kEps);
    wheel({540, 120}, 10);  // back up: no further than the first piece's home
    EXPECT_NEAR(tray->currentOffsetFromBorderX, home, kEps);
    wheel({540, 120}, -1000);  // and no further than the end of the row
    EXPECT_NEAR(tray->getReverseScrollLimit(), 0, kEps);
}

TEST_F(TrayTest, AFlickedRowGlidesOnSlowingDownUntilAFingerCatchesIt) {
    MakePuzzle(9, 6);
    Settle();
    const float y = 120;  // inside the strip
    auto swipe = [&](float from, float to, int frames) {
        engine::Input::QueueTouch(0, {from, y}, engine::TouchPhase::Began);
        Frame();
        for (int i = 1; i <= frames; ++i) {
            engine::Input::QueueTouch(0, {from + (to - from) * i / frames, y},
                                      engine::TouchPhase::Moved);
            Frame();
        }
        engine::Input::QueueTouch(0, {to, y}, engine::TouchPhase::Ended);
        Frame();
    };
    // A quick flick to the left: the row goes on after the finger has left.
    swipe(900, 500, 4);
    const float atLift = tray->currentOffsetFromBorderX;
    Frame();
    const float step1 = atLift - tray->currentOffsetFromBorderX;
    Frame();
    const float atThirdFrame = tray->currentOffsetFromBorderX;
    const float step2 = atLift - step1 - atThirdFrame;
    EXPECT_GT(step1, 0.05f);
    EXPECT_GT(step2, 0);
    EXPECT_LT(step2, step1);  // slowing down
    // A finger put on the strip holds it where it is.
    engine::Input::QueueTouch(0, {540, y}, engine::TouchPhase::Began);
    Frame();
    const float caught = tray->currentOffsetFromBorderX;
    Frames(3);
    EXPECT_NEAR(tray->currentOffsetFromBorderX, caught, kEps);
    engine::Input::QueueTouch(0, {540, y}, engine::TouchPhase::Ended);
    Frames(30);
    EXPECT_NEAR(tray->currentOffsetFromBorderX, caught, kEps);

    // A slow drag, held still before letting go, stops where the finger left it.
    swipe(700, 600, 30);
    Frames(10);
    engine::Input::QueueTouch(0, {600, y}, engine::TouchPhase::Began);
    Frame();
    for (int i = 0; i < 10; ++i) {
        engine::Input::QueueTouch(0, {600, y}, engine::TouchPhase::Moved);
        Frame();
    }
    engine::Input::QueueTouch(0, {600, y}, engine::TouchPhase::Ended);
    Frame();
    const float still = tray->currentOffsetFromBorderX;
    Frames(30);
    EXPECT_NEAR(tray->currentOffsetFromBorderX, still, kEps);

    // A flick towards the start stops at the first piece's home.
    tray->ScrollOffset(-4, 0);
    swipe(300, 1000, 3);
    Frames(120);
    EXPECT_NEAR(tray->isScrollable(1), 0, kEps);
}

TEST_F(TrayTest, AnEmptyTrayDoesNotScroll) {
    MakePuzzle(3, 2, /*fillTray=*/false);
    Settle();
    EXPECT_EQ(tray->isScrollable(-2), 0);
    EXPECT_EQ(tray->isScrollable(2), 0);
}

TEST_F(TrayTest, SwipingSidewaysInsideTheBottomStripScrollsTheRowWithTheFinger) {
    MakePuzzle(9, 6);
    Settle();
    const float before = tray->currentOffsetFromBorderX;
    const float y = 120;  // inside the strip
    engine::Input::QueueTouch(0, {900, y}, engine::TouchPhase::Began);
    Frame();
    EXPECT_TRUE(board->isIn);
    engine::Input::QueueTouch(0, {700, y}, engine::TouchPhase::Moved);
    Frame();
    const float worldDelta = (cam->ScreenToWorldPoint(Vector3(700, y, 0)).x -
                              cam->ScreenToWorldPoint(Vector3(900, y, 0)).x);
    EXPECT_NEAR(tray->currentOffsetFromBorderX - before, worldDelta, kEps);
    engine::Input::QueueTouch(0, {700, y}, engine::TouchPhase::Ended);
    Frame();
    Frame();
    EXPECT_FALSE(board->isIn);
}

TEST_F(TrayTest, ZoomingReLaysTheTrayAtOnceKeepingScreenSizeAndPlace) {
    MakePuzzle(6, 4);
    Settle();
    const int id = board->parkedPieces[2];
    const Vector3 screenBefore = cam->WorldToScreenPoint(Piece(id).transform->position());
    const float scaleBefore = Piece(id).transform->localScale().x;
    cam->orthographicSize = 12;
    tray->ZoomAdjust();
    EXPECT_FLOAT_EQ(tray->lastOrtoSize, 12);
    const Vector3 screenAfter = cam->WorldToScreenPoint(Piece(id).transform->position());
    EXPECT_NEAR(screenAfter.x, screenBefore.x, 0.05f);
    EXPECT_NEAR(screenAfter.y, screenBefore.y, 0.05f);
    EXPECT_NEAR(Piece(id).transform->localScale().x, 2 * scaleBefore, kEps);
}

TEST_F(TrayTest, TheAssembleButtonGathersOnceWithinHalfASecondOfALayout) {
    MakePuzzle(6, 4, /*fillTray=*/false);
    Settle();
    Frames(90);  // well past the start's layout
    ASSERT_TRUE(board->parkedPieces.empty());
    tray->MovePieces();
    ASSERT_EQ(board->parkedPieces.size(), 24u);
    const float unblock = tray->unblockTime;
    EXPECT_NEAR(unblock, tray->timer + tray->MoveTime + 0.5f, kEps);
    Frames(20);  // a third of a second later: a second press is ignored
    const std::vector<int> order = board->parkedPieces;
    tray->MovePieces();
    EXPECT_FLOAT_EQ(tray->unblockTime, unblock);
    EXPECT_EQ(board->parkedPieces, order);
    Frames(45);  // past MoveTime + 0.5 s: it works again
    tray->MovePieces();
    EXPECT_GT(tray->unblockTime, unblock);
}

TEST_F(TrayTest, BorderModeShowsOnlyEdgePiecesUntilTheFrameIsDone) {
    MakePuzzle(6, 4);  // 16 edge pieces, 8 inner ones (7..10, 13..16)
    Settle();
    const std::set<int> inner{7, 8, 9, 10, 13, 14, 15, 16};
    for (int id = 0; id < 24; ++id) EXPECT_EQ(tray->isBorderElement(id), !inner.count(id)) << id;

    tray->BorderSet(false);
    Settle();
    EXPECT_EQ(board->parkedPieces.size(), 16u);
    for (int id : inner) {
        EXPECT_FALSE(Piece(id).renderer->enabled());
        EXPECT_FALSE(InTray(board, id));
    }
    EXPECT_FALSE(tray->BorderAssembled);

    // Put every edge piece in its place.
    for (int id = 0; id < 24; ++id)
        if (!inner.count(id)) board->ReturnPiece(id, 0);
    Frame();
    EXPECT_TRUE(tray->BorderAssembled);
    for (int id : inner) {
        EXPECT_TRUE(Piece(id).renderer->enabled());
        EXPECT_TRUE(InTray(board, id));
    }
    // At most once: hiding again later is not undone by itself.
    tray->BorderSet(false);
    Frame();
    for (int id : inner) EXPECT_FALSE(Piece(id).renderer->enabled());
}

// A snap or a hint places a piece straight from the row, past the walk that closes the row up
// behind a piece dragged out of it. Left open, the gaps added up until the row began beyond the
// screen's edge, where no swipe could bring it back (the first piece's home lay behind it).
TEST_F(TrayTest, APiecePlacedStraightFromTheRowLeavesNoGap) {
    MakePuzzle(6, 4);
    Settle();
    const std::vector<int> row = board->parkedPieces;
    const float home = tray->currentOffsetFromBorderX;
    const float fourthSlot = Slot(row[3]).x;
    board->ReturnPiece(row[0], 0);
    board->ReturnPiece(row[1], 0);  // by the board, as a snap or a hint does
    board->ReturnHintPiece(0);      // and one more wherever the hint finds it
    Settle();
    ASSERT_EQ(board->parkedPieces.size(), row.size() - 3);
    const int first = board->parkedPieces.front();
    EXPECT_NEAR(tray->currentOffsetFromBorderX, home, kEps);
    EXPECT_NEAR(Slot(first).x - Piece(first).size.x / 2, Corner(0, 0).x + home, kEps);
    EXPECT_LT(Slot(first).x, fourthSlot - kEps);
    EXPECT_NEAR(tray->isScrollable(1), 0, kEps);  // at its home, not past it

    // Down to a short row: it still starts on the screen.
    while (board->parkedPieces.size() > 2) board->ReturnPiece(board->parkedPieces.front(), 0);
    Settle();
    for (int id : board->parkedPieces) {
        const Vector3 s = cam->WorldToScreenPoint(board::PieceBounds(Piece(id)).center);
        EXPECT_GT(s.x, 0) << id;
        EXPECT_LT(s.x, W()) << id;
    }
}

TEST_F(TrayTest, APiecePlacedWhileItsHomeLiesInsideTheStripStaysPlaced) {
    MakePuzzle(6, 4);
    Settle();
    const int id = board->parkedPieces[2];
    board::PuzzlePiece& p = Piece(id);
    // Zoomed and panned so that the piece's place lies in the strip, one unit above the edge.
    const Vector3 home = board->transform()->TransformPoint(p.startPosition);
    const Vector3 camAt = cam->transform()->position();
    cam->transform()->setPosition(Vector3(home.x, home.y + cam->orthographicSize - 1, camAt.z));
    ASSERT_FALSE(tray->isOut(home));

    const std::vector<int> row = board->parkedPieces;
    board->ReturnPiece(id, -1);  // what a hint does
    Settle();
    // The row closes up: the pieces on both sides of the gap are as far apart as any two.
    auto gapAfter = [&](int a, int b) {
        return Piece(b).renderer->bounds().min().x - Piece(a).renderer->bounds().max().x;
    };
    EXPECT_NEAR(gapAfter(row[1], row[3]), gapAfter(row[0], row[1]), kEps);
    tray->Repark(-1);  // the next layout (a piece dropped, a zoom, a turn)
    Settle();
    EXPECT_FALSE(InTray(board, id));
    EXPECT_FALSE(std::count(board->movedPieces.begin(), board->movedPieces.end(), id));
    EXPECT_EQ(p.transform->parent(), board->transform());
    EXPECT_NEAR((p.transform->position() - home).magnitude(), 0, kEps);
    EXPECT_NEAR(p.transform->localScale().x, 1, kEps);
}

// The row as the player sees it: each piece's box on the screen, in pixels, by id.
TEST_F(TrayTest, TheRowLooksTheSameWhateverThePicturesPixelSize) {
    struct Box {
        float x, y, w, h;
    };
    auto row = [&](int pw, int ph) {
        MakePuzzle(6, 4, /*fillTray=*/true, /*rotation=*/false, pw, ph);
        std::sort(board->parkedPieces.begin(), board->parkedPieces.end());  // the same order
        Settle();
        std::vector<Box> boxes;
        for (int id = 0; id < 24; ++id) {
            const engine::Bounds b = Piece(id).renderer->bounds();
            const Vector3 lo = cam->WorldToScreenPoint(b.min());
            const Vector3 hi = cam->WorldToScreenPoint(b.max());
            boxes.push_back({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.x - lo.x, hi.y - lo.y});
        }
        engine::DestroyImmediate(board->gameObject());
        return boxes;
    };
    const std::vector<Box> reference = row(800, 600);
    for (const auto& [pw, ph] : {std::pair{2000, 1500}, std::pair{50, 40}}) {
        SCOPED_TRACE(std::to_string(pw) + "x" + std::to_string(ph));
        const std::vector<Box> boxes = row(pw, ph);
        for (int id = 0; id < 24; ++id) {
            const Box& r = reference[static_cast<size_t>(id)];
            const Box& b = boxes[static_cast<size_t>(id)];
            // What the player sees; further along, the few-pixel pieces' rounding adds up.
            if (r.x - r.w / 2 > W()) continue;
            // A 50 x 40 picture's pieces are a few pixels each: whole pixels make them up to a
            // tenth off.
            const float tolerance = 0.12f * r.w;
            EXPECT_NEAR(b.x, r.x, tolerance) << id;
            EXPECT_NEAR(b.y, r.y, tolerance) << id;
            EXPECT_NEAR(b.w, r.w, tolerance) << id;
            EXPECT_NEAR(b.h, r.h, tolerance) << id;
        }
    }
}

// Hidden pieces are saved as tray pieces now; a save from before that holds them as loose pieces
// lying where they were hidden (on the strip), and must resume the same.
std::string AsSavedBeforeHiddenPiecesCountedAsTrayPieces(const std::string& positions,
                                                         const std::set<int>& hidden) {
    std::string out;
    size_t start = 0;
    for (size_t bar; (bar = positions.find('|', start)) != std::string::npos; start = bar + 1) {
        std::string record = positions.substr(start, bar - start);
        const int id = std::stoi(record.substr(0, record.find('/')));
        if (hidden.count(id) && record.ends_with("/True"))
            record.replace(record.size() - 4, 4, "False");
        out += record + '|';
    }
    return out;
}

TEST_F(TrayTest, PiecesHiddenByTheBorderModeComeBackInTheTrayWhenTheGameIsResumed) {
    const std::set<int> inner{7, 8, 9, 10, 13, 14, 15, 16};
    for (const bool earlierSave : {false, true}) {
        SCOPED_TRACE(earlierSave ? "saved before hidden pieces counted as tray pieces"
                                 : "saved by this build");
        MakePuzzle(6, 4);
        Settle();
        tray->BorderSet(false);
        Settle();
        // One edge piece lies on the board, out of the tray.
        const int onBoard = board->parkedPieces.front();
        Piece(onBoard).transform->setPosition(Vector3(0, 1, 0));
        Settle();
        ASSERT_FALSE(InTray(board, onBoard));
        const std::string progress = board->SaveProgress();
        std::string positions = board->SavePositions();
        if (earlierSave) {
            positions = AsSavedBeforeHiddenPiecesCountedAsTrayPieces(positions, inner);
            ASSERT_NE(positions, board->SavePositions());
        }
        engine::DestroyImmediate(board->gameObject());

        MakePuzzle(6, 4, /*fillTray=*/false);  // the same puzzle, made again on resuming
        board->LoadProgress(progress);
        board->LoadPositions(positions);
        Settle();
        EXPECT_EQ(board->parkedPieces.size(), 23u);
        for (int id = 0; id < 24; ++id) {
            SCOPED_TRACE(id);
            board::PuzzlePiece& p = Piece(id);
            EXPECT_TRUE(p.renderer->enabled());
            EXPECT_EQ(InTray(board, id), id != onBoard);
            if (inner.count(id)) {
                EXPECT_EQ(p.transform->parent(), cam->transform());
                EXPECT_LT(p.transform->localScale().x, 1);
            }
        }
        engine::DestroyImmediate(board->gameObject());
    }
}

// The toolbar's Mix on the screens the game is played on, framed as the game frames the board
// (its whole width in portrait, its height with room beside it in landscape), with a toolbar
// along the top (portrait) or the left edge.
TEST_F(TrayTest, MixedPiecesLieOnTheScreenOffTheToolbarAndOffTheStrip) {
    struct Device {
        const char* name;
        int w, h;
        float dpi;
    };
    for (const Device d :
         {Device{"portrait phone", 1080, 2400, 400}, Device{"landscape phone", 2400, 1080, 400},
          Device{"tablet", 2048, 1536, 264}, Device{"desktop", 1280, 720, 96}}) {
        SCOPED_TRACE(d.name);
        SetScreen(d.w, d.h, d.dpi);
        const bool portrait = d.h > d.w;
        auto* canvasObj = engine::GameObject::Create("Game");
        canvasObj->AddComponent<engine::Canvas>();
        engine::RectTransform::Of(canvasObj);
        auto* bar =
            engine::RectTransform::Of(engine::GameObject::Create("Bar", canvasObj->transform()));
        bar->setAnchors(Vector2(0, 1), portrait ? Vector2(1, 1) : Vector2(0, 1));
        bar->setPivot(Vector2(0, 1));
        bar->setSizeDelta(portrait ? Vector2(0, 0.12f * H()) : Vector2(0.08f * W(), H()));
        bar->setAnchoredPosition(Vector2(0, 0));
        bar->gameObject()->AddComponent<engine::Image>();

        MakePuzzle(6, 4);
        const Vector3 size = board->puzzleBounds.size();
        const float a = cam->aspect();
        cam->orthographicSize = portrait ? std::max(size.x / (2 * a) * 1.02f, size.y / 2 * 1.3f)
                                         : std::max(size.x / (2 * a) * 1.4f, size.y / 2 * 1.12f);
        Settle();
        tray->ZoomAdjust();
        for (int i = 0; i < 3; ++i) board->ReturnPiece(board->parkedPieces.front(), 0);
        board->ShufflePuzzle();
        Frames(40);  // the glides out

        ASSERT_EQ(board->movedPieces.size(), 21u);
        EXPECT_TRUE(board->parkedPieces.empty());
        engine::Canvas::ForceUpdateCanvases();
        for (int id : board->movedPieces) {
            SCOPED_TRACE(id);
            const engine::Bounds b = Piece(id).renderer->bounds();
            const Vector3 lo = cam->WorldToScreenPoint(b.min());
            const Vector3 hi = cam->WorldToScreenPoint(b.max());
            EXPECT_GE(lo.x, 0);
            EXPECT_GE(lo.y, 0);
            EXPECT_LE(hi.x, W());
            EXPECT_LE(hi.y, H());
            EXPECT_TRUE(tray->isOut(b.center));
            for (const Vector2 corner : {Vector2(lo.x, lo.y), Vector2(hi.x, lo.y),
                                         Vector2(lo.x, hi.y), Vector2(hi.x, hi.y)})
                EXPECT_TRUE(engine::Canvas::RaycastAll(corner).empty());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(TrayTest, AMovedPieceWithABadIdWarnsAndMovesNothing) {
    MakePuzzle(3, 2);
    Settle();
    std::vector<std::string> logs;
    const int sink =
        engine::Log::AddSink([&](const engine::LogEntry& e) { logs.push_back(e.message); });
    tray->MovePiece(99, Vector3(0, 0, 0), true, 0);
    engine::Log::RemoveSink(sink);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0],
              "<color=red>WARNING</color>: No suitable piece for returning (all in place or "
              "grouped)");
}

TEST_F(TrayTest, UpdateParkTakesBackOnlyLoosePiecesDroppedInsideTheStrip) {
    MakePuzzle(6, 4, /*fillTray=*/false);
    Settle();
    const int id = board->movedPieces.front();
    const Vector3 inStrip = cam->ScreenToWorldPoint(Vector3(540, 100, 0));
    Piece(id).transform->setPosition(Vector3(inStrip.x, inStrip.y, 0));
    const int other = board->movedPieces.back();
    Piece(other).transform->setPosition(Vector3(0, 0, 0));  // the middle of the screen
    tray->UpdatePark(id);
    tray->UpdatePark(other);
    EXPECT_TRUE(InTray(board, id));
    EXPECT_FALSE(InTray(board, other));

    // In landscape, dropped with its picture just inside the strip's edge and its left side
    // (where its pivot is) still outside: the picture counts.
    SetScreen(2400, 1080, 400);
    Settle();
    ASSERT_EQ(tray->Anchoring, ScreenAnchoring::Right);
    const int third = board->movedPieces[1];
    ASSERT_NE(third, id);
    board::PuzzlePiece& p = Piece(third);
    const float line = tray->stripLine();
    const Vector3 centre = board::PieceBounds(p).center;
    p.transform->setPosition(p.transform->position() +
                             Vector3(line + 0.2f - centre.x, -centre.y, 0));
    ASSERT_TRUE(tray->isOut(p.transform->position()));
    tray->UpdatePark(third);
    EXPECT_TRUE(InTray(board, third));
}

}  // namespace
}  // namespace gameplay::testing
