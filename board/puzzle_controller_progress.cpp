// The board's two saved strings. Progress: "id|" per placed piece. Positions: per loose piece
// "id/x/y/z/turn/True|False|" in the order the pieces became loose. Records that do not parse
// (hand-edited or damaged saves) are skipped with a warning; the rest of the board still loads.
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "board/id_list.h"
#include "board/list_shuffle.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_piece_group.h"
#include "engine/core/log.h"
#include "engine/core/number_format.h"

namespace board {

using engine::Vector3;

namespace {

// Splits at every separator; "a|b|" gives "a", "b", "" (the last part is the remainder).
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<int> ParseId(std::string_view s) {
    int v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

std::string Quote(std::string_view s) {
    constexpr size_t kMax = 60;  // a damaged save can be long; the warning stays readable
    std::string out(s.substr(0, kMax));
    if (s.size() > kMax) out += "...";
    return "\"" + out + "\"";
}

}  // namespace

std::string PuzzleController::SaveProgress() const {
    std::string out;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
        if (!Contains(movedPieces, i)) {
            out += std::to_string(i);
            out += '|';
        }
    return out;
}

std::string PuzzleController::SavePositions() const {
    std::string out;
    if (!enablePositionSaving) return out;
    for (int id : movedPieces) {
        if (id < 0 || id >= static_cast<int>(pieces.size())) continue;
        const engine::Transform* t = pieces[static_cast<size_t>(id)]->transform.get();
        if (!t) continue;
        const Vector3 p = t->position();
        const float turn = t->rotation().eulerAngles().z;
        out += std::to_string(id);
        out += '/';
        out += engine::FormatGeneral(p.x);
        out += '/';
        out += engine::FormatGeneral(p.y);
        out += '/';
        out += engine::FormatGeneral(p.z);
        out += '/';
        out += engine::FormatGeneral(turn);
        out += '/';
        out += Contains(parkedPieces, id) ? "True" : "False";
        out += '|';
    }
    return out;
}

void PuzzleController::LoadProgress(const std::string& game_state) {
    const auto parts = Split(game_state, '|');
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::optional<int> id = ParseId(parts[i]);
        // A negative id would ask ReturnPiece for a random piece; beyond the pieces it is ignored.
        if (!id || *id < 0 || *id >= static_cast<int>(pieces.size())) {
            engine::Log::Warning("PuzzleController: skipped progress record " + Quote(parts[i]),
                                 gameObject()->name());
            continue;
        }
        ReturnPiece(*id, 0);
    }
}

void PuzzleController::LoadPositions(const std::string& positions) {
    if (!enablePositionSaving) return;
    const auto records = Split(positions, '|');
    parkedPieces = std::vector<int>();

    std::vector<char> seen(pieces.size(), 0);
    int lastId = -1;
    for (size_t r = 0; r + 1 < records.size(); ++r) {
        const auto fields = Split(records[r], '/');
        auto skip = [&](const char* why) {
            engine::Log::Warning(std::string("PuzzleController: skipped position record ") +
                                     Quote(records[r]) + " (" + why + ")",
                                 gameObject()->name());
        };
        if (fields.size() < 6) {
            skip("too few fields");
            continue;
        }
        const std::optional<int> id = ParseId(fields[0]);
        if (!id || *id < 0 || *id >= static_cast<int>(pieces.size())) {
            skip("no such piece");
            continue;
        }
        if (seen[static_cast<size_t>(*id)]) {
            skip("piece listed twice");
            continue;
        }
        const auto x = engine::ParseGeneral(fields[1]);
        const auto y = engine::ParseGeneral(fields[2]);
        const auto z = engine::ParseGeneral(fields[3]);
        if (!x || !y || !z || !std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*z)) {
            skip("bad position");
            continue;
        }
        std::optional<float> turn;
        if (randomizeRotation) {
            turn = engine::ParseGeneral(fields[4]);
            if (!turn || !std::isfinite(*turn)) {
                skip("bad turn");
                continue;
            }
        }
        seen[static_cast<size_t>(*id)] = 1;

        currentPiece = *id;
        PuzzlePiece& p = *pieces[static_cast<size_t>(*id)];
        MovePiece(*id, Vector3(*x, *y, *z), false, 0);
        if (turn && p.transform) {
            const Vector3 e = p.transform->rotation().eulerAngles();
            p.transform->Rotate(Vector3(e.x, e.y, *turn));
        }
        if (fields[5] == "True") {
            p.toPark = true;
            parkedPieces.push_back(*id);
        }
        lastId = *id;
    }

