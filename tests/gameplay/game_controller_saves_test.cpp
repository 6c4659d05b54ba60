// The game controller's own members on the save file.
#include <gtest/gtest.h>

#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
#include "engine/io/files.h"
#include "gameplay/save_controller.h"
#include "gameplay_fixture.h"

namespace gameplay::testing {
namespace {

using engine::Json;

class SavedGamesTest : public GameplayTest {
  protected:
    static Json Entry(const std::string& name, int pieces, int type, bool rotation) {
        return Json{{"name", name},       {"positions", ""},
                    {"game_state", ""},   {"img_path", ""},
                    {"pieces", pieces},   {"game_progress", 0},
                    {"time", 12.5f},      {"timer_enabled", true},
                    {"piece_type", type}, {"rotation_enabled", rotation}};
    }
    static void WriteSaves(const Json& saves) {
        ASSERT_TRUE(SaveController::WriteDocument(Json{{"saves", saves}}));
    }
};

TEST_F(SavedGamesTest, SavingTwiceLeavesOneEntryAtTheEnd) {
    board::PuzzleController* pc = StartGame(6, 4);
    ASSERT_NE(pc, nullptr);
    const std::string name = pc->gameObject()->name();
    WriteSaves(Json::array({Entry(name, 24, 0, false), Entry("other", 6, 0, false)}));
    gc->Save();
    gc->Save();
    SaveController sc;
    const Json saves = sc.GetSaves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0]["name"], "other");
    EXPECT_EQ(saves[1]["name"], name);
    // Members in the file's order; the seed of the pieces' shapes comes after the rest.
    std::vector<std::string> keys;
    for (auto it = saves[1].begin(); it != saves[1].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "positions", "game_state", "img_path",
                                              "pieces", "game_progress", "time", "timer_enabled",
                                              "piece_type", "rotation_enabled", "units_per_pixel",
                                              "cut_seed", "scatter_seed"}));
    EXPECT_EQ(saves[1]["pieces"], 24);
    EXPECT_EQ(saves[1]["timer_enabled"], true);
}

TEST_F(SavedGamesTest, ProgressIsTruncatedAndFinishedGamesReadOne) {
    board::PuzzleController* pc = StartGame(6, 4);
    ASSERT_NE(pc, nullptr);
    SaveController sc;
    const std::string name = pc->gameObject()->name();
    ASSERT_EQ(pc->movedPieces.size(), 24u);
    // Three pieces home: 21 of 24 loose, 12.5 % truncated.
    for (int i = 0; i < 3; ++i) pc->ReturnPiece(pc->movedPieces.front(), 0);
    ASSERT_EQ(pc->movedPieces.size(), 21u);
    gc->Save();
    EXPECT_EQ((*sc.GetSaveOrNull(name))["game_progress"], 12);
    EXPECT_EQ(sc.SaveExists(name), 2);
    EXPECT_EQ(gc->ExistLevel(), 2);
    pc->ReturnAll(0);
    gc->Save();
    EXPECT_EQ((*sc.GetSaveOrNull(name))["game_progress"], 100);
    EXPECT_EQ(sc.SaveExists(name), 1);
}

TEST_F(SavedGamesTest, SetCountPiecesSetsGridShapeAndRotation) {
    struct Case {
        int pieces, type;
        bool rotation;
        int rows, cols, shape;
    } cases[] = {
        {54, 1, true, 6, 9, 1},  {6, 0, false, 2, 3, 0}, {294, 2, true, 14, 21, 2},
        {100, 0, true, 5, 3, 0},  // not in the table: grid kept, shape and rotation set
        {24, 7, false, 4, 6, 2},  // an unknown type is the arrow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces);
        generator->rows = 5;
        generator->cols = 3;
        generator->randomizeRotation = !c.rotation;
        WriteSaves(Json::array({Entry("p", c.pieces, c.type, c.rotation)}));
        gc->SetCountPieces("p");
        EXPECT_EQ(generator->rows, c.rows);
        EXPECT_EQ(generator->cols, c.cols);
        EXPECT_EQ(generator->GetPieceType(), c.shape);
        EXPECT_EQ(generator->randomizeRotation, c.rotation);
    }
    generator->rows = 5;
    gc->SetCountPieces("missing");
    EXPECT_EQ(generator->rows, 5);
}

TEST_F(SavedGamesTest, ResumedGameWithPositionsIsNotScatteredAgain) {
    board::PuzzleController* pc = StartGame(6, 4);
    ASSERT_NE(pc, nullptr);
    Frames(40);
    pc->ReturnPiece(pc->movedPieces.front(), 0);
    std::vector<std::pair<int, engine::Vector3>> before;
    for (int id : pc->movedPieces)
        before.emplace_back(id, pc->pieces[static_cast<size_t>(id)]->transform->position());
    gc->timer = 0;
    gc->Save();

    // The controller re-enabled on the same puzzle restores it rather than laying it out anew
    // (the positions string rounds to seven digits, so places are compared within that).
    gc->setEnabled(false);
    gc->setEnabled(true);
    ASSERT_EQ(pc->movedPieces.size(), 23u);
    for (const auto& [id, at] : before) {
        const engine::Vector3 now = pc->pieces[static_cast<size_t>(id)]->transform->position();
        EXPECT_NEAR(now.x, at.x, 1e-4) << id;
        EXPECT_NEAR(now.y, at.y, 1e-4) << id;
        EXPECT_NEAR(now.z, at.z, 1e-4) << id;
    }

    // With the positions gone, the save only reads 1 and the loose pieces are laid out anew;
    // the piece in place stays there.
    Json doc = SaveController::ReadDocument();
    doc["saves"][0]["positions"] = "";
    ASSERT_TRUE(SaveController::WriteDocument(doc));
    EXPECT_EQ(gc->ExistLevel(), 1);
    gc->setEnabled(false);
    gc->setEnabled(true);
    EXPECT_EQ(pc->movedPieces.size(), 23u);
}

