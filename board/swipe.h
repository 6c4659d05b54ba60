#pragma once
// Classifying a touch as a horizontal swipe, a vertical swipe or neither. Thresholds are screen
// pixels and strict: a touch must travel more than the threshold, and more along one axis than
// the other (a touch that went exactly as far sideways as up is neither).
#include "board/board_types.h"
#include "engine/core/vector.h"

namespace board {

Direction ClassifySwipe(engine::Vector2 start, engine::Vector2 now, float horizontalThreshold,
                        float verticalThreshold);

}  // namespace board
