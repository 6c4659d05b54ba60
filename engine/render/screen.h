#pragma once
// The device screen as the game sees it: size in pixels, dots per inch, orientation, safe area.
// The backend writes these; tests set them to be a phone or a tablet.
#include "engine/core/rect.h"

namespace engine {

enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline float dpi = 96;
    static inline ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    static inline bool autorotateToPortrait = true;
    static inline bool autorotateToLandscapeLeft = true;
    static inline bool autorotateToLandscapeRight = true;
    static inline bool autorotateToPortraitUpsideDown = false;
    static inline Rect safeArea{0, 0, 1280, 720};
    // Sets size (and safe area to the full screen) and the orientation that follows from it.
    static void SetSize(int w, int h);
};

}  // namespace engine
