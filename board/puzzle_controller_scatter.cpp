// Moving pieces by program: scattering, shuffling, the solved mode, returning pieces home, and
// keeping the loose, ungrouped and parked lists up to date.
#include <algorithm>
#include <cmath>
#include <optional>

#include "board/board_random.h"
#include "board/id_list.h"
#include "board/list_shuffle.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
#include "board/puzzle_piece_group.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

namespace board {

using engine::Random;
using engine::Vector3;

namespace {
constexpr float kDegToRad = 0.017453292f;

Vector3 TurnXY(Vector3 v, float degrees) {
    const float a = degrees * kDegToRad;
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z};
}

// Where the pivot must go so that the piece, turned by `degrees` more than it is now, lies
// centred where the upright piece with its pivot at `target` would: the areas' bounds are drawn
// for the upright footprint. `centreOffset` is its centre minus its pivot now, `turned` how far
// it is turned from upright now (a shuffle turns pieces that an earlier scatter turned).
Vector3 TurnedPivot(Vector3 target, Vector3 centreOffset, float turned, float degrees) {
    const Vector3 upright = TurnXY(centreOffset, -turned);
    const Vector3 turnedOffset = TurnXY(centreOffset, degrees);
    return {target.x + upright.x - turnedOffset.x, target.y + upright.y - turnedOffset.y, target.z};
}

// How far the piece is turned from its solved rotation, in degrees about +z.
float turnFromSolved(const PuzzlePiece& p) {
    const engine::Transform* parent = p.transform->parent();
    const engine::Quaternion solved =
        (parent ? parent->rotation() : engine::Quaternion::identity()) * p.startRotation;
    return (engine::Quaternion::Inverse(solved) * p.transform->rotation()).eulerAngles().z;
}
// Tries per piece for a spot off the UI and off the pieces scattered before it.
constexpr int kSpotTries = 12;
}  // namespace

bool PuzzleController::scatterView(engine::Rect& view) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam || cam->pixelWidth() <= 0 || cam->pixelHeight() <= 0) return false;
    const Vector3 lo = cam->ScreenToWorldPoint(Vector3(0, 0, 0));
    const Vector3 hi = cam->ScreenToWorldPoint(
        Vector3(static_cast<float>(cam->pixelWidth()), static_cast<float>(cam->pixelHeight()), 0));
    float x0 = std::min(lo.x, hi.x), x1 = std::max(lo.x, hi.x);
    float y0 = std::min(lo.y, hi.y), y1 = std::max(lo.y, hi.y);
    // A piece left on the strip would look like a tray piece without being one.
    if (const auto* tray = GetComponent<PuzzleMoveController>(); tray && tray->unit() > 0) {
        const float line = tray->stripLine();
        switch (tray->Anchoring) {
            case ScreenAnchoring::Down:
                y0 = std::max(y0, line);
                break;
            case ScreenAnchoring::Up:
                y1 = std::min(y1, line);
                break;
            case ScreenAnchoring::Right:
                x1 = std::min(x1, line);
                break;
            case ScreenAnchoring::Left:
                x0 = std::max(x0, line);
                break;
        }
    }
    if (!(x1 > x0) || !(y1 > y0)) return false;
    view = engine::Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

