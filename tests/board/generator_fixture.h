#pragma once
// Shared set-up for the mask and generator tests: a fresh world and data directory per test,
// tab pictures drawn by the knob tool, demo pictures made by code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/board_random.h"
#include "board/puzzle_generator.h"
#include "content/demo_pictures.h"
#include "engine/core/color.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"
#include "tests/support/knob_texture.h"
#include "tests/support/temp_data_dir.h"
#include "tools/knob_art.h"

namespace board::testing {

using testsupport::KnobTexture;

// A tab picture whose every pixel has its own alpha, so a misplaced or mirrored stamp shows.
inline std::vector<engine::Color32> PatternedTab(int width, int height) {
    std::vector<engine::Color32> px(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[static_cast<size_t>(y) * width + x] = {
                10, 20, 30, static_cast<uint8_t>((x * 7 + y * 31 + x * y) % 256)};
    return px;
}

class GeneratorTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        PinClockSeed(417);

        engine::GameObject* holder = engine::GameObject::Create("Generator");
        generator = holder->AddComponent<PuzzleGenerator_Runtime>();
        generator->smooth = KnobTexture(tools::KnobShape::Smooth);
        generator->square = KnobTexture(tools::KnobShape::Square);
        generator->arrow = KnobTexture(tools::KnobShape::Arrow);
        generator->SetSmoothPiece();
        // The cut's geometry is checked in picture pixels at pixelsPerUnit; the common board
        // size has its own test.
        generator->boardSize = 0;
    }
    void TearDown() override {
        PinClockSeed(std::nullopt);
        EngineTest::TearDown();
    }

    static engine::TexturePtr Picture(int width, int height, uint32_t seed = 1,
                                      const std::string& name = "demo",
                                      content::DemoPattern pattern = content::DemoPattern::Shapes) {
        return content::MakeDemoPicture(width, height, pattern, seed, name);
    }

    std::string DataPath(const std::string& name) const { return dataDir_ / std::string(name); }

    PuzzleGenerator_Runtime* generator = nullptr;

  private:
    testsupport::TempDataDir dataDir_;
};

}  // namespace board::testing
