// A puzzle code as the player types or pastes it: anything must decode to nothing or to fields a
// game can have, and a decoded code must be written back to the same fields.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/puzzle_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<content::PuzzleCode> code = content::DecodePuzzleCode(text);
    if (!code) return 0;
    if (code->cols < 2 || code->cols > 35 || code->rows < 2 || code->rows > 35 ||
        code->pieceType < 0 || code->pieceType > 2 || code->pictureId < 0)
        std::abort();
    if (content::DecodePuzzleCode(content::EncodePuzzleCode(*code)) != code) std::abort();
    return 0;
}
