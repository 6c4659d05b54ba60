#include "gameplay/unfinished_game.h"

#include "gameplay/runtime_generation.h"
#include "gameplay/save_controller.h"

namespace gameplay {

std::optional<UnfinishedGame> LastUnfinishedGame() {
    const engine::Json saves = SaveController::ReadDocument()["saves"];
    for (auto it = saves.rbegin(); it != saves.rend(); ++it) {
        const engine::Json& e = *it;
        const auto progress = e.find("game_progress");
        if (progress != e.end() && progress->is_number() && progress->get<double>() >= 100)
            continue;
        const auto path = e.find("img_path");
        if (path == e.end() || !path->is_string()) continue;
        const auto name = e.find("name");
        if (name == e.end() || !name->is_string()) continue;
        const std::string url = path->get<std::string>();
        // A picture that is gone or damaged would open on the failure panel every time,
        // hiding the older games behind it. A web picture is only known once it is fetched.
        if (!RuntimeGeneration::PictureProblem(url).empty()) continue;
        return UnfinishedGame{url, name->get<std::string>()};
    }
    return std::nullopt;
}

}  // namespace gameplay
