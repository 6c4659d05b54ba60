// The board controller's hot paths on the largest puzzle (35 x 35 = 1225 pieces, all loose):
// a dragging frame, a release frame with its merge search, and saving/restoring the positions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "board/puzzle_controller.h"
#include "board/puzzle_piece_group.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace {

using board::PuzzleController;
using board::PuzzleState;
using engine::Vector3;

constexpr int kSide = 35;

// A board laid out as the generator lays one out for a 4000 x 3000 picture at 200 pixels per
// unit: cells of 0.571 x 0.429 units, sprites wider by a tab strip on each side.
PuzzleController* BuildBoard() {
    engine::World::Reset();
    engine::Log::SetEcho(false);
    const float cw = 4000.f / kSide / 200.f, ch = 3000.f / kSide / 200.f;
    const float tab = 0.2f * cw;
    auto* root = engine::GameObject::Create("Puzzle_Bench_35x35");
    const int tw = static_cast<int>((cw + 2 * tab) * 200),
              th = static_cast<int>((ch + 2 * tab) * 200);
    auto tex = std::make_shared<engine::Texture2D>(tw, th);
    const engine::Vector2 pivot(tab / (cw + 2 * tab), 1 - tab / (ch + 2 * tab));
    auto sprite = engine::Sprite::Create(
        tex, engine::Rect(0, 0, static_cast<float>(tw), static_cast<float>(th)), pivot, 200.f);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            auto* go = engine::GameObject::Create(
                "piece_" + std::to_string(c) + "x" + std::to_string(r), root->transform());
            go->transform()->setPosition(Vector3(cw * c, -ch * r, 0));
            go->AddComponent<engine::SpriteRenderer>()->sprite = sprite;
        }
    auto* pc = root->AddComponent<PuzzleController>();
    pc->allowedDistance = 0.75f;
    pc->allowedRotation = 180;
    pc->Prepare();
    return pc;
}

// Scattered into the two side areas and settled, as at the start of a game.
PuzzleController* BuildScattered() {
    PuzzleController* pc = BuildBoard();
    pc->DecomposePuzzle(false);
    for (int f = 0; f < 90; ++f) engine::World::RunFrame(1.0 / 60.0);
    engine::Time::BeginFrame(1.0 / 60.0);  // a frame time for the drag tilt
    return pc;
}

Vector3 CentreOf(PuzzleController* pc, int id) {
    return board::PieceBounds(*pc->pieces[static_cast<size_t>(id)]).center;
}

void BM_DragFrame(benchmark::State& state) {
    PuzzleController* pc = BuildScattered();
    const int id = pc->movedPieces.back();
    const Vector3 start = CentreOf(pc, id);
    if (pc->ProcessPuzzle(start, true, 0).first != PuzzleState::DragPiece) {
        state.SkipWithError("no pick");
        return;
    }
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        const Vector3 p(start.x + 3 * std::sin(t), start.y + 2 * std::cos(t), 0);
        benchmark::DoNotOptimize(pc->ProcessPuzzle(p, true, 0));
    }
    state.counters["loose"] = static_cast<double>(pc->movedPieces.size());
}
BENCHMARK(BM_DragFrame);

// A held press over empty board (the player pans the camera): every frame looks for a piece under
// the pointer among all loose pieces and finds none.
void BM_PressOnEmptyFrame(benchmark::State& state) {
    PuzzleController* pc = BuildScattered();
    const Vector3 empty = pc->puzzleBounds.center;  // the solved board is empty at the start
    for (auto _ : state) benchmark::DoNotOptimize(pc->ProcessPuzzle(empty, true, 0));
    if (pc->currentPiece >= 0) state.SkipWithError("picked a piece");
}
BENCHMARK(BM_PressOnEmptyFrame)->Unit(benchmark::kMicrosecond);

// Release where the piece was picked up, in the crowded scatter area: every loose piece's bounds
// are tested and each overlapping one goes through the fit test.
void BM_ReleaseFrameCrowded(benchmark::State& state) {
    PuzzleController* pc = BuildScattered();
    // A piece whose drop joins nothing, so every iteration sees the same board.
    int id = -1;
    for (int k = static_cast<int>(pc->movedPieces.size()) - 1; k >= 0 && id < 0; --k) {
        const int cand = pc->movedPieces[static_cast<size_t>(k)];
        const Vector3 c = CentreOf(pc, cand);
        if (pc->ProcessPuzzle(c, true, 0).second != cand) {
            pc->ProcessPuzzle(c, false, 0);
            continue;
        }
        if (pc->ProcessPuzzle(c, false, 0).first == PuzzleState::DropPiece) id = cand;
    }
    if (id < 0) {
        state.SkipWithError("no quiet piece");
        return;
    }
    const Vector3 at = CentreOf(pc, id);
    size_t candidates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pc->ProcessPuzzle(at, true, 0);
        state.ResumeTiming();
        const auto r = pc->ProcessPuzzle(at, false, 0);
        benchmark::DoNotOptimize(r);
        if (r.first != PuzzleState::DropPiece) {
            state.SkipWithError("the drop joined something");
            break;
        }
    }
    const engine::Bounds b = board::PieceBounds(*pc->pieces[static_cast<size_t>(id)]);
    for (int j : pc->movedPieces)
        if (j != id && board::OverlapXY(b, board::PieceBounds(*pc->pieces[static_cast<size_t>(j)])))
            ++candidates;
    state.counters["overlapping"] = static_cast<double>(candidates);
}
BENCHMARK(BM_ReleaseFrameCrowded)->Unit(benchmark::kMicrosecond);

