// The board's two saved strings. Progress: "id|" per placed piece. Positions: per loose piece
// "id/x/y/z/turn/True|False|" in the order the pieces became loose. Records that do not parse
// (hand-edited or damaged saves) are skipped with a warning; the rest of the board still loads.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "board/bounds_grid.h"
#include "board/id_list.h"
#include "board/list_shuffle.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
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

// Which ids a list holds, for lookups in loops over every piece.
std::vector<char> Marks(const std::vector<int>& ids, size_t count) {
    std::vector<char> marks(count, 0);
    for (int id : ids)
        if (id >= 0 && static_cast<size_t>(id) < count) marks[static_cast<size_t>(id)] = 1;
    return marks;
}
}  // namespace

std::string PuzzleController::SaveProgress() const {
    std::string out;
    const std::vector<char> loose = Marks(movedPieces, pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!loose[i]) {
            out += std::to_string(i);
            out += '|';
        }
    return out;
}

std::string PuzzleController::SavePositions() const {
    std::string out;
    if (!enablePositionSaving) return out;
    const std::vector<char> parked = Marks(parkedPieces, pieces.size());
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
        // A piece the border mode hides belongs to the tray (showing it puts it there); saved
        // as lying where it was hidden, it came back full-size on the strip but not in the tray.
        const bool hidden = !RendererEnabled(*pieces[static_cast<size_t>(id)]);
        out += parked[static_cast<size_t>(id)] || hidden ? "True" : "False";
        out += '|';
    }
    return out;
}

// A restored or reset board starts a history of its own: what was done before is not undone.
void PuzzleController::LoadProgress(const std::string& game_state) {
    undoHistory.Clear();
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
    undoHistory.Clear();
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
    Invoke("TryToClampAllGroups", 0.01f, [this] {
        TryToClampAllGroups();
        parkPiecesLeftOnStrip();
    });
}

void PuzzleController::ScaleLoosePieces(float k) {
    if (!(k > 0) || !std::isfinite(k)) return;
    const engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();
    const Vector3 origin = root->position();
    const int count = static_cast<int>(pieces.size());
    for (int id : movedPieces) {
        if (id < 0 || id >= count) continue;
        PuzzlePiece& p = *pieces[static_cast<size_t>(id)];
        // The tray lays its pieces out by itself.
        if (!p.transform || p.toPark || Contains(parkedPieces, id)) continue;
        const Vector3 at = p.transform->position();
        p.transform->setPosition(
            Vector3(origin.x + (at.x - origin.x) * k, origin.y + (at.y - origin.y) * k, at.z));
    }
}

// Saves written before hidden pieces were saved as tray pieces hold the border mode's hidden
// tray pieces as loose pieces lying on the strip; shown again they would sit there full-size,
// looking like tray pieces without being in the tray. A single piece on the strip belongs to the
// tray (a drop there parks it too); a group stays where it lies, since the tray cannot hold it.
void PuzzleController::parkPiecesLeftOnStrip() {
    const auto* tray = GetComponent<PuzzleMoveController>();
    if (!tray || tray->unit() <= 0) return;
    const int count = static_cast<int>(pieces.size());
    for (int id : enablePiecesGroups ? ungroupedPieces : movedPieces) {
        if (id < 0 || id >= count || Contains(parkedPieces, id)) continue;
        PuzzlePiece& p = *pieces[static_cast<size_t>(id)];
        if (!p.transform || !RendererEnabled(p) || tray->isOut(PieceBounds(p).center)) continue;
        p.toPark = true;
        parkedPieces.push_back(id);
    }
}

