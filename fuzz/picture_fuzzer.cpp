// Picture bytes from the gallery, a download or the picture store, through the one decode entry
// point: a picture that does not decode is refused with a message, never a fault.
#include <string>
#include <vector>

#include "engine/render/texture2d.h"
#include "fuzz_support.h"

// The first refusal makes the decoder library set up its per-thread error text, once for the
// process; made here, that allocation is not taken for a leak of the input that caused it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::DataDir();
    const std::vector<uint8_t> junk = {'<', 's', 'v', 'g', 0};
    (void)engine::Texture2D::LoadImage(junk);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::DataDir();
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    const auto tex = engine::Texture2D::LoadImage(bytes, &error);
    if (!tex) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(tex->width() > 0 && tex->height() > 0);
    FUZZ_CHECK(tex->width() <= engine::Texture2D::kMaxImageSide &&
               tex->height() <= engine::Texture2D::kMaxImageSide);
    FUZZ_CHECK(static_cast<long long>(tex->width()) * tex->height() <=
               engine::Texture2D::kMaxImagePixels);
    return 0;
}
