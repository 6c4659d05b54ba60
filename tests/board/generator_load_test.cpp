// Pictures that cannot be cut: loads that fail, pictures that do not decode, are empty or too
// large, grids the picture is too small for. Each gives its messages and no puzzle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/render/picture_loader.h"
#include "engine/scene/world.h"
#include "generator_fixture.h"

namespace board {
namespace {

using testing::GeneratorTest;

// Compared for equality with the logged warning followed by the URL, so spelling and the trailing
// space must match the generator's output exactly.
constexpr const char* kWrongSource = "Probably this is wrong external source: ";
constexpr const char* kDontForget =
    "DON'T FORGET: the path should starts from 'http://'(for online image) or from "
    "'file://'(for local)";
// Used only as a prefix or a substring: the reason that follows it differs from case to case.
constexpr const char* kWentWrong = "<color=red>SOMETHING WENT WRONG!</color> \n";

// Adds three helpers to the shared fixture: one drives an asynchronous load to its end, one puts
// files into the test's own data directory, and one looks for leftovers of a cut that failed.
class GeneratorLoadTest : public GeneratorTest {
  protected:
    // Runs frames until the load has ended one way or the other (bounded). A picture file
    // decodes on a worker thread: joining its load first keeps the frame count from racing it.
    void RunUntilSettled() {
        if (engine::PictureLoader::IsFileUrl(generator->path()))
            engine::PictureLoader::Begin(generator->path())->Wait();
        // At most 600 frames of 1/60 s, which is ten seconds of game time. A load that never ends
        // therefore leaves the loop and shows up in the caller's checks instead of hanging the
        // test.
        for (int frame = 0; frame < 600; ++frame) {
            engine::WebRequest::PumpAll();
            engine::World::RunFrame(1.0 / 60);
            // With no request in flight the loop still runs through frame index 3, four frames in
            // all, so a load is not taken for finished before it has got going. A finished puzzle
            // ends the wait at once.
            if (generator->puzzle || (engine::WebRequest::inFlight() == 0 && frame > 2)) break;
        }
        engine::World::RunFrame(1.0 / 60);
    }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = DataPath(name);
        EXPECT_TRUE(engine::Files::WriteAllBytes(path, bytes));
        return path;
    }

