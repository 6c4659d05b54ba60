/*
 * Checks that saved games can be stored, found and removed, and that a damaged save file is never
 * lost. Each test gets an empty directory set as the persistent data path, which is where
 * SaveController finds its file. A test puts a document or raw text there, reads it through an
 * instance, and often calls RemoveSave simply because that makes the controller write. The damage
 * tests then compare the copy set aside next to the save file with what was put down.
 */
#include "gameplay/save_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "tests/support/unreadable_files.h"

namespace {

using engine::Json;
using gameplay::SaveController;
namespace fs = std::filesystem;

class SaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the directory, so tests of this fixture running side by side
        // do not share a save file.
        dir_ = fs::temp_directory_path() /
               ("tessellar-saves-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, since several tests count the files found
        // here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::Files::SetPersistentDataPath(dir_.string());
    }
    void TearDown() override {
        // The hook is global and would outlive the test that sets it. Clearing it here works even
        // when an assertion ended that test early.
        engine::Files::SetKeepAsideHook({});
        fs::remove_all(dir_);
    }

    // A complete entry in which only the name and positions vary. Empty positions mark a finished
    // puzzle, any other text one with loose pieces.
    static Json Entry(const std::string& name, const std::string& positions) {
        return Json{{"name", name},     {"positions", positions},
                    {"game_state", ""}, {"img_path", "file:///p.png"},
                    {"pieces", 24},     {"game_progress", 0},
                    {"time", 1.5f},     {"timer_enabled", true},
                    {"piece_type", 0},  {"rotation_enabled", false}};
    }
    void WriteRaw(const std::string& text) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(engine::Files::WriteAllText(SaveController::SavePath(), text));
    }
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("driver.dll.unreadable-", 0) == 0)
                out.push_back(e.path().string());
        return out;
    }
    fs::path dir_;
};

TEST_F(SaveFileTest, MissingFileReadsAsEmptyAndRemoveCreatesIt) {
    SaveController sc;
    EXPECT_TRUE(sc.GetSaves().empty());
    EXPECT_EQ(sc.SaveExists("Puzzle_x"), 0);
    EXPECT_FALSE(sc.GetSaveOrNull("Puzzle_x").has_value());
    EXPECT_FALSE(engine::Files::Exists(SaveController::SavePath()));
    // Removing a name that is not there still writes the document, and that is what creates the
    // file. The reads above must not create it.
    sc.RemoveSave("Puzzle_x");
    auto text = engine::Files::ReadAllText(SaveController::SavePath());
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::parse(*text), Json::parse(R"({"saves":[]})"));
}

TEST_F(SaveFileTest, SaveExistsTellsFinishedFromLoose) {
    Json doc{{"saves", Json::array({Entry("a", ""), Entry("b", "0;1;2;0;0")})}};
    ASSERT_TRUE(SaveController::WriteDocument(doc));
    SaveController sc;
    // The answers are 0 for no entry, 1 for an entry with empty positions and 2 for one with
    // positions.
    EXPECT_EQ(sc.SaveExists("a"), 1);
    EXPECT_EQ(sc.SaveExists("b"), 2);
    EXPECT_EQ(sc.SaveExists("c"), 0);
}

TEST_F(SaveFileTest, LastEntryOfANameCountsAndRemoveTakesThemAll) {
    // The two entries named "a" would answer differently, 2 for the first and 1 for the last, so
    // the result shows which one counts.
    Json doc{{"saves", Json::array({Entry("a", "first"), Entry("b", ""), Entry("a", "")})}};
    ASSERT_TRUE(SaveController::WriteDocument(doc));
    SaveController sc;
    EXPECT_EQ(sc.SaveExists("a"), 1);  // the later, finished one
    EXPECT_EQ((*sc.GetSaveOrNull("a"))["positions"], "");
    sc.RemoveSave("a");
    // A new instance has to read the file, so this checks what was written and not what sc holds.
    // Had only the last "a" been removed, the older game would come back here.
    SaveController fresh;
    auto saves = fresh.GetSaves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0]["name"], "b");
}

TEST_F(SaveFileTest, ChangesByAnotherWriterAreSeen) {
    SaveController reader;
    // Asking once before the write matters: an instance that kept its first reading would still
    // answer 0 afterwards.
    EXPECT_EQ(reader.SaveExists("a"), 0);
    ASSERT_TRUE(SaveController::WriteDocument(Json{{"saves", Json::array({Entry("a", "x")})}}));
    EXPECT_EQ(reader.SaveExists("a"), 2);
}

TEST_F(SaveFileTest, FileIsIndentedJsonWithMembersInOrder) {
    ASSERT_TRUE(SaveController::WriteDocument(Json{{"saves", Json::array({Entry("a", "x")})}}));
    auto text = *engine::Files::ReadAllText(SaveController::SavePath());
    // JSON escapes line breaks inside strings, so a raw one can only come from the indentation.
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_LT(text.find("\"name\""), text.find("\"positions\""));
    EXPECT_LT(text.find("\"piece_type\""), text.find("\"rotation_enabled\""));
}