engine::Vector2 PuzzleController::inViewSpot(const engine::Rect& view, engine::Vector2 half,
                                             std::vector<engine::Rect>& taken,
                                             const std::vector<engine::Canvas::Item>& ui) {
    // First the bands of the view around the board, shrunk so that a whole piece fits in them
    // with a little air; then, when none of those draws found a free spot (no room beside the
    // board, or the UI covers it), the whole view, over the board.
    const float airX = half.x * 0.2f, airY = half.y * 0.2f;
    const Vector3 bmin = puzzleBounds.min(), bmax = puzzleBounds.max();
    auto band = [&](float x0, float y0, float x1, float y1) {
        return engine::Rect(x0 + half.x + airX, y0 + half.y + airY, (x1 - x0) - 2 * (half.x + airX),
                            (y1 - y0) - 2 * (half.y + airY));
    };
    std::vector<engine::Rect> beside;
    for (const engine::Rect& b : {band(view.xMin(), view.yMin(), bmin.x, view.yMax()),
                                  band(bmax.x, view.yMin(), view.xMax(), view.yMax()),
                                  band(view.xMin(), bmax.y, view.xMax(), view.yMax()),
                                  band(view.xMin(), view.yMin(), view.xMax(), bmin.y)})
        if (b.width >= 0 && b.height >= 0) beside.push_back(b);
    engine::Rect whole = band(view.xMin(), view.yMin(), view.xMax(), view.yMax());
    if (whole.width < 0) whole = engine::Rect(view.center().x, whole.y, 0, whole.height);
    if (whole.height < 0) whole = engine::Rect(whole.x, view.center().y, whole.width, 0);

    engine::Camera* cam = engine::Camera::main();
    auto overUi = [&](engine::Vector2 c) {
        if (!cam) return false;
        for (const engine::Vector2 corner :
             {c, c + engine::Vector2(-half.x, -half.y), c + engine::Vector2(half.x, -half.y),
              c + engine::Vector2(-half.x, half.y), c + engine::Vector2(half.x, half.y)}) {
            const Vector3 s = cam->WorldToScreenPoint(Vector3(corner.x, corner.y, 0));
            if (!engine::Canvas::RaycastAll(engine::Vector2(s.x, s.y), ui).empty()) return true;
        }
        return false;
    };
    auto draw = [](const std::vector<engine::Rect>& bands) {
        float total = 0;
        for (const engine::Rect& b : bands) total += std::max(b.width * b.height, 1e-6f);
        float pick = Random::Range(0.f, total);
        const engine::Rect* b = &bands.back();
        for (const engine::Rect& candidate : bands) {
            const float a = std::max(candidate.width * candidate.height, 1e-6f);
            if (pick <= a) {
                b = &candidate;
                break;
            }
            pick -= a;
        }
        return engine::Vector2(Random::Range(b->xMin(), b->xMax()),
                               Random::Range(b->yMin(), b->yMax()));
    };
    auto boxAt = [&](engine::Vector2 c) {
        return engine::Rect(c.x - half.x, c.y - half.y, 2 * half.x, 2 * half.y);
    };

    // How much of the spot the pieces scattered before cover.
    auto covered = [&](const engine::Rect& box) {
        float area = 0;
        for (const engine::Rect& t : taken) {
            const float w = std::min(t.xMax(), box.xMax()) - std::max(t.xMin(), box.xMin());
            const float h = std::min(t.yMax(), box.yMax()) - std::max(t.yMin(), box.yMin());
            if (w > 0 && h > 0) area += w * h;
        }
        return area;
    };

    // Failing a free spot: the one off the UI that the others cover least.
    std::optional<engine::Vector2> offUi;
    float offUiCovered = 0;
    std::optional<engine::Vector2> any;
    for (const std::vector<engine::Rect>& bands : {beside, std::vector<engine::Rect>{whole}}) {
        if (bands.empty()) continue;
        for (int attempt = 0; attempt < kSpotTries; ++attempt) {
            const engine::Vector2 c = draw(bands);
            if (!any) any = c;
            if (overUi(c)) continue;
            const engine::Rect box = boxAt(c);
            const float cover = covered(box);
            if (cover <= 0) {
                taken.push_back(box);
                return c;
            }
            if (!offUi || cover < offUiCovered) {
                offUi = c;
                offUiCovered = cover;
            }
        }
    }
    const engine::Vector2 c = offUi ? *offUi : *any;
    taken.push_back(boxAt(c));
    return c;
}

