#include "engine/render/screen.h"

#include <algorithm>

namespace engine {

void Screen::SetSize(int w, int h) {
    width = std::max(w, 1);
    height = std::max(h, 1);
    safeArea = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    // A device taller than wide is held upright; otherwise it lies on its side.
    if (height > width) {
        orientation = ScreenOrientation::Portrait;
    } else if (orientation == ScreenOrientation::Portrait ||
               orientation == ScreenOrientation::PortraitUpsideDown ||
               orientation == ScreenOrientation::AutoRotation) {
        orientation = ScreenOrientation::LandscapeLeft;
    }
}

}  // namespace engine