    IListExtensions::Shuffle(parkedPieces);
    if (lastId >= 0) pieces[static_cast<size_t>(lastId)]->isClicked = false;
    currentPiece = -1;
    Invoke("TryToClampAllGroups", 0.01f, [this] { TryToClampAllGroups(); });
}

// Joins every pair of overlapping loose pieces that fit. Bounds of the loose pieces are read once
// and refreshed only for the pieces a merge can have moved (the examined piece's side and the
// candidate), which keeps a 1225-piece restore near linear in bounds reads.
void PuzzleController::TryToClampAllGroups() {
    if (!enablePiecesGroups) return;
    overlappedPieces.clear();
    engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();

    const int count = static_cast<int>(pieces.size());
    std::unordered_map<const PuzzlePiece*, int> idOf;
    idOf.reserve(pieces.size());
    for (int i = 0; i < count; ++i) idOf[pieces[static_cast<size_t>(i)].get()] = i;
    std::vector<engine::Bounds> bounds(static_cast<size_t>(count));
    for (int id : movedPieces)
        if (id >= 0 && id < count)
            bounds[static_cast<size_t>(id)] = PieceBounds(*pieces[static_cast<size_t>(id)]);
    auto refresh = [&](const PuzzlePiecePtr& m) {
        if (auto it = idOf.find(m.get()); it != idOf.end())
            bounds[static_cast<size_t>(it->second)] = PieceBounds(*m);
    };

    std::vector<PuzzlePiecePtr> side;
    for (size_t k = 0; k < movedPieces.size(); ++k) {
        const int aId = movedPieces[k];
        if (aId < 0 || aId >= count) continue;
        const PuzzlePiecePtr& A = pieces[static_cast<size_t>(aId)];
        if (!A->transform) continue;
        const engine::Transform* aParent = A->transform->parent();
        for (int j : movedPieces) {
            if (j == aId || j < 0 || j >= count) continue;
            const PuzzlePiecePtr& pj = pieces[static_cast<size_t>(j)];
            if (aParent != root && pj->transform && pj->transform->parent() == aParent) continue;
            if (OverlapXY(bounds[static_cast<size_t>(aId)], bounds[static_cast<size_t>(j)]))
                overlappedPieces.push_back(pj);
        }
        for (const PuzzlePiecePtr& candidate : overlappedPieces) {
            side.clear();
            if (engine::Transform* parent = A->transform->parent())
                if (auto* g = parent->gameObject()->GetComponent<PuzzlePieceGroup>())
                    side = g->puzzlePieces;
            if (side.empty()) side.push_back(A);
            if (!PuzzlePieceGroup::MergeGroupsOrPieces(A, candidate, this)) continue;
            for (const PuzzlePiecePtr& m : side) refresh(m);
            refresh(candidate);
        }
        overlappedPieces.clear();
    }
    CreateUngroupedPiecesList();
}

void PuzzleController::ResetProgress(const std::string& /*_saveKey*/) {
    StopAllCoroutines();
    state = PuzzleState::None;
    if (PuzzlePiecePtr p = GetCurrentPiece()) p->isClicked = false;
    currentPiece = -1;
    // The held object is let go too, or the next frame would release a piece that is not held.
    currentObject.reset();
    currentObjectTransform.reset();
    currentGroup.reset();
    ungroupedPieces.clear();
    movedPieces.clear();
    overlappedPieces.clear();
    engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();
    for (auto& p : pieces) {
        if (!p->transform) continue;
        p->transform->SetParent(root, true);
        p->transform->setLocalPosition(p->startPosition);
        p->transform->setLocalRotation(p->startRotation);
    }
}

}  // namespace board