void PuzzleController::DecomposePuzzle(bool _allowForUnassembled,
                                       const std::vector<int>* _filterList) {
    if (!IsAssembled() && !_allowForUnassembled) return;
    const int seed = nextScatterSeed_.value_or(ClockSeed());
    nextScatterSeed_.reset();
    if (!scattered_) scatterSeed_ = seed;
    scattered_ = true;
    Random::InitState(seed);

    std::vector<int> areas;
    if (decomposeToLeft) areas.push_back(0);
    if (decomposeToRight) areas.push_back(1);
    if (decomposeToTop) areas.push_back(2);
    if (decomposeToBottom) areas.push_back(3);

    const int count = static_cast<int>(pieces.size());
    std::vector<char> selected(static_cast<size_t>(count), _filterList ? 0 : 1);
    if (_filterList)
        for (int id : *_filterList)
            if (id >= 0 && id < count) selected[static_cast<size_t>(id)] = 1;

    if (changeOnlyRotation) {
        for (int i = 0; i < count; ++i) {
            if (!selected[static_cast<size_t>(i)]) continue;
            if (!Contains(movedPieces, i)) movedPieces.push_back(i);
            if (randomizeRotation) {
                const int k = Random::Range(0, 3);
                PuzzlePiece& p = *pieces[static_cast<size_t>(i)];
                if (p.transform)
                    p.transform->RotateAround(PieceBounds(p).center, Vector3(0, 0, 1),
                                              90.f * static_cast<float>(k));
            }
        }
    } else if (engine::Rect view; scatterInView && !fullyIn3D && scatterView(view)) {
        // Draws per piece: the spot (band and point, a few times when the first lands on the UI
        // or on another piece), then the turn.
        engine::Canvas::ForceUpdateCanvases();
        // Moving pieces leaves the UI as it is: one walk of it serves every piece's draws.
        const std::vector<engine::Canvas::Item> ui = engine::Canvas::CollectDrawOrder();
        std::vector<engine::Rect> taken;
        for (int i = 0; i < count; ++i) {
            PuzzlePiece& p = *pieces[static_cast<size_t>(i)];
            if (!selected[static_cast<size_t>(i)] || !RendererEnabled(p) || !p.transform) continue;
            // Turned or not, the piece fits in a square of its longer side.
            const float side = std::max(p.size.x, p.size.y) / 2;
            const engine::Vector2 c = inViewSpot(view, engine::Vector2(side, side), taken, ui);
            // In front of the placed pieces, which it may lie over when the board fills the view.
            const float z = -0.5f - 0.001f * static_cast<float>(i + 1);
            const Vector3 centreOffset = PieceBounds(p).center - p.transform->position();
            const float degrees =
                randomizeRotation ? 90.f * static_cast<float>(Random::Range(0, 3)) : 0.f;
            const float turned = randomizeRotation ? turnFromSolved(p) : 0.f;
            const Vector3 upright = TurnXY(centreOffset, -turned);
            const Vector3 uprightPivot(c.x - upright.x, c.y - upright.y, z);
            if (degrees != 0)
                p.transform->RotateAround(PieceBounds(p).center, Vector3(0, 0, 1), degrees);
            MovePiece(i, TurnedPivot(uprightPivot, centreOffset, turned, degrees), false,
                      movementTime * 0.5f);
        }
    } else if (!areas.empty()) {
        const Vector3 mn = puzzleBounds.min(), mx = puzzleBounds.max(), c = puzzleBounds.center;
        const Vector3 H = horizontalAreasSize, h = horizontalAreaOffset;
        const Vector3 V = verticalAreasSize, v = verticalAreaOffset;
        for (int i = 0; i < count; ++i) {
            PuzzlePiece& p = *pieces[static_cast<size_t>(i)];
            if (!selected[static_cast<size_t>(i)] || !RendererEnabled(p)) continue;
            const int area =
                areas[static_cast<size_t>(Random::Range(0, static_cast<int>(areas.size())))];
            const bool horizontal = area < 2;
            float z;
            if (!fullyIn3D) {
                z = -0.001f * static_cast<float>(i + 1);
            } else {
                const Vector3 s = horizontal ? H : V;
                const Vector3 o = horizontal ? h : v;
                z = Random::Range(c.z + o.z - s.z / 2, c.z + o.z + s.z / 2);
            }
            const Vector3 S = p.size;
            float x = 0, y = 0;
            switch (area) {
                case 0:
                    x = Random::Range(mn.x - h.x - S.x, mn.x - h.x - H.x);
                    y = Random::Range(c.y + h.y + H.y / 2 + S.y / 2, c.y + h.y - H.y / 2 + S.y / 2);
                    break;
                case 1:
                    x = Random::Range(mx.x + h.x, mx.x + h.x + H.x - S.x / 2);
                    y = Random::Range(c.y + h.y + H.y / 2 + S.y / 2, c.y + h.y - H.y / 2 + S.y / 2);
                    break;
                case 2:
                    x = Random::Range(c.x + v.x - V.x / 2, c.x + v.x + V.x / 2 - S.x);
                    y = Random::Range(mx.y + v.y + S.y, mx.y + v.y + V.y);
                    break;
                default:
                    x = Random::Range(c.x + v.x - V.x / 2, c.x + v.x + V.x / 2 - S.x);
                    y = Random::Range(mn.y - v.y, mn.y - v.y - V.y + S.y);
                    break;
            }
            Vector3 target(x, y, z);
            if (!randomizeRotation) {
                MovePiece(i, target, false, movementTime * 0.5f);
                continue;
            }
            const float degrees = 90.f * static_cast<float>(Random::Range(0, 3));
            // The turn is about the piece's centre where it lands, so a turned piece keeps the
            // footprint the area bounds were drawn for and stays off the board.
            const Vector3 centreOffset = PieceBounds(p).center - p.transform->position();
            const float turned = turnFromSolved(p);
            p.transform->RotateAround(PieceBounds(p).center, Vector3(0, 0, 1), degrees);
            MovePiece(i, TurnedPivot(target, centreOffset, turned, degrees), false,
                      movementTime * 0.5f);
        }
    }

    if (enablePiecesGroups && ungroupedPieces.empty()) CreateUngroupedPiecesList();
}

