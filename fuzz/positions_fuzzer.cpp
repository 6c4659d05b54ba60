// The two strings a save entry holds for a board: "game_state" (ids of pieces in place) and
// "positions" (id/x/y/z/turn/parked records). A save file is outside data: whatever they hold, the
// board must load without a fault and save back only records it can read again.
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/puzzle_controller.h"
#include "engine/core/number_format.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/material.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "fuzz_support.h"

namespace {

// A cols x rows board of unit cells laid out as the generator lays one out.
board::PuzzleController* MakeBoard(int cols, int rows) {
    auto* root = engine::GameObject::Create("Puzzle_Fuzz");
    auto tex = std::make_shared<engine::Texture2D>(100, 100);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto* go = engine::GameObject::Create(
                "piece_" + std::to_string(c) + "x" + std::to_string(r), root->transform());
            go->transform()->setPosition(
                engine::Vector3(static_cast<float>(c), -static_cast<float>(r), 0));
            auto* sr = go->AddComponent<engine::SpriteRenderer>();
            sr->sprite = engine::Sprite::Create(tex, engine::Rect(0, 0, 100, 100),
                                                engine::Vector2(0, 1), 100.f);
        }
    auto* pc = root->AddComponent<board::PuzzleController>();
    pc->pieceMaterial_assembled = std::make_shared<engine::Material>("Assembled");
    pc->Prepare();
    return pc;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::DataDir();
    if (size < 1) return 0;
    // First byte: the board's switches; then the positions, and after a line break the progress.
    const uint8_t flags = data[0];
    const std::string text = fuzzing::Text(data + 1, size - 1);
    const size_t nl = text.find('\n');
    const std::string positions = text.substr(0, nl);
    const std::string progress = nl == std::string::npos ? std::string() : text.substr(nl + 1);

    engine::World::Reset();
    engine::Input::Reset();
    engine::Time::Reset();
    engine::Screen::SetSize(1280, 720);
    engine::Random::InitState(12345);

    board::PuzzleController* pc = MakeBoard(3, 3);
    pc->randomizeRotation = (flags & 1) != 0;
    if (flags & 2) pc->DecomposePuzzle(false);
    pc->LoadProgress(progress);
    pc->LoadPositions(positions);
    // The groups are rebuilt and the tray filled by a delayed call.
    for (int i = 0; i < 3; ++i) engine::World::RunFrame(1.0 / 60.0);

    const int count = static_cast<int>(pc->pieces.size());
    for (int id : pc->movedPieces) FUZZ_CHECK(id >= 0 && id < count);
    for (int id : pc->parkedPieces) FUZZ_CHECK(id >= 0 && id < count);

    // What the board saves now is what the next start reads: every record must load again.
    const std::string saved = pc->SavePositions();
    const auto records = Split(saved, '|');
    FUZZ_CHECK(saved.empty() || records.back().empty());
    for (size_t r = 0; r + 1 < records.size(); ++r) {
        const auto fields = Split(records[r], '/');
        FUZZ_CHECK(fields.size() == 6);
        for (size_t f = 1; f <= 4; ++f) {
            const auto v = engine::ParseGeneral(fields[f]);
            FUZZ_CHECK(v && std::isfinite(*v));
        }
    }
    engine::World::Reset();
    return 0;
}
