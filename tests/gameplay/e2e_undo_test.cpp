// Undo played in the game scene on the four devices: a piece carried out of the tray onto the
// board goes back into the tray when the toolbar's Undo is pressed (a tap on touch screens, a
// click on the desktop window), and the button is greyed before and after. The frames are
// written as PNG files when TESSELLAR_SCREENS_DIR names a folder.
#include <cstdlib>

#include "e2e_fixture.h"
#include "engine/ui/selectable.h"

namespace gameplay::e2e {
namespace {

struct UndoCase {
    const char* name;
    Device device;
    bool mouse;  // the desktop player: a window and a mouse, no touch screen
};

class GameUndo : public GameSceneTest, public ::testing::WithParamInterface<UndoCase> {
  protected:
    void Shot(const std::string& what) { ShotIfAsked(what, GetParam().name); }
    // The Undo button of the toolbar on screen.
    static engine::Button* UndoButton() {
        for (const char* bar : {"ToolBar", "ToolBarHorizontal", "ToolBarHorizontalTablet"})
            for (const char* at : {"/Strip/UndoButton", "/UndoButton"})
                if (engine::GameObject* go =
                        engine::GameObject::Find(std::string("Game/") + bar + at))
                    if (go->activeInHierarchy()) return go->GetComponent<engine::Button>();
        return nullptr;
    }
    void Press(Vector2 at) {
        if (!GetParam().mouse) {
            Tap(at);
            return;
        }
        engine::HeadlessInput::MoveMouse(at);
        engine::Platform::Step();
        engine::HeadlessInput::PressMouse(at);
        engine::Platform::Step();
        engine::HeadlessInput::ReleaseMouse(at, 0);
        engine::Platform::Step();
    }
    bool Carry(board::PuzzleController& pc, int id, Vector3 worldCenter) {
        if (!GetParam().mouse) return DragPieceTo(pc, id, worldCenter);
        const Vector2 from = ScreenOf(CenterOfPiece(*pc.pieces[static_cast<size_t>(id)]));
        engine::HeadlessInput::DragMouse(from, ScreenOf(worldCenter), 12);
        Frames(2);
        return true;
    }
};

TEST_P(GameUndo, APieceCarriedOutOfTheTrayGoesBackOnUndo) {
    Open(GetParam().device, !GetParam().mouse);
    Frames(30);
    board::PuzzleController* pc = SetUpGame(6, false);
    ASSERT_NE(pc, nullptr);
    engine::Button* undo = UndoButton();
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->interactable()) << "nothing to undo at the start";

    int id = -1;
    for (int candidate : pc->parkedPieces)
        if (OnScreen(ScreenOf(CenterOfPiece(*pc->pieces[static_cast<size_t>(candidate)])), 40)) {
            id = candidate;
            break;
        }
    ASSERT_GE(id, 0) << "a tray piece on the screen";
    const board::PuzzlePiece& piece = *pc->pieces[static_cast<size_t>(id)];
    const Vector2 inTray = ScreenOf(CenterOfPiece(piece));
    const Vector2 middle(engine::Screen::width * 0.5f, engine::Screen::height * 0.5f);
    const Vector3 target = Cam()->ScreenToWorldPoint(Vector3(middle.x, middle.y, 10));
    ASSERT_TRUE(Carry(*pc, id, Vector3(target.x, target.y, 0)));
    Frames(30);
    ASSERT_FALSE(Parked(*pc, id)) << "the piece left the tray";
    const Vector2 onBoard = ScreenOf(CenterOfPiece(piece));
    EXPECT_GT((onBoard - inTray).magnitude(), 0.2f * engine::Screen::height);
    EXPECT_TRUE(undo->interactable());
    Shot("undo_before");

    const engine::Rect r = engine::RectTransform::Of(undo->gameObject())->worldRect();
    Press(r.center());
    Frames(40);  // the tray lays the piece back into its row
    EXPECT_TRUE(Parked(*pc, id)) << "the piece is back in the tray";
    EXPECT_EQ(piece.transform->parent(), Cam()->transform());
    const Vector2 back = ScreenOf(CenterOfPiece(piece));
    EXPECT_LT((back - inTray).magnitude(), 0.05f * engine::Screen::height);
    EXPECT_FALSE(undo->interactable()) << "the only move was taken back";
    Shot("undo_after");
}

INSTANTIATE_TEST_SUITE_P(Devices, GameUndo,
                         ::testing::Values(UndoCase{"portrait_phone", kPortraitPhone, false},
                                           UndoCase{"landscape_phone", kLandscapePhone, false},
                                           UndoCase{"landscape_tablet", kLandscapeTablet, false},
                                           UndoCase{"desktop_window", {1280, 720, 96}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gameplay::e2e