void PuzzleController::ShufflePuzzle() {
    for (int id : std::vector<int>(parkedPieces)) Detach(id);
    parkedPieces = std::vector<int>();
    const std::vector<int> filter = enablePiecesGroups ? ungroupedPieces : movedPieces;
    DecomposePuzzle(true, &filter);
}

void PuzzleController::NonrandomPuzzle() {
    if (!movedPieces.empty()) return;
    invertedRules = true;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
        movedPieces.push_back(i);
        ungroupedPieces.push_back(i);
    }
}

void PuzzleController::Detach(int i) {
    if (i < 0 || i >= static_cast<int>(pieces.size())) return;
    PuzzlePiece& p = *pieces[static_cast<size_t>(i)];
    if (!p.transform) return;
    p.transform->setLocalScale(Vector3::one());
    p.transform->SetParent(thisTransform.get() ? thisTransform.get() : transform(), true);
    if (auto* r = p.renderer.get()) r->sortingLayerName = "Default";
}

void PuzzleController::MovePiece(int _id, Vector3 _targetPosition, bool _useLocalSpace,
                                 float _movementTime) {
    if (_id < 0 || _id >= static_cast<int>(pieces.size())) {
        engine::Log::Warning(
            "<color=red>WARNING</color>: No suitable piece for returning (all in place or "
            "grouped)",
            gameObject()->name());
        return;
    }
    PuzzlePiece& p = *pieces[static_cast<size_t>(_id)];
    if (!p.transform) return;

    if (_movementTime == 0) {
        // Placed at once: a glide still running would drag the piece away again.
        if (p.move.running()) {
            p.move.Stop();
            p.isMoving = false;
        }
        if (_useLocalSpace)
            p.transform->setLocalPosition(_targetPosition);
        else
            p.transform->setPosition(_targetPosition);
    } else {
        const float time = _movementTime < 0 ? movementTime : _movementTime;
        if (p.move.running()) {
            p.move.Stop();
            p.isMoving = false;
        }
        p.move = StartCoroutine(p.Move(_targetPosition, _useLocalSpace, time));
    }

    if (_targetPosition == p.startPosition) {
        p.Assemble();
        RemoveFirst(movedPieces, _id);
        RemoveFirst(ungroupedPieces, _id);
    } else if (!Contains(movedPieces, _id)) {
        movedPieces.push_back(_id);
    }
}

