// Writes the demo pictures as PNG files:
//   make_demo_pictures [output directory] [width height]
// (default: the source tree's resources/demo, 1600 x 1200). One picture per pattern.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/demo_pictures.h"
#include "engine/io/files.h"

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(TESSELLAR_RESOURCE_DIR) + "/demo";
    // A size counts only when both numbers are given: with a lone width, argc is 3 and both
    // defaults stay. atoi turns text that is not a number into 0, which the range check below
    // rejects.
    const int width = argc > 3 ? std::atoi(argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi(argv[3]) : 1200;
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "make_demo_pictures: size must be 1..8192 on each side\n");
        return 2;
    }
    if (!engine::Files::CreateDirectory(dir)) {
        std::fprintf(stderr, "make_demo_pictures: cannot create %s\n", dir.c_str());
        return 1;
    }
    // Seeds follow the list order, so Gradient gets 1 and Mixed gets 4; inserting or moving a
    // pattern changes the seeds of others.
    uint32_t seed = 1;
    for (content::DemoPattern pattern :
         {content::DemoPattern::Gradient, content::DemoPattern::Shapes, content::DemoPattern::Noise,
          content::DemoPattern::Mixed}) {
        const std::string name = content::DemoPatternName(pattern);
        auto picture = content::MakeDemoPicture(width, height, pattern, seed++, name);
        const std::string path = dir + "/" + name + ".png";
        // The first failed write ends the run with status 1, leaving the pictures already written
        // in place.
        if (!engine::Files::WriteAllBytes(path, picture->EncodeToPNG())) {
            std::fprintf(stderr, "make_demo_pictures: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s (%dx%d)\n", path.c_str(), width, height);
    }
    return 0;
}
