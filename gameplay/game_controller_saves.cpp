// The game controller's members that work on the save file "/driver.dll" directly.
#include <cmath>
#include <string>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "gameplay/game_controller.h"
#include "gameplay/runtime_generation.h"

namespace gameplay {
namespace {

std::string stringMember(const engine::Json& e, const char* key) {
    const auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Boards were cut at 200 picture pixels a world unit before every board got one world size,
// and their saves do not say so: a save without "units_per_pixel" was laid out at this scale.
constexpr double kEarlierUnitsPerPixel = 1.0 / 200.0;

}  // namespace

RuntimeGeneration* GameController::setupInUse() {
    RuntimeGeneration* setup = GetComponent<RuntimeGeneration>();
    return setup ? setup : runtimeGeneration.get();
}

board::PuzzleGenerator_Runtime* GameController::generatorInUse() {
    RuntimeGeneration* setup = setupInUse();
    board::PuzzleGenerator_Runtime* gen = setup ? setup->puzzleGenerator.get() : nullptr;
    return gen ? gen : generator.get();
}

engine::Json GameController::BuildSaveEntry() {
    board::PuzzleController* p = puzzle.get();
    RuntimeGeneration* setup = setupInUse();
    board::PuzzleGenerator_Runtime* gen = generatorInUse();

    const int pieces = static_cast<int>(p->pieces.size());
    const int loose = static_cast<int>(p->movedPieces.size());
    const int progress = pieces > 0
                             ? static_cast<int>(std::trunc(static_cast<double>(pieces - loose) /
                                                           static_cast<double>(pieces) * 100.0))
                             : 0;

    engine::Json entry = engine::Json::object();
    entry["name"] = p->gameObject()->name();
    entry["positions"] = p->SavePositions();
    entry["game_state"] = p->SaveProgress();
    entry["img_path"] = setup ? setup->pathToImage : std::string();
    entry["pieces"] = pieces;
    entry["game_progress"] = progress;
    entry["time"] = static_cast<float>(ClockValue());
    entry["timer_enabled"] =
        engine::Prefs::HasKey("Timer") ? engine::Prefs::GetBool("Timer", true) : true;
    entry["piece_type"] = gen ? gen->GetPieceType() : 0;
    entry["rotation_enabled"] = gen ? gen->randomizeRotation : false;
    // The positions are world lengths; the board's scale lets a later build with another board
    // size put the pieces back where they were on the picture.
    if (gen) entry["units_per_pixel"] = gen->unitsPerPixel();
    // The shapes of the pieces: a resume cuts the picture again and must cut it the same.
    if (gen) entry["cut_seed"] = gen->cutSeed();
    // Kept for the puzzle code of a resumed game, which is not scattered again.
    entry["scatter_seed"] = p->scatterSeed();
    return entry;
}

void GameController::Save() {
    if (!puzzle) return;
    engine::Json doc = SaveController::ReadDocument();
    engine::Json entry = BuildSaveEntry();
    SaveController::RemoveEntries(doc, entry["name"].get<std::string>());
    doc["saves"].push_back(std::move(entry));
    SaveController::WriteDocument(doc);
}

void GameController::loadEntry(const engine::Json& entry) {
    if (puzzle) {
        puzzle->LoadProgress(stringMember(entry, "game_state"));
        const std::string positions = stringMember(entry, "positions");
        if (!positions.empty()) {
            puzzle->LoadPositions(positions);
            const auto saved = entry.find("units_per_pixel");
            const double savedScale = saved != entry.end() && saved->is_number()
                                          ? saved->get<double>()
                                          : kEarlierUnitsPerPixel;
            if (board::PuzzleGenerator_Runtime* gen = generatorInUse();
                gen && savedScale > 0 && std::isfinite(savedScale)) {
                const double k = gen->unitsPerPixel() / savedScale;
                if (std::fabs(k - 1) > 1e-4) puzzle->ScaleLoosePieces(static_cast<float>(k));
            }
        }
    }
    const auto t = entry.find("time");
    setClock(t != entry.end() && t->is_number() ? t->get<double>() : timer);
}

void GameController::loadNotFound(const std::string& name, bool fillPark) {
    engine::Log::Info("No saved data found for: " + name);
    writeHintCount(remainingHints());
    setClock(timer);
    if (fillPark && puzzle) puzzle->FillParkPieces();
}

void GameController::Load() {
    if (!puzzle) return;
    const std::string name = puzzle->gameObject()->name();
    const engine::Json doc = SaveController::ReadDocument();
    if (const engine::Json* e = SaveController::FindEntry(doc, name))
        loadEntry(*e);
    else
        loadNotFound(name, true);
}

// Also runs while the resumed puzzle is still being generated (no board yet): the clock and the
// counters are set, and the board is restored by Load() when the puzzle arrives.
void GameController::LoadGame(const std::string& name) {
    const engine::Json doc = SaveController::ReadDocument();
    if (const engine::Json* e = SaveController::FindEntry(doc, name)) {
        engine::Log::Info("Save found");
        loadEntry(*e);
    } else {
        loadNotFound(name, false);
    }
}

void GameController::SetCountPieces(const std::string& name) {
    const engine::Json doc = SaveController::ReadDocument();
    const engine::Json* e = SaveController::FindEntry(doc, name);
    if (!e) return;
    board::PuzzleGenerator_Runtime* gen = generator.get();
    if (!gen && runtimeGeneration) gen = runtimeGeneration->puzzleGenerator.get();
    if (!gen) return;

    if (const auto it = e->find("pieces"); it != e->end() && it->is_number_integer()) {
        const GridSize g = GridForPieces(it->get<int>());
        if (g.rows > 0) {
            gen->rows = g.rows;
            gen->cols = g.cols;
        }
    }
    int type = 2;
    if (const auto it = e->find("piece_type"); it != e->end() && it->is_number_integer())
        type = it->get<int>();
    if (type == 1)
        gen->SetSquarePiece();
    else if (type == 0)
        gen->SetSmoothPiece();
    else
        gen->SetArrowPiece();
    if (const auto it = e->find("rotation_enabled"); it != e->end() && it->is_boolean()) {
        if (it->get<bool>())
            gen->EnableRandomizeRotation();
        else
            gen->DisableRandomizeRotation();
    }
    // Saves written before the seed was kept get new shapes, as they always did.
    if (const auto it = e->find("cut_seed"); it != e->end() && it->is_number_integer())
        gen->CutNextWithSeed(it->get<int>());
    if (const auto it = e->find("scatter_seed"); it != e->end() && it->is_number_integer())
        gen->ScatterNextWithSeed(it->get<int>());
}

int16_t GameController::ExistLevel() {
    if (!puzzle) return 0;
    return saveController.SaveExists(puzzle->gameObject()->name());
}

void GameController::RemoveSave(const std::string& name) {
    saveController.RemoveSave(name);
}

}  // namespace gameplay