// The positions string holds world lengths. Boards were cut at 200 picture pixels a unit before
// every board got one world size, so a save of a picture that is not 1600 pixels wide was laid
// out for a board of another size: resumed as it was written, its pieces lay off their places
// on the picture, and the groups the player had joined fell apart.
TEST_F(SavedGamesTest, AGameSavedForABoardOfAnotherSizeResumesWherePiecesLayOnThePicture) {
    board::PuzzleController* pc = StartGame(6, 4);  // 1200 x 800 pixels
    ASSERT_NE(pc, nullptr);
    Frames(40);
    auto* tray = pc->GetComponent<board::PuzzleMoveController>();
    ASSERT_NE(tray, nullptr);
    // Three pieces out of the tray: two neighbours lying joined, one on its own.
    const engine::Transform* root = pc->transform();
    for (int id : {0, 1, 23}) {
        std::erase(pc->parkedPieces, id);
        tray->detachObject(id);
    }
    auto& p0 = *pc->pieces[0];
    auto& p1 = *pc->pieces[1];
    p0.transform->setPosition(engine::Vector3(-5, 4.5f, -0.001f));
    p1.transform->setPosition(p0.transform->position() +
                              root->TransformVector(p1.startPosition - p0.startPosition) +
                              engine::Vector3(0, 0, -0.001f));
    pc->pieces[23]->transform->setPosition(engine::Vector3(5.5f, 4, -0.024f));
    std::vector<std::pair<int, engine::Vector3>> before;
    for (int id : {0, 1, 23})
        before.emplace_back(id, pc->pieces[static_cast<size_t>(id)]->transform->position());
    gc->Save();
    const Json saved = SaveController::ReadDocument();
    ASSERT_TRUE(saved["saves"][0].contains("units_per_pixel"));
    const double scale = saved["saves"][0]["units_per_pixel"].get<double>();
    ASSERT_NEAR(scale, 8.0 / 1200.0, 1e-6);

    // What the earlier build wrote for the same game: every length at 1/200 of a unit a pixel.
    auto asEarlierBuild = [&](const std::string& positions) {
        const double k = (1.0 / 200.0) / scale;
        std::string out;
        size_t start = 0;
        for (size_t bar; (bar = positions.find('|', start)) != std::string::npos; start = bar + 1) {
            std::vector<std::string> f;
            const std::string record = positions.substr(start, bar - start);
            for (size_t a = 0, b; a <= record.size(); a = b + 1) {
                b = std::min(record.find('/', a), record.size());
                f.push_back(record.substr(a, b - a));
            }
            f[1] = std::to_string(std::stod(f[1]) * k);
            f[2] = std::to_string(std::stod(f[2]) * k);
            for (size_t i = 0; i < f.size(); ++i) out += (i ? "/" : "") + f[i];
            out += '|';
        }
        return out;
    };
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "saved by the earlier build" : "saved by this build");
        Json doc = saved;
        if (earlier) {
            doc["saves"][0].erase("units_per_pixel");
            doc["saves"][0]["positions"] =
                asEarlierBuild(doc["saves"][0]["positions"].get<std::string>());
        }
        ASSERT_TRUE(SaveController::WriteDocument(doc));
        gc->setEnabled(false);
        gc->setEnabled(true);
        Frames(3);  // the groups are rebuilt
        for (const auto& [id, at] : before) {
            SCOPED_TRACE(id);
            const engine::Vector3 now = pc->pieces[static_cast<size_t>(id)]->transform->position();
            EXPECT_NEAR(now.x, at.x, 1e-3);
            EXPECT_NEAR(now.y, at.y, 1e-3);
        }
        ASSERT_NE(p0.transform->parent(), root);
        EXPECT_EQ(p0.transform->parent(), p1.transform->parent()) << "the joined pair fell apart";
    }
}

TEST_F(SavedGamesTest, LoadWithoutEntryStartsTheClockAtTimerAndFillsTheTray) {
    engine::LogCapture capture;
    gc->timer = 42;
    board::PuzzleController* pc = StartGame(6, 4);
    ASSERT_NE(pc, nullptr);
    EXPECT_TRUE(capture.Contains("No saved data found for: " + pc->gameObject()->name()));
    EXPECT_NEAR(gc->ClockValue(), 42, 0.1);
    EXPECT_EQ(pc->parkedPieces.size(), 24u);
}

}  // namespace
}  // namespace gameplay::testing
