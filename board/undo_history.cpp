/*
 * Records the board when a player move opens and keeps, when it closes, the part that the move
 * affected. The opening snapshot covers every piece; closing compares it with the live board,
 * widens the changed pieces to their whole groups and stores that subset as a step. Undoing takes
 * steps off the back of the queue until one still makes a difference, then rebuilds parents,
 * placements, lists and looks from it. Pieces are known by their index in the board's piece list,
 * so a step fits just the board it was taken from.
 */
#include "board/undo_history.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "board/id_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
#include "board/puzzle_piece_group.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"

namespace board {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {

using Where = UndoHistory::Where;
using PieceState = UndoHistory::PieceState;
using GroupState = UndoHistory::GroupState;

// Closer than this the board cannot tell two placements apart on screen: a step that leaves
// every piece within it changed nothing.
constexpr float kSamePlace = 1e-4f;

Transform* rootOf(PuzzleController& board) {
    Transform* t = board.thisTransform.get();
    return t ? t : board.transform();
}

// Null without a main camera; whereOf then reports no piece as Tray, and Undo hangs tray pieces
// from the root instead.
Transform* cameraTransform() {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->transform() : nullptr;
}

PuzzlePieceGroup* groupOf(const PuzzlePiece& p) {
    const Transform* t = p.transform.get();
    const Transform* parent = t ? t->parent() : nullptr;
    return parent ? parent->gameObject()->GetComponent<PuzzlePieceGroup>() : nullptr;
}

// A piece is in the tray when its parent is the camera itself. A parent that is neither the camera
// nor a group, or no parent, counts as the board.
Where whereOf(const PuzzlePiece& p, const Transform* camera) {
    const Transform* t = p.transform.get();
    const Transform* parent = t ? t->parent() : nullptr;
    if (!parent) return Where::Board;
    if (camera && parent == camera) return Where::Tray;
    if (parent->gameObject()->GetComponent<PuzzlePieceGroup>()) return Where::Group;
    return Where::Board;
}

// Position of every id in a list (-1 when absent).
std::vector<int> placesIn(const std::vector<int>& list, size_t count) {
    std::vector<int> at(count, -1);
    for (size_t k = 0; k < list.size(); ++k) {
        const int id = list[k];
        // The first occurrence wins: for the list {4, 2, 4} and a count of 5, id 4 gets place 0,
        // id 2 gets place 1 and the rest stay -1. Ids out of range are passed over.
        if (id >= 0 && static_cast<size_t>(id) < count && at[static_cast<size_t>(id)] < 0)
            at[static_cast<size_t>(id)] = static_cast<int>(k);
    }
    return at;
}

void readPlacement(const Transform& t, Vector3& position, Quaternion& rotation, Vector3& scale) {
    position = t.localPosition();
    rotation = t.localRotation();
    scale = t.localScale();
}

bool samePlacement(const Transform& t, Vector3 position, Quaternion rotation, Vector3 scale) {
    const auto near = [](Vector3 a, Vector3 b) {
        return std::fabs(a.x - b.x) <= kSamePlace && std::fabs(a.y - b.y) <= kSamePlace &&
               std::fabs(a.z - b.z) <= kSamePlace;
    };
    // q and -q are one rotation.
    const Quaternion q = t.localRotation();
    // For unit quaternions the dot product is the cosine of half the angle between them, so 1 -
    // 1e-4 lets rotations up to about 1.6 degrees apart pass as the same.
    const float dot = std::fabs(Quaternion::Dot(q, rotation));
    return near(t.localPosition(), position) && near(t.localScale(), scale) &&
           dot >= 1 - kSamePlace;
}

// Keeps the order of the group's own list, which matters when stepChangesBoard compares member
// lists. Members that are not among the board's pieces are left out.
std::vector<int> memberIds(const PuzzlePieceGroup& g,
                           const std::unordered_map<const PuzzlePiece*, int>& ids) {
    std::vector<int> out;
    out.reserve(g.puzzlePieces.size());
    for (const PuzzlePiecePtr& m : g.puzzlePieces)
        if (auto it = ids.find(m.get()); it != ids.end()) out.push_back(it->second);
    return out;
}

std::unordered_map<const PuzzlePiece*, int> idsOf(const PuzzleController& board) {
    std::unordered_map<const PuzzlePiece*, int> ids;
    ids.reserve(board.pieces.size());
    for (size_t i = 0; i < board.pieces.size(); ++i)
        ids.emplace(board.pieces[i].get(), static_cast<int>(i));
    return ids;
}

// Whether putting the step back would change anything the player can see or the board keeps.
bool stepChangesBoard(const PuzzleController& board, const UndoHistory::Step& step) {
    const Transform* camera = cameraTransform();
    const size_t count = board.pieces.size();
    std::unordered_map<const PuzzlePiece*, int> ids;
    for (const PieceState& s : step.pieces) {
        if (s.id < 0 || static_cast<size_t>(s.id) >= count) continue;
        const PuzzlePiece& p = *board.pieces[static_cast<size_t>(s.id)];
        const Transform* t = p.transform.get();
        if (!t) continue;
        if (whereOf(p, camera) != s.where) return true;
        if (s.where == Where::Group) {
            const PuzzlePieceGroup* g = groupOf(p);
            const GroupState& gs = step.groups[static_cast<size_t>(s.group)];
            if (ids.empty()) ids = idsOf(board);
            // The same members in another order, or a group that was moved as a whole, count as a
            // change; the second would not show in the local placement of its pieces.
            if (!g || memberIds(*g, ids) != gs.members ||
                !samePlacement(*g->transform(), gs.localPosition, gs.localRotation, gs.localScale))
                return true;
        }
        if (!samePlacement(*t, s.localPosition, s.localRotation, s.localScale)) return true;
        if (p.renderer &&
            (p.renderer->sortingLayerName != s.sortingLayer || p.renderer->material != s.material))
            return true;
        if (RendererEnabled(p) != s.visible) return true;
        // Membership is compared here, not the place in the list, so a mere reordering of the
        // lists does not make a step worth undoing.
        if (Contains(board.movedPieces, s.id) != (s.moved >= 0)) return true;
        if (Contains(board.ungroupedPieces, s.id) != (s.ungrouped >= 0)) return true;
        if (Contains(board.parkedPieces, s.id) != (s.parked >= 0)) return true;
    }
    return false;
}

// Takes the ids out of a list and puts each back at its recorded place, lowest place first, so
// that the places come out as they were wherever the rest of the list is unchanged.
void restoreList(std::vector<int>& list, const std::vector<PieceState>& pieces,
                 int PieceState::*place) {
    std::vector<std::pair<int, int>> back;  // (place, id)
    for (const PieceState& s : pieces) {
        while (RemoveFirst(list, s.id)) {
        }
        if (s.*place >= 0) back.emplace_back(s.*place, s.id);
    }
    // Suppose the list is now {5, 1}, and ids 3 and 8 were at places 1 and 2. Inserting 3 gives
    // {5, 3, 1}, then 8 gives {5, 3, 8, 1}; highest first would end in {5, 3, 1, 8}. A place past
    // the end of a shortened list is cut to its end.
    std::sort(back.begin(), back.end());
    for (const auto& [at, id] : back)
        list.insert(list.begin() + std::min(static_cast<size_t>(at), list.size()), id);
}

}  // namespace

// A nested opening adds its touched id to the open step and leaves the first snapshot alone, so
// the whole nest is undone as one move.
void UndoHistory::Begin(const PuzzleController& board, int touchedId) {
    if (openDepth_++ > 0) {
        if (touchedId >= 0) touched_.push_back(touchedId);
        return;
    }
    const size_t count = board.pieces.size();
    const Transform* camera = cameraTransform();
    const std::vector<int> moved = placesIn(board.movedPieces, count);
    const std::vector<int> ungrouped = placesIn(board.ungroupedPieces, count);
    const std::vector<int> parked = placesIn(board.parkedPieces, count);
    const std::unordered_map<const PuzzlePiece*, int> ids = idsOf(board);

    before_.assign(count, PieceState{});
    beforeGroups_.clear();
    beforeGroupRefs_.clear();
    touched_.clear();
    if (touchedId >= 0) touched_.push_back(touchedId);
    std::unordered_map<const PuzzlePieceGroup*, int> groupIndex;
    for (size_t i = 0; i < count; ++i) {
        const PuzzlePiece& p = *board.pieces[i];
        PieceState& s = before_[i];
        s.id = static_cast<int>(i);
        s.moved = moved[i];
        s.ungrouped = ungrouped[i];
        s.parked = parked[i];
        const Transform* t = p.transform.get();
        if (!t) continue;
        s.where = whereOf(p, camera);
        readPlacement(*t, s.localPosition, s.localRotation, s.localScale);
        s.visible = RendererEnabled(p);
        if (p.renderer) {
            s.sortingLayer = p.renderer->sortingLayerName;
            s.material = p.renderer->material;
        }
        if (s.where != Where::Group) continue;
        PuzzlePieceGroup* g = groupOf(p);
        // Members of one group share one entry: the first piece adds it and later ones find its
        // index. Pieces met in the groups A, B, A get the indices 0, 1, 0.
        auto [it, added] = groupIndex.emplace(g, static_cast<int>(beforeGroups_.size()));
        if (added) {
            GroupState gs;
            readPlacement(*g->transform(), gs.localPosition, gs.localRotation, gs.localScale);
            gs.members = memberIds(*g, ids);
            beforeGroups_.push_back(std::move(gs));
            beforeGroupRefs_.emplace_back(g);
        }
        s.group = it->second;
    }
}

void UndoHistory::Commit(const PuzzleController& board) {
    // Records nothing until the outermost close. After a Cancel the depth is 0, so closes still
    // due from the scopes around it end here.
    if (openDepth_ == 0 || --openDepth_ > 0) return;
    const size_t count = board.pieces.size();
    if (count != before_.size()) {  // the board was rebuilt under the step
        Cancel();
        return;
    }
    const Transform* camera = cameraTransform();
    const std::unordered_map<const PuzzlePiece*, int> ids = idsOf(board);

    // What changed place, or was placed or loosened.
    std::vector<char> loose(count, 0);
    for (int id : board.movedPieces)
        if (id >= 0 && static_cast<size_t>(id) < count) loose[static_cast<size_t>(id)] = 1;
    // The ids named by the openers go in unconditionally, because a piece that was just moved
    // about on the board shows no difference in the tests below.
    std::vector<int> work = touched_;
    for (size_t i = 0; i < count; ++i) {
        const PieceState& s = before_[i];
        const PuzzlePiece& p = *board.pieces[i];
        bool changed = whereOf(p, camera) != s.where || (loose[i] != 0) != (s.moved >= 0);
        if (!changed && s.where == Where::Group)
            changed = groupOf(p) != beforeGroupRefs_[static_cast<size_t>(s.group)].get();
        if (changed) work.push_back(static_cast<int>(i));
    }

    // With them, every piece that shared a group with one of them, before or now.
    std::vector<char> in(count, 0);
    // Spreads from each changed piece to its companions, then to theirs. If piece 3 leaves the
    // group {3, 4} and joins {7, 8}, its old group brings in 4 and its present one 7 and 8. A
    // piece already marked is skipped, which is what ends the loop.
    while (!work.empty()) {
        const int id = work.back();
        work.pop_back();
        if (id < 0 || static_cast<size_t>(id) >= count || in[static_cast<size_t>(id)]) continue;
        in[static_cast<size_t>(id)] = 1;
        const PieceState& s = before_[static_cast<size_t>(id)];
        if (s.where == Where::Group)
            for (int m : beforeGroups_[static_cast<size_t>(s.group)].members) work.push_back(m);
        if (const PuzzlePieceGroup* g = groupOf(*board.pieces[static_cast<size_t>(id)]))
            for (int m : memberIds(*g, ids)) work.push_back(m);
    }

    Step step;
    // Maps snapshot group indices to indices in the step, which holds just the groups it needs. If
    // groups 4 and 2 are met in that order, they become 0 and 1.
    std::unordered_map<int, int> groupRemap;
    for (size_t i = 0; i < count; ++i) {
        if (!in[i]) continue;
        PieceState s = before_[i];
        if (s.where == Where::Group) {
            auto [it, added] = groupRemap.emplace(s.group, static_cast<int>(step.groups.size()));
            if (added) step.groups.push_back(beforeGroups_[static_cast<size_t>(s.group)]);
            s.group = it->second;
        }
        step.pieces.push_back(std::move(s));
    }
    Cancel();

    if (step.pieces.empty() || !stepChangesBoard(board, step)) return;
    // The oldest steps leave at the front. A depth of 0 still keeps one step.
    steps_.push_back(std::move(step));
    while (steps_.size() > std::max<size_t>(depth, 1)) steps_.pop_front();
}

void UndoHistory::Cancel() {
    openDepth_ = 0;
    before_.clear();
    beforeGroups_.clear();
    beforeGroupRefs_.clear();
    touched_.clear();
}

void UndoHistory::Clear() {
    Cancel();
    steps_.clear();
}

// A step is popped before it is tested, so one that is skipped is gone for good. The order of work
// matters: glides stop, present groups let go, old groups are made, pieces are hung and placed,
// lists are restored, then the looks are set and the tray is laid out.
bool UndoHistory::Undo(PuzzleController& board) {
    if (board.currentPiece >= 0 || board.IsAssembled()) return false;
    while (!steps_.empty()) {
        Step step = std::move(steps_.back());
        steps_.pop_back();
        if (!stepChangesBoard(board, step)) continue;

        Transform* root = rootOf(board);
        Transform* camera = cameraTransform();
        const size_t count = board.pieces.size();
        std::vector<char> involved(count, 0);
        std::vector<PieceState> pieces;
        for (const PieceState& s : step.pieces)
            if (s.id >= 0 && static_cast<size_t>(s.id) < count &&
                board.pieces[static_cast<size_t>(s.id)]->transform) {
                involved[static_cast<size_t>(s.id)] = 1;
                pieces.push_back(s);
            }

        // Stopped where they are: a glide left running would carry a piece off again, and one
        // that ends at home would assemble it.
        bool trayChanges = false;
        std::vector<PuzzlePieceGroup*> groupsNow;
        for (const PieceState& s : pieces) {
            PuzzlePiece& p = *board.pieces[static_cast<size_t>(s.id)];
            p.move.Stop();
            p.isMoving = false;
            p.isClicked = false;
            p.toPark = false;
            // Asked before parkedPieces is restored, so it catches both a piece that goes back to
            // the tray and one that leaves it.
            if (s.where == Where::Tray || Contains(board.parkedPieces, s.id)) trayChanges = true;
            if (PuzzlePieceGroup* g = groupOf(p);
                g && std::find(groupsNow.begin(), groupsNow.end(), g) == groupsNow.end())
                groupsNow.push_back(g);
        }

        // The groups the pieces are in now let them go. A group the step did not make whole
        // (only if something else regrouped the pieces since) keeps its other members.
        for (PuzzlePieceGroup* g : groupsNow) {
            std::vector<PuzzlePiecePtr> rest;
            for (const PuzzlePiecePtr& m : g->puzzlePieces) {
                const int id = board.GetPieceId(m.get());
                if (id >= 0 && involved[static_cast<size_t>(id)])
                    m->transform->SetParent(root, true);
                else
                    rest.push_back(m);
            }
            g->puzzlePieces = rest;
            // A group needs two pieces. If {3, 7, 8} loses 3 and 7, the single 8 is hung from the
            // root and the group object is destroyed.
            if (rest.size() >= 2) {
                g->RecalculateCenterAndTransformGroup();
                continue;
            }
            for (const PuzzlePiecePtr& m : rest) {
                if (!m->transform) continue;
                m->transform->SetParent(root, true);
                const int id = board.GetPieceId(m.get());
                if (Contains(board.movedPieces, id) && !Contains(board.ungroupedPieces, id))
                    board.ungroupedPieces.push_back(id);
            }
            g->puzzlePieces.clear();
            engine::Destroy(g->gameObject());
        }

        // The groups as they were, each a new object placed as the old one lay.
        std::vector<PuzzlePieceGroup*> made;
        // The new groups stand in the order of step.groups, so a recorded group index finds its
        // object in made.
        for (const GroupState& gs : step.groups) {
            engine::GameObject* obj = engine::GameObject::Create("_PieceGroup");
            obj->transform()->SetParent(root, false);
            obj->transform()->setLocalPosition(gs.localPosition);
            obj->transform()->setLocalRotationRaw(gs.localRotation);
            obj->transform()->setLocalScale(gs.localScale);
            made.push_back(obj->AddComponent<PuzzlePieceGroup>());
        }

        // Every piece where it lay.
        const std::vector<char> wasLoose = [&] {
            // Taken before restoreList rewrites movedPieces, because the choice between
            // Disassemble and Assemble further down needs to know which pieces were loose until
            // now.
            std::vector<char> l(count, 0);
            for (int id : board.movedPieces)
                if (id >= 0 && static_cast<size_t>(id) < count) l[static_cast<size_t>(id)] = 1;
            return l;
        }();
        for (const PieceState& s : pieces) {
            PuzzlePiece& p = *board.pieces[static_cast<size_t>(s.id)];
            Transform* parent = root;
            if (s.where == Where::Group)
                parent = made[static_cast<size_t>(s.group)]->transform();
            else if (s.where == Where::Tray && camera)
                parent = camera;
            Transform& t = *p.transform;
            // The recorded values are local to the parent, so the parent is set first. Group
            // objects already have their own placement at this point.
            t.SetParent(parent, false);
            t.setLocalPosition(s.localPosition);
            t.setLocalRotationRaw(s.localRotation);
            t.setLocalScale(s.localScale);
            if (p.renderer) p.renderer->sortingLayerName = s.sortingLayer;
        }
        for (size_t g = 0; g < step.groups.size(); ++g)
            for (int id : step.groups[g].members)
                if (id >= 0 && static_cast<size_t>(id) < count && involved[static_cast<size_t>(id)])
                    made[g]->puzzlePieces.push_back(board.pieces[static_cast<size_t>(id)]);

        restoreList(board.movedPieces, pieces, &PieceState::moved);
        restoreList(board.ungroupedPieces, pieces, &PieceState::ungrouped);
        restoreList(board.parkedPieces, pieces, &PieceState::parked);

        // A piece hidden by the border mode when the step began comes back hidden only while the
        // board still hides loose pieces; otherwise it would be lost from sight for good.
        bool hidingOthers = false;
        // Looks at loose pieces outside the step: one with its renderer off is taken as the sign
        // that hiding is still on.
        for (int id : board.movedPieces)
            if (id >= 0 && static_cast<size_t>(id) < count && !involved[static_cast<size_t>(id)] &&
                board.pieces[static_cast<size_t>(id)]->renderer &&
                !RendererEnabled(*board.pieces[static_cast<size_t>(id)]))
                hidingOthers = true;
        for (const PieceState& s : pieces) {
            PuzzlePiece& p = *board.pieces[static_cast<size_t>(s.id)];
            const bool looseThen = s.moved >= 0;
            // Called just for pieces whose state flips: one that was loose then and is placed now
            // is taken apart, and one that was placed then and is loose now is assembled again.
            if (looseThen && !wasLoose[static_cast<size_t>(s.id)])
                p.Disassemble();
            else if (!looseThen && wasLoose[static_cast<size_t>(s.id)])
                p.Assemble();
            if (p.renderer) {
                // Disassemble leaves a piece made without a material of its own placed-looking.
                p.renderer->material = s.material;
                // For a piece recorded as hidden this gives false || true, so shown, when nothing
                // else is hidden, and false || false, so still hidden, when something is.
                p.renderer->setEnabled(s.visible || !hidingOthers);
            }
        }

        // The tray lays its row out again around the pieces that came back or left.
        if (trayChanges)
            if (auto* tray = root->gameObject()->GetComponent<PuzzleMoveController>()) {
                tray->SetOffset(false);
                tray->Repark(-1);
            }
        return true;
    }
    return false;
}

UndoScope::UndoScope(PuzzleController& board, int touchedId) : board_(&board) {
    board.undoHistory.Begin(board, touchedId);
}

// The board is held through a reference that is tested first; if it has gone empty during the
// scope, there is nothing to close.
UndoScope::~UndoScope() {
    if (PuzzleController* b = board_.get()) b->undoHistory.Commit(*b);
}

}  // namespace board