// An unreadable file is kept aside and the list starts empty; writing afterwards never touches
// the kept copy.
TEST_F(SaveFileTest, UnreadableFilesAreKeptAside) {
    // In turn: broken syntax, a list at the top, no "saves" member, "saves" that is not a list,
    // and an empty file.
    const std::vector<std::string> broken = {"{not json", "[]", R"({"other": 1})",
                                             R"({"saves": {"name": "a"}})", ""};
    for (const auto& text : broken) {
        SCOPED_TRACE(text);
        // Each round needs an empty directory, or copies from earlier rounds would spoil the count
        // of one below.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WriteRaw(text);
        engine::LogCapture log;
        SaveController sc;
        EXPECT_TRUE(sc.GetSaves().empty());
        EXPECT_GE(log.Count(engine::LogLevel::Warning), 1);
        auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(*engine::Files::ReadAllText(aside[0]), text);
        // This write makes a new save file at the old path; the copy must come through it
        // unchanged.
        sc.RemoveSave("x");
        EXPECT_EQ(*engine::Files::ReadAllText(aside[0]), text);
    }
}

// What the game cannot read (nested too deep, too large, unreadable, a directory in its place)
// is kept aside before the next write, which would otherwise replace every saved game.
TEST_F(SaveFileTest, FilesItCannotReadAreKeptAsideBeforeTheNextWrite) {
    // The sound document holds "a" with positions, so SaveExists would answer 2, not 0, if one of
    // the bad forms were read after all.
    const std::string good = Json{{"saves", Json::array({Entry("a", "x")})}}.dump();
    for (const auto& bad : testsupport::UnreadableFiles(good, SaveController::kMaxFileBytes)) {
        SCOPED_TRACE(bad.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        bad.Put(SaveController::SavePath());
        engine::LogCapture log;
        SaveController sc;
        EXPECT_TRUE(sc.GetSaves().empty());
        EXPECT_EQ(sc.SaveExists("a"), 0);
        EXPECT_TRUE(log.Contains("The save file " + SaveController::SavePath() + " is unreadable"));
        sc.RemoveSave("x");
        // The number is 1 in each round because the directory was emptied first.
        EXPECT_TRUE(bad.IntactAt(SaveController::SavePath() + ".unreadable-1"));
        EXPECT_EQ(Json::parse(*engine::Files::ReadAllText(SaveController::SavePath())),
                  Json::parse(R"({"saves":[]})"));
    }
}

TEST_F(SaveFileTest, AFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    const std::string text = testsupport::NestedJson(100000);
    WriteRaw(text);
    // A hook that returns false makes the move fail, so the unreadable file has to stay where it
    // is.
    engine::Files::SetKeepAsideHook([](const std::string&) { return false; });
    engine::LogCapture log;
    SaveController sc;
    EXPECT_TRUE(sc.GetSaves().empty());
    sc.RemoveSave("x");
    // WriteDocument is static, so the refusal must hold without the instance that found the
    // damage. Otherwise any other caller could replace the file.
    EXPECT_FALSE(SaveController::WriteDocument(Json{{"saves", Json::array()}}));
    EXPECT_EQ(*engine::Files::ReadAllText(SaveController::SavePath()), text);
    EXPECT_TRUE(log.Contains("could not be moved aside (Operation not permitted)"));
    EXPECT_TRUE(AsideFiles().empty());
}

// The game never writes a file that its next start would refuse for its size.
TEST_F(SaveFileTest, ADocumentLargerThanTheLimitIsNotWritten) {
    ASSERT_TRUE(SaveController::WriteDocument(Json{{"saves", Json::array({Entry("a", "x")})}}));
    // The name alone is as long as the limit, so the quotes and the other members push the
    // document over it.
    Json huge{
        {"saves", Json::array({Entry("b", std::string(SaveController::kMaxFileBytes, 'p'))})}};
    engine::LogCapture log;
    EXPECT_FALSE(SaveController::WriteDocument(huge));
    EXPECT_TRUE(log.Contains("larger than a save file may be"));
    SaveController sc;
    EXPECT_EQ(sc.SaveExists("a"), 2) << "the file on disk is the earlier one";
}

TEST_F(SaveFileTest, MalformedEntriesAreSkippedAndTheOriginalKept) {
    // One usable entry, then one without a name, a bare number, a name that is not a string, and
    // one without positions. The first shows that name and positions are enough for an entry to be
    // kept.
    const std::string text =
        R"({"saves":[{"name":"ok","positions":""},{"positions":"x"},7,{"name":3,"positions":""},)"
        R"({"name":"nopos"}]})";
    WriteRaw(text);
    SaveController sc;
    auto saves = sc.GetSaves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0]["name"], "ok");
    EXPECT_EQ(sc.SaveExists("nopos"), 0);
    auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(*engine::Files::ReadAllText(aside[0]), text);
    // Read again: nothing more to set aside, and the usable entry is still there.
    engine::LogCapture log;
    // If a second start set the file aside again, each start would add another copy. The log
    // capture begins after the first read, so that read's warnings are not counted.
    SaveController again;
    EXPECT_EQ(again.GetSaves().size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(AsideFiles().size(), 1u);
}

}  // namespace
