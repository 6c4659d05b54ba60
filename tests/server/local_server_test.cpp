/*
 * Checks a store of bought categories, bought pictures and a coin balance that lives in memory
 * shared by its instances and in one JSON file. A test typically puts a file in place, builds an
 * instance so that the file is merged into the shared state, makes a change and reads the file
 * back. Changes are written at once, so no flush or close step comes between. Because the state
 * outlives an instance, the tests depend on the base fixture to start from the defaults.
 */
#include "server/local_server.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "tests/server/test_support.h"
#include "tests/support/unreadable_files.h"

namespace {

using engine::Json;
using Server::LocalServer;

class LocalServerTest : public testing_support::DataDirTest {
  protected:
    std::string file() const { return dataDir + "/velmor.css"; }
    Json onDisk() const { return Json::parse(engine::Files::ReadAllText(file()).value()); }
    // ASSERT_TRUE in a helper leaves just the helper; the calling test goes on after a failed
    // write.
    void write(const std::string& text) const {
        ASSERT_TRUE(engine::Files::WriteAllText(file(), text));
    }
};

TEST_F(LocalServerTest, FirstStartHasHundredCoinsAndNoFileUntilTheFirstChange) {
    LocalServer cache(dataDir);
    EXPECT_EQ(cache.path(), file());
    EXPECT_EQ(cache.Money(), 100);
    EXPECT_FALSE(cache.IsBoughtCategory("1"));
    EXPECT_FALSE(cache.IsBoughtPicture(1));
    EXPECT_FALSE(engine::Files::Exists(file()));

    cache.BuyCategory({"12"});
    const std::string text = engine::Files::ReadAllText(file()).value();
    EXPECT_NE(text.find('\n'), std::string::npos);  // indented
    const Json data = Json::parse(text);
    ASSERT_EQ(data.size(), 3u);
    auto it = data.begin();
    EXPECT_EQ(it.key(), "categories");
    EXPECT_EQ((++it).key(), "pictures");
    EXPECT_EQ((++it).key(), "money");
    EXPECT_EQ(data, Json::parse(R"({"categories":["12"],"pictures":[],"money":100})"));
}

TEST_F(LocalServerTest, ChangesAreSharedByInstancesAndWrittenAtOnce) {
    LocalServer a(dataDir);
    LocalServer b(dataDir);
    a.BuyPictures({7, 3});
    EXPECT_TRUE(b.IsBoughtPicture(3));
    b.SetMoney(95 - 90);
    EXPECT_EQ(a.Money(), 5);
    EXPECT_EQ(onDisk(), Json::parse(R"({"categories":[],"pictures":[7,3],"money":5})"));

    // Writing the same balance still rewrites the file.
    ASSERT_TRUE(engine::Files::WriteAllText(file(), "{}"));
    a.SetMoney(5);
    EXPECT_EQ(onDisk()["money"], 5);
}

TEST_F(LocalServerTest, LoadingCollapsesDuplicatesAndAcceptsIdsOfEitherType) {
    // Loaded in file order: 9 becomes "9" and the second "4" is dropped. Of the pictures, the
    // second 2 is dropped, "5" and 3.0 become 5 and 3, while "q" and null give no number and are
    // passed over. The money string "40" counts as 40.
    write(R"({"categories":["4","4",9,"x"],"pictures":[2,2,"5",3.0,"q",null],"money":"40"})");
    LocalServer cache(dataDir);
    EXPECT_EQ(LocalServer::Categories(), (std::vector<std::string>{"4", "9", "x"}));
    EXPECT_EQ(LocalServer::Pictures(), (std::vector<int>{2, 5, 3}));
    EXPECT_EQ(cache.Money(), 40);
    cache.BuyCategory({"4", "10", "10"});
    EXPECT_EQ(onDisk(),
              Json::parse(R"({"categories":["4","9","x","10"],"pictures":[2,5,3],"money":40})"));
}

TEST_F(LocalServerTest, LoadingAddsAndNeverRemoves) {
    LocalServer first(dataDir);
    first.BuyCategory({"1"});
    first.BuyPictures({11});
    // Another writer leaves a file without those ids and without "categories".
    write(R"({"pictures":[12],"money":70})");
    // Building a second instance merges the file into the shared state: 11 stays and 12 is added.
    // The balance is replaced and not merged, so it goes from 100 to 70.
    LocalServer second(dataDir);
    EXPECT_TRUE(second.IsBoughtCategory("1"));
    EXPECT_TRUE(second.IsBoughtPicture(11));
    EXPECT_TRUE(second.IsBoughtPicture(12));
    EXPECT_EQ(second.Money(), 70);

    // A file without "money" leaves the balance as it is.
    write(R"({"categories":["2"]})");
    LocalServer third(dataDir);
    EXPECT_EQ(third.Money(), 70);
    EXPECT_TRUE(third.IsBoughtCategory("2"));
}

TEST_F(LocalServerTest, ClearingOneSetKeepsTheRest) {
    LocalServer cache(dataDir);
    cache.BuyCategory({"1", "2"});
    cache.BuyPictures({5});
    cache.SetMoney(42);
    cache.ClearCategory();
    EXPECT_EQ(onDisk(), Json::parse(R"({"categories":[],"pictures":[5],"money":42})"));
    cache.BuyCategory({"3"});
    cache.ClearPictures();
    EXPECT_EQ(onDisk(), Json::parse(R"({"categories":["3"],"pictures":[],"money":42})"));
}

// A guest's coins and purchases in a file the game cannot use are kept aside when it is read,
// before the next coin change writes a file of its own.
TEST_F(LocalServerTest, AFileItCannotUseIsKeptAsideBeforeTheNextChange) {
    // The content holds 5000 coins and category 7, so a balance of 100 and an empty list show that
    // nothing of it was taken over.
    std::vector<testsupport::UnreadableFile> cases = testsupport::UnreadableFiles(
        R"({"categories":["7"],"pictures":[],"money":5000})", LocalServer::kMaxFileBytes);
    for (const char* junk : {"{\"money\": 5", "not json", "[1,2,3]", "42", ""})
        cases.push_back({junk, junk});
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Each case needs its own start: picture 1 bought in the last round would otherwise still
        // be in the shared state, and the name ending in .unreadable-1 would already be in use.
        testing_support::DataDirTest::TearDown();
        testing_support::DataDirTest::SetUp();
        bad.Put(file());
        engine::LogCapture log;
        LocalServer cache(dataDir);
        EXPECT_EQ(cache.Money(), 100);
        EXPECT_TRUE(LocalServer::Categories().empty());
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains("The content cache file " + file() + " is unreadable"));
        cache.BuyPictures({1});
        EXPECT_EQ(onDisk(), Json::parse(R"({"categories":[],"pictures":[1],"money":100})"));
        EXPECT_TRUE(bad.IntactAt(file() + ".unreadable-1"));
    }
}

