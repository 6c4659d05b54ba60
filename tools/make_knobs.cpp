// Draws the three tab pictures and writes them as PNG files:
//   make_knobs [output directory]   (default: the source tree's resources/knobs)
// White pixels whose alpha is the knob's shape, knob pointing up, bottom row on the piece.
#include <cstdio>
#include <string>

#include "engine/io/files.h"
#include "engine/render/texture2d.h"
#include "tools/knob_art.h"

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(TESSELLAR_RESOURCE_DIR) + "/knobs";
    if (!engine::Files::CreateDirectory(dir)) {
        std::fprintf(stderr, "make_knobs: cannot create %s\n", dir.c_str());
        return 1;
    }
    for (tools::KnobShape shape :
         {tools::KnobShape::Smooth, tools::KnobShape::Square, tools::KnobShape::Arrow}) {
        const tools::KnobPicture knob = tools::DrawKnob(shape);
        engine::Texture2D texture(knob.width, knob.height);
        std::vector<engine::Color32> px(knob.alpha.size());
        for (size_t i = 0; i < px.size(); ++i) px[i] = {255, 255, 255, knob.alpha[i]};
        texture.SetPixels32(std::move(px));
        const std::string path = dir + "/" + tools::KnobName(shape) + ".png";
        if (!engine::Files::WriteAllBytes(path, texture.EncodeToPNG())) {
            std::fprintf(stderr, "make_knobs: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s (%dx%d)\n", path.c_str(), knob.width, knob.height);
    }
    return 0;
}
