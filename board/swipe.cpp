/*
 * Works out which way a touch travels and how far. A pure function compares the two axes, and the
 * controller's swipe check feeds it the stored start and the newest position. The distance methods
 * read the same stored points, so a touch must go through the swipe check before they report its
 * movement.
 */
#include "board/swipe.h"

#include <cmath>

#include "board/puzzle_controller.h"

namespace board {

using engine::Vector2;
using engine::Vector3;

// With both thresholds at 10, a travel of (12, 30) is vertical, (30, 12) horizontal, and (12, 12)
// or (8, 5) neither.
Direction ClassifySwipe(Vector2 start, Vector2 now, float horizontalThreshold,
                        float verticalThreshold) {
    const float dy = std::fabs(now.y - start.y);
    const float dx = std::fabs(now.x - start.x);
    if (dy > verticalThreshold && dy > dx) return Direction::Vertical;
    if (dx > horizontalThreshold && dx > dy) return Direction::Horizontal;
    return Direction::None;
}

// Only the began phase resets the start, so the several callers of one frame (picking, the game
// controller, the tray) all get the same answer for the same touch.
Direction PuzzleController::checkSwipe(const engine::Touch& touch) {
    switch (touch.phase) {
        case engine::TouchPhase::Began:
            fingerUp = fingerCurrent = fingerDown = touch.position;
            return Direction::None;
        case engine::TouchPhase::Moved:
        case engine::TouchPhase::Ended:
            fingerDown = touch.position;
            return ClassifySwipe(fingerUp, fingerDown, SWIPE_THRESHOLD_HOR, SWIPE_THRESHOLD_VERT);
        default:
            return Direction::None;
    }
}

float PuzzleController::verticalMove() const {
    return std::fabs(fingerDown.y - fingerUp.y);
}

float PuzzleController::horizontalValMove() const {
    return std::fabs(fingerDown.x - fingerUp.x);
}

// Returns the world-space step since the last call, then moves fingerCurrent up to fingerDown on
// both axes. A second call before the next touch update, here or in horisontalMove, therefore
// returns 0.
float PuzzleController::vertisalMove() {
    engine::Camera* cam = engine::Camera::main();
    float d = 0;
    if (cam)
        d = cam->ScreenToWorldPoint(Vector3(fingerDown.x, fingerDown.y, 0)).y -
            cam->ScreenToWorldPoint(Vector3(fingerCurrent.x, fingerCurrent.y, 0)).y;
    fingerCurrent = fingerDown;
    return d;
}

float PuzzleController::horisontalMove() {
    engine::Camera* cam = engine::Camera::main();
    float d = 0;
    if (cam)
        d = cam->ScreenToWorldPoint(Vector3(fingerDown.x, fingerDown.y, 0)).x -
            cam->ScreenToWorldPoint(Vector3(fingerCurrent.x, fingerCurrent.y, 0)).x;
    fingerCurrent = fingerDown;
    return d;
}

}  // namespace board
