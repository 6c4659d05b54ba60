/*
 * Brings loose pieces that lie outside a screen area back into it and returns how many single
 * pieces and groups were handled. The area becomes a box in world space, and the entries of
 * movedPieces are checked against it. A single piece is handed to the tray when the board has one,
 * otherwise shifted; a joined group is shifted as a whole. Parked, hidden and held pieces stay
 * where they are.
 */
#include "gameplay/loose_pieces_view.h"

#include <algorithm>
#include <set>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
#include "board/puzzle_piece.h"
#include "engine/core/bounds.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"

namespace gameplay {
namespace {

using engine::Vector3;

struct WorldBox {
    float xMin, yMin, xMax, yMax;
    bool ContainsXY(Vector3 p) const {
        return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
    }
};

// How far [lo, hi] must move to lie inside [min, max]; centred when it is the longer.
float ShiftInto(float lo, float hi, float min, float max) {
    // Tested first, as an overlong span cannot fit: [0, 30] in [0, 10] moves by 5 - 15 = -10 to
    // [-10, 20], equal overhang on both sides. A span that fits moves just far enough: [8, 12]
    // moves by -2.
    if (hi - lo > max - min) return (min + max) / 2 - (lo + hi) / 2;
    if (lo < min) return min - lo;
    if (hi > max) return max - hi;
    return 0;
}

bool Contains(const std::vector<int>& v, int id) {
    return std::find(v.begin(), v.end(), id) != v.end();
}

}  // namespace

int BringLoosePiecesIntoView(const engine::Camera& camera, board::PuzzleController& board,
                             engine::Rect area) {
    if (area.width <= 0 || area.height <= 0) return 0;
    const Vector3 a = camera.ScreenToWorldPoint(Vector3(area.xMin(), area.yMin(), 0));
    const Vector3 b = camera.ScreenToWorldPoint(Vector3(area.xMax(), area.yMax(), 0));
    // Sorted by min and max, so the box is valid whichever way the camera maps the two corners.
    const WorldBox view{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                        std::max(a.y, b.y)};
    const engine::Transform* root = board.transform();
    const bool hasTray = board.GetComponent<board::PuzzleMoveController>() != nullptr;
    const board::PuzzlePiecePtr held = board.GetCurrentPiece();

    int brought = 0;
    std::set<engine::Transform*> groupsSeen;
    // A copy, so a change to movedPieces during the loop cannot upset the iteration.
    const std::vector<int> loose = board.movedPieces;
    for (int id : loose) {
        if (id < 0 || id >= static_cast<int>(board.pieces.size())) continue;
        board::PuzzlePiece& piece = *board.pieces[static_cast<size_t>(id)];
        engine::Transform* t = piece.transform.get();
        if (!t || piece.toPark || Contains(board.parkedPieces, id)) continue;
        if (!board::RendererEnabled(piece) || held.get() == &piece) continue;
        engine::Transform* parent = t->parent();

        // A piece directly under the board, or without a parent, is single; another parent means a
        // joined group.
        if (parent == root || !parent) {
            // The centre decides for a single piece: one that merely overhangs the edge is left
            // alone.
            if (view.ContainsXY(board::PieceBounds(piece).center)) continue;
            if (hasTray) {
                // The tray takes it up on its next frame and slides it into its row.
                piece.toPark = true;
                // The flag and the list entry are set together; the test above sees them on a
                // later call, so the id is not added twice.
                board.parkedPieces.push_back(id);
            } else {
                const engine::Bounds box = board::PieceBounds(piece);
                t->setPosition(t->position() +
                               Vector3(ShiftInto(box.min().x, box.max().x, view.xMin, view.xMax),
                                       ShiftInto(box.min().y, box.max().y, view.yMin, view.yMax),
                                       0));
            }
            ++brought;
            continue;
        }

        // A member of a group: the group moves as one, measured by all its members.
        if (!groupsSeen.insert(parent).second) continue;
        // Moving this group would pull the held piece out of the player's hand.
        if (held && held->transform && held->transform->parent() == parent) continue;
        float xMin = 1e30f, yMin = 1e30f, xMax = -1e30f, yMax = -1e30f;
        // Goes through all the board's pieces, since members need not be listed in movedPieces.
        // The current piece is among them, so the box is filled.
        for (const board::PuzzlePiecePtr& other : board.pieces) {
            if (!other || !other->transform || other->transform->parent() != parent) continue;
            const engine::Bounds box = board::PieceBounds(*other);
            xMin = std::min(xMin, box.min().x);
            yMin = std::min(yMin, box.min().y);
            xMax = std::max(xMax, box.max().x);
            yMax = std::max(yMax, box.max().y);
        }
        const float dx = ShiftInto(xMin, xMax, view.xMin, view.xMax);
        const float dy = ShiftInto(yMin, yMax, view.yMin, view.yMax);
        // Unlike a single piece, a group moves as soon as an edge sticks out; zero shifts mean it
        // already fits or is centred.
        if (dx == 0 && dy == 0) continue;
        parent->setPosition(parent->position() + Vector3(dx, dy, 0));
        ++brought;
    }
    return brought;
}

}  // namespace gameplay
