#pragma once
// A picture panel of the catalogue screens, the random pictures and offers and My puzzles: a raw
// image with a child "loading" (the busy mark) and, usually, a button on the same object. The
// screens create it not clickable; it becomes clickable once its picture is shown.
#include <string>

#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class RawImage;
}

namespace content {

class PicturePanel {
  public:
    // Fills target with the picture of url through the picture store: hides its child
    // "loading", makes the button on its object interactable (also when the picture could not
    // be had: the next display tries the download again) and shows the picture. The caller
    // starts it and does not wait for it.
    static engine::Routine Fill(std::string url, engine::Ref<engine::RawImage> target);
};

}  // namespace content