    // Searches all objects instead of trusting generator->puzzle, which can be null while a
    // half-built root is still in the scene. Either the name prefix or the controller component
    // gives such a root away.
    static bool NoPuzzleRoot() {
        for (engine::GameObject* go : engine::GameObject::AllObjects())
            if (go->name().rfind("Puzzle_", 0) == 0 || go->GetComponent<PuzzleController>())
                return false;
        return true;
    }
};

TEST_F(GeneratorLoadTest, AnUnloadablePathLogsTheThreeLinesAndMakesNoPuzzle) {
    // Each picture breaks the limit by one pixel on one side only and stays tiny on the other, so
    // width and height are checked separately and the files stay small.
    engine::Texture2D huge(PuzzleGenerator_Runtime::kMaxPictureSide + 1, 2);
    engine::Texture2D tall(3, PuzzleGenerator_Runtime::kMaxPictureSide + 1);
    struct Case {
        const char* what;
        std::string url;
    };
    const Case cases[] = {
        {"missing file", "file://" + DataPath("nowhere.png")},
        {"not a picture",
         "file://" + WriteFile("garbage.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'})},
        {"empty file", "file://" + WriteFile("empty.png", {})},
        {"wider than the limit", "file://" + WriteFile("wide.png", huge.EncodeToPNG())},
        {"taller than the limit", "file://" + WriteFile("tall.png", tall.EncodeToPNG())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, opened after the files are written, so warnings from an
        // earlier case cannot satisfy this one.
        engine::LogCapture log;
        generator->CreateFromExternalImage(c.url);
        EXPECT_EQ(generator->path(), c.url);
        EXPECT_FALSE(generator->puzzle);
        ASSERT_TRUE(generator->GetSourceImage());
        EXPECT_EQ(generator->GetSourceImage()->width(), 1) << "1 x 1 placeholder while loading";
        RunUntilSettled();

        EXPECT_FALSE(generator->puzzle);
        EXPECT_TRUE(NoPuzzleRoot());
        std::vector<std::string> warnings;
        for (const engine::LogEntry& e : log.entries())
            if (e.level == engine::LogLevel::Warning) warnings.push_back(e.message);
        // Has to be an ASSERT: with fewer than three warnings the unsigned subtraction below would
        // wrap and index far outside the vector.
        ASSERT_GE(warnings.size(), 3u);
        // Counted from the end, because other warnings may come before the three expected lines.
        const size_t at = warnings.size() - 3;
        EXPECT_EQ(warnings[at], kWrongSource + c.url);
        EXPECT_EQ(warnings[at + 1], kDontForget);
        EXPECT_FALSE(warnings[at + 2].empty()) << "the request's error text";
    }
}

TEST_F(GeneratorLoadTest, ALocalPictureLoadsAndIsScaledTwice) {
    auto picture = Picture(400, 200, 4, "Meadow");
    const std::string url = "file://" + WriteFile("meadow.png", picture->EncodeToPNG());
    generator->imageScale = 0.5f;
    generator->cols = 4;
    generator->rows = 2;
    generator->CreateFromExternalImage(url);
    RunUntilSettled();
    ASSERT_TRUE(generator->puzzle);
    EXPECT_EQ(generator->puzzle->gameObject()->tag(), "Puzzle_Main");
    // Once by the load, once more by the cut.
    EXPECT_EQ(generator->GetSourceImage()->width(), 100);
    EXPECT_EQ(generator->GetSourceImage()->height(), 50);
    // 4 columns by 2 rows make 8 pieces, so children are counted by name prefix, not by the size
    // of the child list.
    int pieces = 0;  // once started, the root may also hold the guide picture
    for (engine::Transform* child : generator->puzzle->transform()->children())
        pieces += child->gameObject()->name().rfind("piece_", 0) == 0;
    EXPECT_EQ(pieces, 8);
}

TEST_F(GeneratorLoadTest, PicturesInMemoryThatCannotBeCutGiveTheWarningAndNoPuzzle) {
    struct Case {
        const char* what;
        engine::TexturePtr picture;
        int cols, rows;
        const char* reason;  // part of the warning after the marker
    };
    // The last case is the tight one: 34 pixels cannot give 35 columns one pixel each, while its
    // 400 pixels of height are ample for 4 rows.
    const Case cases[] = {
        {"no picture", nullptr, 3, 5, "no picture"},
        {"zero-sized", std::make_shared<engine::Texture2D>(0, 0), 3, 5, "0x0"},
        {"zero-wide", std::make_shared<engine::Texture2D>(0, 40), 3, 5, "0x40"},
        {"over the limit", std::make_shared<engine::Texture2D>(8193, 4), 3, 5, "8193x4"},
        {"smaller than the grid", Picture(20, 20), 35, 35, "too small"},
        {"one pixel per column short", Picture(34, 400), 35, 4, "too small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        generator->cols = c.cols;
        generator->rows = c.rows;
        engine::LogCapture log;
        EXPECT_EQ(generator->CreatePuzzleFromImage(c.picture), nullptr);
        EXPECT_FALSE(generator->puzzle);
        engine::World::RunFrame(1.0 / 60);  // a destroyed half-built root would go now
        EXPECT_TRUE(NoPuzzleRoot());
        bool found = false;
        // Marker and reason must be in the same warning; finding them in two separate messages
        // would not count.
        for (const engine::LogEntry& e : log.entries())
            if (e.level == engine::LogLevel::Warning && e.message.rfind(kWentWrong, 0) == 0 &&
                e.message.find(c.reason) != std::string::npos) {
                found = true;
                EXPECT_EQ(e.context, "Generator") << "the generator's object as context";
            }
        EXPECT_TRUE(found) << "warning naming: " << c.reason;
    }
}

TEST_F(GeneratorLoadTest, APictureThatCannotBeCutIsStillReseededAndClampedFirst) {
    // The seed and the clamped settings come before the cut, whichever way the cut ends.
    engine::Random::InitState(417);
    // The fixture pins the clock seed to 417, so this is the first value a generator reseeded from
    // the clock must give. The wide range makes a chance match very unlikely.
    const int firstDraw = engine::Random::Range(0, 1 << 30);
    const engine::TexturePtr pictures[] = {nullptr, std::make_shared<engine::Texture2D>(0, 0),
                                           std::make_shared<engine::Texture2D>(8193, 4)};
    for (const engine::TexturePtr& picture : pictures) {
        SCOPED_TRACE(picture ? std::to_string(picture->width()) : "null");
        // All four settings start outside their range, two below and two above, so each clamp has
        // something to change.
        generator->cols = 1;
        generator->rows = 40;
        generator->pixelsPerUnit = 5;
        generator->elementBaseSize = 1000;
        // Leaves the random state on another seed with one draw taken. Were the reseed skipped,
        // both the draw count and the next value below would differ.
        engine::Random::InitState(3);
        engine::Random::Range(0, 10);
        EXPECT_EQ(generator->CreatePuzzleFromImage(picture), nullptr);
        EXPECT_EQ(generator->cols, 2);
        EXPECT_EQ(generator->rows, 35);
        EXPECT_EQ(generator->pixelsPerUnit, 10);
        EXPECT_EQ(generator->elementBaseSize, 4 * generator->subElement->width());
        // Must be read before the next line, which makes a draw itself.
        EXPECT_EQ(engine::Random::drawCount(), 0u) << "reseeded, no edge codes drawn";
        EXPECT_EQ(engine::Random::Range(0, 1 << 30), firstDraw);
    }
}

TEST_F(GeneratorLoadTest, AScaleToLessThanOnePixelGivesNoPictureAndNoPuzzle) {
    // Zero, a positive scale that is too small (400 x 300 becomes 0.4 x 0.3) and a negative one
    // all have to end in the same refusal.
    for (float scale : {0.f, 0.001f, -1.f}) {
        SCOPED_TRACE(scale);
        generator->imageScale = scale;
        engine::LogCapture log;
        EXPECT_EQ(generator->CreatePuzzleFromImage(Picture(400, 300)), nullptr);
        EXPECT_FALSE(generator->puzzle);
        EXPECT_TRUE(log.Contains("Scale is impossible! Target size should be at least 1x1"));
        EXPECT_TRUE(log.Contains(kWentWrong));
        // Destruction may wait until the end of the frame, so one frame runs before the search for
        // a leftover root.
        engine::World::RunFrame(1.0 / 60);
        EXPECT_TRUE(NoPuzzleRoot());
    }
}

TEST_F(GeneratorLoadTest, MissingTabPictureIsAFailureNotACrash) {
    generator->subElement = nullptr;
    engine::LogCapture log;
    EXPECT_EQ(generator->CreatePuzzleFromImage(Picture(300, 300)), nullptr);
    EXPECT_TRUE(log.Contains("SOMETHING WENT WRONG!"));
    EXPECT_TRUE(NoPuzzleRoot());
    // The upper bound is four times the tab picture's width, which cannot be worked out without
    // that picture, so the value stays as it was.
    EXPECT_EQ(generator->elementBaseSize, 200) << "nothing to clamp against";
}

// The limit itself is allowed. A height of 4 gives each of the two rows two pixels, so the grid is
// no reason to refuse.
TEST_F(GeneratorLoadTest, ThePictureJustInsideTheLimitIsCut) {
    generator->cols = 2;
    generator->rows = 2;
    auto picture = std::make_shared<engine::Texture2D>(PuzzleGenerator_Runtime::kMaxPictureSide, 4);
    EXPECT_NE(generator->CreatePuzzleFromImage(picture), nullptr);
}

}  // namespace
}  // namespace board
