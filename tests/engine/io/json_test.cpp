/*
 * Checks how stored JSON gets from disk into the game. The first test feeds text straight to
 * ParseJson to pin its depth limit and its reasons for refusal. The StoredJsonTest cases go
 * through a file in a fresh directory: ReadStoredJson reports it as missing, read or unusable, and
 * an unusable file is renamed before Files::WriteAllText may use its name again. The keep-aside
 * hook is state shared through Files, so a test that sets it relies on the fixture to clear it.
 */
#include "engine/io/json.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "temp_dir.h"
#include "tests/support/unreadable_files.h"

using engine::Files;
using engine::Json;
using engine::StoredJson;
using testing_support::TempDir;

namespace {

// The number of levels is the nesting depth: Arrays(3) gives [[[]]].
std::string Arrays(size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// The innermost value is a plain 1, so only the objects count towards the depth: Objects(2) gives
// {"a":{"a":1}}, two levels deep.
std::string Objects(size_t levels) {
    std::string s;
    for (size_t i = 0; i < levels; ++i) s += "{\"a\":";
    return s + "1" + std::string(levels, '}');
}

// The expected messages spell out 64, so a change to kJsonMaxDepth has to be made in these strings
// too.
TEST(ParseJson, NestingPastTheLimitIsRefusedWhereverItIs) {
    const int limit = engine::kJsonMaxDepth;
    struct Case {
        const char* name;
        std::string text;
        bool parses;
        std::string why;
    };
    // In the wide document the arrays alone are exactly at the limit; the object around them adds
    // the level that breaks it. The unclosed brackets must be refused for their depth and not as
    // invalid JSON, which shows that the limit acts before the parser reaches the end of the text.
    const Case cases[] = {
        {"arrays at the limit", Arrays(limit), true, ""},
        {"objects at the limit", Objects(limit), true, ""},
        {"arrays one past it", Arrays(limit + 1), false, "nests deeper than 64 levels"},
        {"objects one past it", Objects(limit + 1), false, "nests deeper than 64 levels"},
        {"deep inside a wide document",
         "{\"saves\":[1,2,{\"ok\":[]}],\"later\":" + Arrays(limit) + "}", false, "nests deeper"},
        {"100 000 levels", Arrays(100000), false, "nests deeper"},
        {"100 000 levels never closed", std::string(100000, '['), false, "nests deeper"},
        {"brackets inside a string are text", "[\"" + std::string(100000, '[') + "\"]", true, ""},
        {"not JSON", "{\"a\":", false, "it is not valid JSON"},
        {"empty", "", false, "it is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto parsed = engine::ParseJson(c.text, &why);
        ASSERT_EQ(parsed.has_value(), c.parses) << why;
        if (c.parses) {
            // The unlimited parser serves as the reference, so a document cut off or altered by
            // the depth check would differ here.
            EXPECT_EQ(parsed->dump(), Json::parse(c.text).dump()) << "read whole";
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    // The third argument replaces the default limit, and a caller with no interest in the reason
    // may pass null for it.
    EXPECT_TRUE(engine::ParseJson(Arrays(3), nullptr, 3));
    EXPECT_FALSE(engine::ParseJson(Arrays(4), nullptr, 3));
}

class StoredJsonTest : public ::testing::Test {
  protected:
    // The hook outlives the test object, so one left set would make moves fail in later tests.
    void TearDown() override { Files::SetKeepAsideHook({}); }
    std::string File() const { return dir / "store.json"; }
    static constexpr size_t kLimit = size_t{1} << 20;  // above the 200 KB of the nested case
    TempDir dir;
};

TEST_F(StoredJsonTest, AMissingFileIsNoErrorAndAGoodOneReadsWhole) {
    engine::LogCapture log;
    EXPECT_EQ(engine::ReadStoredJson(File(), kLimit, "The store").status,
              StoredJson::Status::Missing);
    ASSERT_TRUE(Files::WriteAllText(File(), R"({"a": [1, {"b": "c"}]})"));
    StoredJson read = engine::ReadStoredJson(File(), kLimit, "The store");
    EXPECT_EQ(read.status, StoredJson::Status::Read);
    EXPECT_EQ(read.value, Json::parse(R"({"a": [1, {"b": "c"}]})"));
    // A first start without a file is normal, so neither the missing file nor the good one may log
    // a warning or an error.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0);
}

// Whatever keeps the file from being used, it is moved beside itself, intact, before the caller
// can write its defaults; a second bad file never takes the first one's place.
TEST_F(StoredJsonTest, WhatCannotBeUsedIsKeptAsideBeforeAnyWrite) {
    auto cases = testsupport::UnreadableFiles(R"({"a": 1})", kLimit);
    cases.push_back({"not an object", "[1, 2]"});
    cases.push_back({"refused by the reader", R"({"b": 1})"});
    // A check supplied by the caller: {"b": 1} is a valid object, yet it counts as unusable
    // because this returns false for it.
    const auto hasA = [](const Json& j) { return j.contains("a"); };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Every round starts from an empty directory; copies left by the round before would shift
        // the number expected below.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        // Takes the first number, so the bad file has to become .unreadable-2 and leave this copy
        // as it is.
        ASSERT_TRUE(Files::WriteAllText(File() + ".unreadable-1", "an earlier copy"));
        bad.Put(File());

        engine::LogCapture log;
        EXPECT_EQ(engine::ReadStoredJson(File(), kLimit, "The store", hasA).status,
                  StoredJson::Status::Unusable);
        EXPECT_TRUE(log.Contains("The store " + File() + " is unreadable ("));
        EXPECT_TRUE(log.Contains("kept as " + File() + ".unreadable-2"));
        EXPECT_TRUE(bad.IntactAt(File() + ".unreadable-2"));
        EXPECT_EQ(Files::ReadAllText(File() + ".unreadable-1"), "an earlier copy");

        // The name is free after the move, so the caller's write succeeds and must not reach the
        // copy.
        ASSERT_TRUE(Files::WriteAllText(File(), R"({"a": 2})"));
        EXPECT_TRUE(bad.IntactAt(File() + ".unreadable-2"));
    }
}

TEST_F(StoredJsonTest, AFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    // About 200 KB, well under kLimit, so the file is refused for its depth and not for its size.
    const std::string text = testsupport::NestedJson(100000);
    ASSERT_TRUE(Files::WriteAllText(File(), text));
    // Returning false stands in for a move that the system refuses.
    Files::SetKeepAsideHook([](const std::string&) { return false; });
    {
        engine::LogCapture log;
        EXPECT_EQ(engine::ReadStoredJson(File(), kLimit, "The store").status,
                  StoredJson::Status::Unusable);
        EXPECT_TRUE(
            log.Contains("could not be moved aside (Operation not permitted); the game "
                         "will not write over it"));
    }
    {
        // A second capture in its own scope, so the message about the refused write cannot be
        // mistaken for one from the read above.
        engine::LogCapture log;
        EXPECT_FALSE(Files::WriteAllText(File(), "{}"));
        // The path differs as text but names the same file, so the block on writing has to hold
        // for the file and not just for one spelling of its path.
        EXPECT_FALSE(Files::WriteAllText(dir / "./store.json", "{}")) << "the same file";
        EXPECT_EQ(Files::ReadAllText(File()), text);
        EXPECT_TRUE(log.Contains("Not writing over " + File()));
        EXPECT_TRUE(Files::WriteAllText(dir / "other.json", "{}")) << "other files are written";
    }
    // Once the move succeeds the write goes ahead, the old file kept.
    Files::SetKeepAsideHook({});
    // No new read comes between: the write itself tries the move again, and only then puts the new
    // text in place.
    EXPECT_TRUE(Files::WriteAllText(File(), "{}"));
    EXPECT_EQ(Files::ReadAllText(File()), "{}");
    EXPECT_EQ(Files::ReadAllText(File() + ".unreadable-1"), text);
}

}  // namespace
