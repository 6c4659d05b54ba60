// The EXIF orientation of a photo the player brings in: any bytes give an orientation of 1..8
// (1 when none can be read), and turning a picture by it keeps every pixel.
#include "engine/render/texture2d.h"
#include "fuzz_support.h"
#include "services/photo_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int orientation = services::JpegExifOrientation(data, size);
    FUZZ_CHECK(orientation >= 1 && orientation <= 8);
    auto picture = std::make_shared<engine::Texture2D>(3, 2);
    const auto upright = services::Upright(picture, orientation);
    FUZZ_CHECK(upright && upright->width() * upright->height() == 6);
    return 0;
}