// Rebuilds the groups of a restored game: every loose piece is tried against every loose piece
// whose bounds overlap its own, in movedPieces order, and pieces lying as a group left them join
// (JoinRule::SavedContact). A grid over the bounds finds the overlapping pieces without testing
// every pair, and two single pieces that are no neighbours in the picture skip the merge call,
// which could only fail; both leave the result and the order of the merges as they were.
void PuzzleController::TryToClampAllGroups() {
    if (!enablePiecesGroups) return;
    undoHistory.Clear();
    overlappedPieces.clear();
    engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();

    const int count = static_cast<int>(pieces.size());
    auto valid = [&](int id) {
        return id >= 0 && id < count && pieces[static_cast<size_t>(id)]->transform;
    };
    auto groupOfPiece = [](const PuzzlePiece& p) -> const PuzzlePieceGroup* {
        const engine::Transform* parent = p.transform->parent();
        return parent ? parent->gameObject()->GetComponent<PuzzlePieceGroup>() : nullptr;
    };

    // Per piece: its first place in movedPieces (the order candidates are taken in), its bounds
    // (read once, refreshed for the pieces a merge moves) and its group.
    std::vector<int> order(static_cast<size_t>(count), -1);
    std::vector<engine::Bounds> bounds(static_cast<size_t>(count));
    std::vector<const PuzzlePieceGroup*> groupOf(static_cast<size_t>(count), nullptr);
    std::unordered_map<const PuzzlePiece*, int> idOf;
    float cell = 0;
    for (size_t k = 0; k < movedPieces.size(); ++k) {
        const int id = movedPieces[k];
        if (!valid(id) || order[static_cast<size_t>(id)] >= 0) continue;
        const PuzzlePiece& p = *pieces[static_cast<size_t>(id)];
        order[static_cast<size_t>(id)] = static_cast<int>(k);
        bounds[static_cast<size_t>(id)] = PieceBounds(p);
        groupOf[static_cast<size_t>(id)] = groupOfPiece(p);
        idOf[&p] = id;
        const Vector3 size = bounds[static_cast<size_t>(id)].size();
        if (std::isfinite(size.x) && std::isfinite(size.y)) cell = std::max({cell, size.x, size.y});
    }
    if (!(cell > 0)) cell = 1;

    // Grid cells of the largest piece's size; the cells hold places in movedPieces, so a query
    // comes in list order.
    BoundsGrid grid(cell);
    for (int id = 0; id < count; ++id)
        if (order[static_cast<size_t>(id)] >= 0)
            grid.Insert(order[static_cast<size_t>(id)], bounds[static_cast<size_t>(id)]);
    auto refresh = [&](const PuzzlePiece& m) {
        const auto it = idOf.find(&m);
        if (it == idOf.end()) return;
        const size_t id = static_cast<size_t>(it->second);
        grid.Remove(order[id], bounds[id]);
        bounds[id] = PieceBounds(m);
        grid.Insert(order[id], bounds[id]);
    };

    std::vector<int> near;
    std::vector<int> overlappedIds;  // ids of overlappedPieces
    for (size_t k = 0; k < movedPieces.size(); ++k) {
        const int aId = movedPieces[k];
        if (!valid(aId) || order[static_cast<size_t>(aId)] < 0) continue;
        const PuzzlePiecePtr& A = pieces[static_cast<size_t>(aId)];
        const engine::Transform* aParent = A->transform->parent();
        const engine::Bounds& aBounds = bounds[static_cast<size_t>(aId)];
        grid.Query(aBounds, near);

        overlappedIds.clear();
        for (int at : near) {
            const int j = movedPieces[static_cast<size_t>(at)];
            if (j == aId) continue;
            const PuzzlePiecePtr& pj = pieces[static_cast<size_t>(j)];
            if (aParent != root && pj->transform->parent() == aParent) continue;
            if (OverlapXY(aBounds, bounds[static_cast<size_t>(j)])) {
                overlappedPieces.push_back(pj);
                overlappedIds.push_back(j);
            }
        }

        for (size_t n = 0; n < overlappedPieces.size(); ++n) {
            const PuzzlePiecePtr& candidate = overlappedPieces[n];
            const int cId = overlappedIds[n];
            const PuzzlePieceGroup* aGroup = groupOf[static_cast<size_t>(aId)];
            const PuzzlePieceGroup* cGroup = groupOf[static_cast<size_t>(cId)];
            if (!aGroup && !cGroup && !SolvedNeighbours(*A, *candidate, allowedDistance)) continue;
            const size_t aSize = aGroup ? aGroup->puzzlePieces.size() : 0;
            if (!PuzzlePieceGroup::MergeGroupsOrPieces(A, candidate, this, JoinRule::SavedContact))
                continue;
            // What moved (the first argument of the fit that succeeded): a single examined piece;
            // the candidate when it joined the examined piece's group alone; the examined
            // piece's group when it took in the candidate's group, whose old members lead its
            // list.
            const PuzzlePieceGroup* merged = groupOfPiece(*A);
            if (!aGroup) {
                refresh(*A);
            } else if (!cGroup) {
                refresh(*candidate);
            } else if (merged) {
                for (size_t m = 0; m < aSize && m < merged->puzzlePieces.size(); ++m)
                    refresh(*merged->puzzlePieces[m]);
            }
            // Whose group changed: the single pieces of the merge, or the absorbed group's
            // members, which follow the old ones in the list.
            auto joined = [&](const PuzzlePiece& m) {
                if (const auto it = idOf.find(&m); it != idOf.end())
                    groupOf[static_cast<size_t>(it->second)] = merged;
            };
            if (!aGroup) joined(*A);
            if (!cGroup) joined(*candidate);
            if (aGroup && cGroup && merged)
                for (size_t m = aSize; m < merged->puzzlePieces.size(); ++m)
                    joined(*merged->puzzlePieces[m]);
        }
        overlappedPieces.clear();
    }
    CreateUngroupedPiecesList();
}

void PuzzleController::ResetProgress(const std::string& /*_saveKey*/) {
    StopAllCoroutines();
    undoHistory.Clear();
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