void PuzzleController::ReturnPiece(int _id, float _movementTime) {
    if (_id >= static_cast<int>(pieces.size())) return;
    if (_id < 0) {
        const std::vector<int>& loose = enablePiecesGroups ? ungroupedPieces : movedPieces;
        if (loose.empty()) return;
        _id = loose[static_cast<size_t>(Random::Range(0, static_cast<int>(loose.size())))];
        if (_id < 0 || _id >= static_cast<int>(pieces.size())) return;
    }
    PuzzlePiece& p = *pieces[static_cast<size_t>(_id)];
    if (!p.transform) return;
    if (randomizeRotation) p.transform->setLocalRotation(p.startRotation);
    // A piece hidden by the border mode belongs to the tray, so it leaves the tray like the
    // others: shown and detached.
    bool parked = Contains(parkedPieces, _id);
    if (auto* r = p.renderer.get(); r && !r->enabled()) {
        r->setEnabled(true);
        parked = true;
    }
    if (parked) Detach(_id);
    // A placed piece leaves the tray's list too: left in it, the tray's next layout pulled the
    // piece back out of its place whenever its home lay inside the strip.
    std::erase(parkedPieces, _id);
    p.toPark = false;
    MovePiece(_id, p.startPosition, true, _movementTime);
}

int PuzzleController::ReturnHintPiece(float _movementTime) {
    const int count = static_cast<int>(pieces.size());
    auto groupOf = [&](int id) -> PuzzlePieceGroup* {
        const engine::Transform* t = pieces[static_cast<size_t>(id)]->transform.get();
        const engine::Transform* parent = t ? t->parent() : nullptr;
        return parent ? parent->gameObject()->GetComponent<PuzzlePieceGroup>() : nullptr;
    };
    const PuzzlePieceGroup* heldGroup =
        currentPiece >= 0 && currentPiece < count ? groupOf(currentPiece) : nullptr;
    auto available = [&](int id) {
        return id >= 0 && id < count && id != currentPiece &&
               pieces[static_cast<size_t>(id)]->transform;
    };

    std::vector<int> single;
    for (int id : enablePiecesGroups ? ungroupedPieces : movedPieces)
        if (available(id)) single.push_back(id);
    if (!single.empty()) {
        const int id =
            single[static_cast<size_t>(Random::Range(0, static_cast<int>(single.size())))];
        ReturnPiece(id, _movementTime);
        return id;
    }
    if (!enablePiecesGroups) return -1;

    std::vector<int> grouped;
    for (int id : movedPieces)
        if (available(id))
            if (const PuzzlePieceGroup* g = groupOf(id); g && g != heldGroup) grouped.push_back(id);
    if (grouped.empty()) return -1;
    const int id = grouped[static_cast<size_t>(Random::Range(0, static_cast<int>(grouped.size())))];
    placeGroup(*groupOf(id), _movementTime);
    return id;
}

void PuzzleController::ReturnCurrentPiece(float _movementTime) {
    PuzzlePiecePtr p = GetCurrentPiece();
    if (!p) return;
    MovePiece(currentPiece, p->startPosition, true, _movementTime);
    if (randomizeRotation && p->transform) p->transform->setLocalRotation(p->startRotation);
}

void PuzzleController::ReturnAll(float _movementTime) {
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
        MovePiece(i, pieces[static_cast<size_t>(i)]->startPosition, true, _movementTime);
}

void PuzzleController::FillParkPieces() {
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
        pieces[static_cast<size_t>(i)]->toPark = true;
        parkedPieces.push_back(i);
    }
    IListExtensions::Shuffle(parkedPieces);
}

void PuzzleController::CreateUngroupedPiecesList() {
    ungroupedPieces.clear();
    engine::Camera* cam = engine::Camera::main();
    const engine::Transform* camT = cam ? cam->transform() : nullptr;
    for (int id : movedPieces)
        if (id >= 0 && id < static_cast<int>(pieces.size()) &&
            isUngroupedParent(*pieces[static_cast<size_t>(id)], camT))
            ungroupedPieces.push_back(id);
}

void PuzzleController::UpdateUngroupedPiecesList() {
    engine::Camera* cam = engine::Camera::main();
    const engine::Transform* camT = cam ? cam->transform() : nullptr;
    std::erase_if(ungroupedPieces, [&](int id) {
        return id < 0 || id >= static_cast<int>(pieces.size()) ||
               !isUngroupedParent(*pieces[static_cast<size_t>(id)], camT);
    });
}

}  // namespace board