// Release onto the empty board near the piece's place: the merge search finds nothing and the
// piece is sent home; it is taken out again (untimed) for the next iteration.
void BM_ReleaseFrameSnap(benchmark::State& state) {
    PuzzleController* pc = BuildScattered();
    const int id = pc->movedPieces.back();
    board::PuzzlePiece& p = *pc->pieces[static_cast<size_t>(id)];
    const Vector3 awayPivot = p.transform->position();
    const Vector3 offset = CentreOf(pc, id) - awayPivot;
    const Vector3 home = pc->thisTransform->TransformPoint(p.startPosition) + offset;
    for (auto _ : state) {
        state.PauseTiming();
        pc->MovePiece(id, awayPivot, false, 0);  // loose again, the latest loose piece
        pc->ProcessPuzzle(awayPivot + offset, true, 0);
        pc->ProcessPuzzle(home, true, 0);
        state.ResumeTiming();
        const auto r = pc->ProcessPuzzle(home, false, 0);
        benchmark::DoNotOptimize(r);
        if (r.first != PuzzleState::ReturnPiece) {
            state.SkipWithError("not placed");
            break;
        }
    }
}
BENCHMARK(BM_ReleaseFrameSnap)->Unit(benchmark::kMicrosecond);

void BM_SavePositions(benchmark::State& state) {
    PuzzleController* pc = BuildScattered();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string s = pc->SavePositions();
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SavePositions)->Unit(benchmark::kMicrosecond);

// Mid-game: 20 blocks of 5 x 5 neighbours joined into groups, each lying where the scatter put
// its first piece, among the other 725 loose pieces.
PuzzleController* BuildScatteredWithGroups() {
    PuzzleController* pc = BuildScattered();
    for (int g = 0; g < 20; ++g) {
        const int r0 = (g / 7) * 5, c0 = (g % 7) * 5;
        const int first = r0 * kSide + c0;
        const Vector3 at = pc->pieces[static_cast<size_t>(first)]->transform->position();
        for (int r = r0; r < r0 + 5; ++r)
            for (int c = c0; c < c0 + 5; ++c) {
                const int id = r * kSide + c;
                const Vector3 solved = pc->pieces[static_cast<size_t>(id)]->startPosition -
                                       pc->pieces[static_cast<size_t>(first)]->startPosition;
                pc->pieces[static_cast<size_t>(id)]->transform->setPosition(
                    at + Vector3(solved.x, solved.y, -0.001f * static_cast<float>(id - first)));
            }
        for (int r = r0; r < r0 + 5; ++r)
            for (int c = c0; c < c0 + 5; ++c) {
                if (r == r0 && c == c0) continue;
                const int other = c == c0 ? (r - 1) * kSide + c : r * kSide + c - 1;
                board::PuzzlePieceGroup::MergeGroupsOrPieces(
                    pc->pieces[static_cast<size_t>(r * kSide + c)],
                    pc->pieces[static_cast<size_t>(other)], pc);
            }
    }
    pc->UpdateUngroupedPiecesList();
    return pc;
}

// A resume: a freshly built (solved) board restores 1225 loose pieces and rebuilds the groups.
// "grouped" counts the pieces in groups afterwards: the saved board has none (range 0) or 500
// (range 1); every other piece must stay loose where it was.
void BM_LoadPositionsAndClamp(benchmark::State& state) {
    const std::string positions =
        (state.range(0) ? BuildScatteredWithGroups() : BuildScattered())->SavePositions();
    size_t groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PuzzleController* pc = BuildBoard();
        state.ResumeTiming();
        pc->LoadPositions(positions);
        pc->TryToClampAllGroups();
        state.PauseTiming();
        groups = pc->movedPieces.size() - pc->ungroupedPieces.size();
        state.ResumeTiming();
    }
    state.counters["grouped"] = static_cast<double>(groups);
}
BENCHMARK(BM_LoadPositionsAndClamp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
