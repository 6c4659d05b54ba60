#pragma once
// A small board built the way the generator lays one out: piece objects named "piece_CxR" under a
// root, each with a sprite of `cell` x `cell` world units whose pivot is the cell's top-left
// corner, placed at (cell * col, -cell * row, 0). No tabs, so bounds are exactly the cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/id_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_piece_group.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"

namespace board::testing {

class BoardFixture : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(1280, 720);
        engine::Log::SetEcho(false);
        engine::Random::InitState(12345);
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Log::SetEcho(true);
    }

    // cols x rows board of square cells; the controller is prepared.
    // margin > 0 widens every sprite by that fraction of a cell on each side, like tabs do, so
    // neighbours in contact overlap.
    PuzzleController* MakeBoard(int cols, int rows, float cell = 1.f, bool withShadows = false,
                                float margin = 0.f) {
        root_ = engine::GameObject::Create("Puzzle_Test_" + std::to_string(cols) + "x" +
                                           std::to_string(rows));
        const int m = static_cast<int>(margin * 100.f + 0.5f);
        const int side = 100 + 2 * m;
        const float f = static_cast<float>(m) / static_cast<float>(side);
        auto tex = std::make_shared<engine::Texture2D>(side, side);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                auto* go = engine::GameObject::Create(
                    "piece_" + std::to_string(c) + "x" + std::to_string(r), root_->transform());
                go->transform()->setPosition(engine::Vector3(cell * static_cast<float>(c),
                                                             -cell * static_cast<float>(r), 0));
                auto* sr = go->AddComponent<engine::SpriteRenderer>();
                sr->sprite = engine::Sprite::Create(
                    tex, engine::Rect(0, 0, static_cast<float>(side), static_cast<float>(side)),
                    engine::Vector2(f, 1 - f), 100.f / cell);
                if (withShadows) {
                    auto* sh = engine::GameObject::Create(go->name() + "_Shadow", go->transform());
                    sh->setTag("ShadowPuzzlePiece");
                }
            }
        auto* pc = root_->AddComponent<PuzzleController>();
        assembled_ = std::make_shared<engine::Material>("Assembled");
        pc->pieceMaterial_assembled = assembled_;
        pc->Prepare();
        return pc;
    }

    // Marks every piece loose without moving it (as a restore of pieces lying in place would).
    static void LoosenAll(PuzzleController* pc) {
        for (int i = 0; i < static_cast<int>(pc->pieces.size()); ++i) pc->movedPieces.push_back(i);
        pc->CreateUngroupedPiecesList();
    }

    static void Place(PuzzleController* pc, int id, engine::Vector3 world) {
        pc->pieces[static_cast<size_t>(id)]->transform->setPosition(world);
    }
    static engine::Vector3 Pos(PuzzleController* pc, int id) {
        return pc->pieces[static_cast<size_t>(id)]->transform->position();
    }
    static engine::Vector3 Centre(PuzzleController* pc, int id) {
        return PieceBounds(*pc->pieces[static_cast<size_t>(id)]).center;
    }
    static float TurnOf(PuzzleController* pc, int id) {
        return pc->pieces[static_cast<size_t>(id)]->transform->rotation().eulerAngles().z;
    }
    static PuzzlePieceGroup* GroupOf(PuzzleController* pc, int id) {
        engine::Transform* parent = pc->pieces[static_cast<size_t>(id)]->transform->parent();
        return parent ? parent->gameObject()->GetComponent<PuzzlePieceGroup>() : nullptr;
    }

    static void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine::World::RunFrame(dt);
    }

    // Press on a world point, drag to another over a few frames, release there.
    static std::pair<PuzzleState, int> DragAndDrop(PuzzleController* pc, engine::Vector3 from,
                                                   engine::Vector3 to, int steps = 4) {
        auto r = pc->ProcessPuzzle(from, true, 0);
        for (int s = 1; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            pc->ProcessPuzzle(from + (to - from) * t, true, 0);
        }
        if (r.first != PuzzleState::DragPiece) return r;
        return pc->ProcessPuzzle(to, false, 0);
    }

    engine::GameObject* root_ = nullptr;
    engine::MaterialPtr assembled_;
};

inline void ExpectNear(engine::Vector3 a, engine::Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Angle in [0, 360) folded to the nearest of 0, 90, 180, 270 (-1 when none is within 0.5).
inline int QuarterTurn(float degrees) {
    for (int q = 0; q < 4; ++q) {
        float d = std::fabs(degrees - 90.f * static_cast<float>(q));
        if (d < 0.5f || std::fabs(d - 360.f) < 0.5f) return q * 90;
    }
    return -1;
}

}  // namespace board::testing
