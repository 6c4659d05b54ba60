/*
 * Loads the knob pictures from resource files and hands them to the puzzle generator, turning a
 * file that is missing or does not decode into a logged warning and a null picture.
 */
#include "board/tab_pictures.h"

#include "board/puzzle_generator.h"
#include "engine/core/log.h"
#include "engine/io/files.h"

namespace board {

std::shared_ptr<engine::Texture2D> LoadTabPicture(const std::string& name) {
    const std::string path = engine::Files::resourcePath() + "/knobs/" + name + ".png";
    const auto bytes = engine::Files::ReadAllBytes(path);
    if (!bytes) {
        engine::Log::Warning("Tab picture not found: " + path);
        return nullptr;
    }
    std::string error;
    auto texture = engine::Texture2D::LoadImage(*bytes, &error);
    if (!texture) {
        engine::Log::Warning("Tab picture " + path + " does not decode: " + error);
        return nullptr;
    }
    texture->setName(name);
    return texture;
}

bool AssignTabPictures(PuzzleGenerator_Runtime& generator) {
    // All three loads run before the result is judged, so a failed picture leaves its own slot
    // null and the others still set.
    generator.smooth = LoadTabPicture("smooth");
    generator.square = LoadTabPicture("square");
    generator.arrow = LoadTabPicture("arrow");
    generator.SetSmoothPiece();
    return generator.smooth && generator.square && generator.arrow;
}

}  // namespace board