TEST_F(LocalServerTest, AFileThatCannotBeMovedAsideIsNotReplacedByACoinChange) {
    write("{\"money\": 5");
    // The hook makes moving the file aside fail. It stays set through both loads and the change,
    // and is cleared before the checks so that later tests do not inherit it.
    engine::Files::SetKeepAsideHook([](const std::string&) { return false; });
    engine::LogCapture log;
    LocalServer cache(dataDir);
    cache.SetMoney(120);
    LocalServer nextScreen(dataDir);
    engine::Files::SetKeepAsideHook({});
    EXPECT_EQ(engine::Files::ReadAllText(file()), "{\"money\": 5");
    EXPECT_TRUE(log.Contains("Could not write the content cache file"));
    EXPECT_EQ(nextScreen.Money(), 120) << "the balance holds for this run";
}

TEST_F(LocalServerTest, AHundredThousandCategoriesLoadInOrderAndAreFound) {
    constexpr int kCount = 100000;
    Json data{{"categories", Json::array()}, {"pictures", Json::array()}, {"money", 7}};
    // Counting down stores 99999 first and 0 last, so a result sorted by value would fail the
    // order checks.
    for (int i = kCount; i-- > 0;) {
        data["categories"].push_back(std::to_string(i));
        data["pictures"].push_back(i);
    }
    write(data.dump(2));
    LocalServer cache(dataDir);
    ASSERT_EQ(LocalServer::Categories().size(), size_t{kCount});
    EXPECT_EQ(LocalServer::Categories().front(), std::to_string(kCount - 1));
    EXPECT_EQ(LocalServer::Pictures().back(), 0);
    // Steps of 997 sample 101 ids, from 0 to 99700, spread over the whole list.
    for (int i = 0; i < kCount; i += 997) {
        EXPECT_TRUE(cache.IsBoughtCategory(std::to_string(i)));
        EXPECT_TRUE(cache.IsBoughtPicture(i));
    }
    EXPECT_FALSE(cache.IsBoughtCategory(std::to_string(kCount)));
    cache.SetMoney(8);
    EXPECT_EQ(onDisk()["categories"], data["categories"]);
}

}  // namespace
