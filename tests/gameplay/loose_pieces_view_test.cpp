// Bringing loose pieces back into a view that changed under them: pieces on their own go into
// the tray, groups slide just inside, and what is in view, in the tray, hidden or held stays.
#include "gameplay/loose_pieces_view.h"

#include <algorithm>

#include "board/puzzle_piece_group.h"
#include "tests/gameplay/tray_fixture.h"

namespace gameplay::testing {
namespace {

using engine::Vector3;

class LooseInViewTest : public TrayTest {
  protected:
    void SetUp() override {
        TrayTest::SetUp();
        MakePuzzle(4, 3, false);
        Frames(60);  // the scatter's glides end
        // Every piece in view to begin with (the scatter lays them beside the board).
        for (int id = 0; id < 12; ++id) Put(id, Vector3(0, 3, 0));
    }
    // The whole screen; the camera at size 6 shows x in [-2.7, 2.7] and y in [-6, 6].
    engine::Rect Screen() const { return engine::Rect(0, 0, W(), H()); }
    void Put(int id, Vector3 centre) {
        board::PuzzlePiece& p = Piece(id);
        const Vector3 c = board::PieceBounds(p).center;
        p.transform->setPosition(p.transform->position() +
                                 Vector3(centre.x - c.x, centre.y - c.y, 0));
    }
    Vector3 CentreOf(int id) { return board::PieceBounds(Piece(id)).center; }
    bool Parked(int id) const {
        return std::find(board->parkedPieces.begin(), board->parkedPieces.end(), id) !=
               board->parkedPieces.end();
    }
    // Pieces 0 and 1 (neighbours in the top row) joined, the pair's centre at `at`.
    engine::Transform* Group(Vector3 at) {
        board::PuzzlePiece& a = Piece(0);
        board::PuzzlePiece& b = Piece(1);
        a.transform->setPosition(Vector3(at.x, at.y, -0.001f));
        const Vector3 offset = board->transform()->TransformPoint(b.startPosition) -
                               board->transform()->TransformPoint(a.startPosition);
        b.transform->setPosition(a.transform->position() + offset + Vector3(0, 0, -0.001f));
        EXPECT_TRUE(board::PuzzlePieceGroup::MergeGroupsOrPieces(board->pieces[1], board->pieces[0],
                                                                 board));
        board->UpdateUngroupedPiecesList();
        engine::Transform* g = a.transform->parent();
        EXPECT_NE(g, board->transform());
        g->setPosition(g->position() + (at - GroupBox(g).center));
        return g;
    }
    engine::Bounds GroupBox(engine::Transform*) {
        engine::Bounds box = board::PieceBounds(Piece(0));
        box.Encapsulate(board::PieceBounds(Piece(1)));
        return box;
    }
};

TEST_F(LooseInViewTest, PiecesOutsideGoIntoTheTrayAndTheRestStay) {
    Put(2, Vector3(0, 3, 0));        // in view
    Put(3, Vector3(9, 0, 0));        // beyond the right edge
    Put(4, Vector3(0, -20, 0));      // far below
    Put(5, Vector3(2.6f, 5.9f, 0));  // its centre just inside a corner
    Put(6, Vector3(-9, 0, 0));
    Piece(6).renderer->setEnabled(false);  // hidden by the border mode
    const Vector3 kept = CentreOf(2);

    EXPECT_EQ(BringLoosePiecesIntoView(*cam, *board, Screen()), 2);
    EXPECT_TRUE(Parked(3) && Piece(3).toPark);
    EXPECT_TRUE(Parked(4) && Piece(4).toPark);
    for (int id : {2, 5, 6}) EXPECT_FALSE(Parked(id)) << id;
    EXPECT_EQ(CentreOf(2), kept);

    // The tray takes them up on its next frame; asking again brings back nothing new.
    Settle();
    EXPECT_EQ(Piece(3).transform->parent(), cam->transform());
    EXPECT_EQ(BringLoosePiecesIntoView(*cam, *board, Screen()), 0);
}

TEST_F(LooseInViewTest, AGroupSlidesJustInsideTheArea) {
    struct Case {
        const char* what;
        Vector3 at;
    } cases[] = {{"right", {7, 1, 0}}, {"below", {0, -15, 0}}, {"top left corner", {-6, 9, 0}}};
    engine::Transform* g = Group(Vector3(0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g->setPosition(g->position() + (c.at - GroupBox(g).center));
        // The area leaves out a bar along the bottom, as the tray's does.
        const engine::Rect area(0, H() * 0.15f, W(), H() * 0.85f);
        EXPECT_EQ(BringLoosePiecesIntoView(*cam, *board, area), 1);
        const engine::Bounds box = GroupBox(g);
        const Vector3 lo = cam->ScreenToWorldPoint(Vector3(area.xMin(), area.yMin(), 0));
        const Vector3 hi = cam->ScreenToWorldPoint(Vector3(area.xMax(), area.yMax(), 0));
        EXPECT_GE(box.min().x, lo.x - 1e-4f);
        EXPECT_GE(box.min().y, lo.y - 1e-4f);
        EXPECT_LE(box.max().x, hi.x + 1e-4f);
        EXPECT_LE(box.max().y, hi.y + 1e-4f);
        // Just inside: it touches the edge it came over.
        const float gap = std::min(
            {box.min().x - lo.x, box.min().y - lo.y, hi.x - box.max().x, hi.y - box.max().y});
        EXPECT_NEAR(gap, 0, 1e-4f);
        EXPECT_FALSE(Parked(0) || Parked(1)) << "the tray holds no groups";
        // The members keep their places in the group.
        EXPECT_EQ(Piece(0).transform->parent(), g);
    }
}

TEST_F(LooseInViewTest, AGroupWiderThanTheAreaIsCentredOnIt) {
    engine::Transform* g = Group(Vector3(30, 0, 0));
    const engine::Rect sliver(W() * 0.3f, 0, W() * 0.08f, H());
    const Vector3 middle = cam->ScreenToWorldPoint(Vector3(sliver.center().x, H() / 2, 0));
    for (int id = 2; id < 12; ++id) Put(id, middle);
    EXPECT_EQ(BringLoosePiecesIntoView(*cam, *board, sliver), 1);
    EXPECT_NEAR(GroupBox(g).center.x, middle.x, 1e-4f);
}

TEST_F(LooseInViewTest, TheHeldPieceStaysWhereThePlayerHasIt) {
    Put(7, Vector3(0, 0, 0));
    const Vector3 grab = CentreOf(7);
    board->ProcessPuzzle(grab, true, 0);
    ASSERT_EQ(board->currentPiece, 7);
    board->ProcessPuzzle(Vector3(12, 0, 0), true, 0);  // dragged out beyond the edge
    const Vector3 held = Piece(7).transform->position();
    Put(8, Vector3(12, 3, 0));
    EXPECT_EQ(BringLoosePiecesIntoView(*cam, *board, Screen()), 1);  // piece 8 only
    EXPECT_TRUE(Parked(8));
    EXPECT_FALSE(Parked(7));
    EXPECT_EQ(Piece(7).transform->position(), held);
}

}  // namespace
}  // namespace gameplay::testing
