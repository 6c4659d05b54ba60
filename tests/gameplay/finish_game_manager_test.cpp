// The finish screen: the coins the finished puzzle paid, by its grid, and the bonus bag.
#include "gameplay/finish_game_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "board/puzzle_generator.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "gameplay/runtime_generation.h"
#include "server/local_server.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_statics.h"
#include "tests/support/temp_data_dir.h"

namespace gameplay::testing {
namespace {

// Builds a finish screen by hand for each test: a generator that supplies the grid, the manager
// under test and its two labels. No coin manager is made here, so a test that needs a balance
// calls GuestMoney and the others run without one.
class FinishGameManagerTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Prefs::DeleteAll();  // a guest: no "authToken"
        engine::Log::SetEcho(false);

        generator = engine::GameObject::Create("Main Camera")
                        ->AddComponent<board::PuzzleGenerator_Runtime>();
        auto* finish = engine::GameObject::Create("Finish");
        manager = finish->AddComponent<FinishGameManager>();
        manager->generator = generator;
        coins = engine::GameObject::Create("CoinsText", finish->transform())
                    ->AddComponent<engine::Text>();
        bag = engine::GameObject::Create("BagCoinsText", finish->transform())
                  ->AddComponent<engine::Text>();
        manager->coinsText = coins;
        manager->bagCoinsText = bag;
    }
    void TearDown() override {
        // Echo stays off through the base teardown, then comes back on because the setting is
        // global and would outlast this test.
        EngineTest::TearDown();
        engine::Log::SetEcho(true);
    }

    // A guest's coin manager whose balance has been loaded from the content cache.
    content::MoneyManager* GuestMoney(int balance) {
        // The balance has to be in the cache before the frame below, since the manager reads it in
        // Start. A failed load is reported but does not stop the test.
        Server::LocalServer cache(dataDir_.path());
        cache.SetMoney(balance);
        auto* m = engine::GameObject::Create("Money")->AddComponent<content::MoneyManager>();
        engine::World::RunFrame(1.0 / 60.0);  // Start loads the balance
        EXPECT_EQ(content::MoneyManager::Money(), balance);
        return m;
    }
    // The guest's coins as a fresh start of the application would read them from the file.
    int CoinsOnDisk() {
        // Dropping the in-memory state forces the read to come from the file, so a balance that
        // was never written shows up. The tests call this last, after their checks on the live
        // balance.
        Server::LocalServer::ResetMemory();
        Server::LocalServer cache(dataDir_.path());
        cache.LoadLocalData();
        return cache.Money();
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the directory
    // outlasts everything a test does with it.
    testsupport::TempDataDir dataDir_;
    board::PuzzleGenerator_Runtime* generator = nullptr;
    FinishGameManager* manager = nullptr;
    engine::Text* coins = nullptr;
    engine::Text* bag = nullptr;
};

// Goes from piece count to grid to label. The amounts for 6 and 24 pieces, 2 and 6 coins, are also
// what the game controller's finish tests expect to be paid, so the two must change together.
TEST_F(FinishGameManagerTest, TheWonCoinsFollowTheFinishedGrid) {
    struct Case {
        int pieces;
        const char* shown;
    };
    const Case cases[] = {{6, "2"},   {24, "6"},   {35, "8"},   {54, "12"},
                          {96, "20"}, {150, "36"}, {216, "42"}, {294, "50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pieces << " pieces");
        const GridSize grid = GridForPieces(c.pieces);
        generator->rows = grid.rows;
        generator->cols = grid.cols;
        // Text and style are reset for each case, so none can pass on what the case before it left
        // behind.
        coins->text = "0";
        coins->fontStyle = engine::FontStyle::Normal;
        manager->SetCoinsText();
        EXPECT_EQ(coins->text, c.shown);
        EXPECT_EQ(coins->fontStyle, engine::FontStyle::Bold);
    }
}

// Only the rows are set, because they alone choose the amount. The values include zero and gaps
// between rows of the table.
TEST_F(FinishGameManagerTest, ARowCountOutsideTheTableLeavesTheTextButMakesItBold) {
    for (int rows : {0, 1, 3, 7, 9, 15, 20}) {
        SCOPED_TRACE(::testing::Message() << rows << " rows");
        generator->rows = rows;
        coins->text = "earlier";
        coins->fontStyle = engine::FontStyle::Normal;
        manager->SetCoinsText();
        EXPECT_EQ(coins->text, "earlier");
        EXPECT_EQ(coins->fontStyle, engine::FontStyle::Bold);
    }
}

TEST_F(FinishGameManagerTest, TheBagHoldsAMultipleOfFiveFrom5To25) {
    engine::Random::InitState(3);
    std::set<int> seen;
    // With five equally likely values, 400 draws practically cannot miss one, and the fixed seed
    // makes the run repeatable. Comparing whole sets also rejects any value outside the five.
    for (int i = 0; i < 400; ++i) seen.insert(manager->GenerateInt());
    EXPECT_EQ(seen, (std::set<int>{5, 10, 15, 20, 25}));
}

TEST_F(FinishGameManagerTest, TheBagPaysWhatItShowsOnceToTheGuestsCoins) {
    manager->money = GuestMoney(40);
    engine::Random::InitState(11);
    manager->AddMoneyFromGift();
    engine::World::RunFrame(1.0 / 60.0);

    // The amount is read back from the label rather than fixed in the test: if the bag shows 15,
    // the balance must be 55. A label without a number makes stoi throw, which fails the test.
    const int shown = std::stoi(bag->text);
    EXPECT_EQ(shown % 5, 0);
    EXPECT_GE(shown, 5);
    EXPECT_LE(shown, 25);
    EXPECT_EQ(bag->fontStyle, engine::FontStyle::Bold);
    EXPECT_EQ(content::MoneyManager::Money(), 40 + shown);
    for (int i = 0; i < 5; ++i) engine::World::RunFrame(1.0 / 60.0);
    EXPECT_EQ(content::MoneyManager::Money(), 40 + shown) << "paid again on later frames";
    EXPECT_EQ(CoinsOnDisk(), 40 + shown);
}

TEST_F(FinishGameManagerTest, WithoutAManagerSetTheBagPaysThroughTheScenesOne) {
    // The returned manager is deliberately not assigned, so the payment has to find it in the
    // scene.
    GuestMoney(70);
    manager->AddMoneyFromGift();
    engine::World::RunFrame(1.0 / 60.0);
    const int shown = std::stoi(bag->text);
    EXPECT_EQ(content::MoneyManager::Money(), 70 + shown);
    EXPECT_EQ(CoinsOnDisk(), 70 + shown);
}

TEST_F(FinishGameManagerTest, ASecondBagForTheSamePuzzlePaysNothingUntilTheNextFinish) {
    manager->money = GuestMoney(40);
    generator->rows = 4;
    manager->SetCoinsText();  // the finish screen is filled
    manager->AddMoneyFromGift();
    engine::World::RunFrame(1.0 / 60.0);
    // Copied because the label is compared with it after the further calls.
    const std::string first = bag->text;
    const int paid = std::stoi(first);
    EXPECT_TRUE(manager->bagPaid());

    // The button again (a second tap) and its rewarded video: the same bag.
    manager->AddMoneyFromGift();
    // Three calls have now been made for one finish, and only the first may pay.
    manager->AddMoneyFromGift();
    engine::World::RunFrame(1.0 / 60.0);
    EXPECT_EQ(bag->text, first);
    EXPECT_EQ(content::MoneyManager::Money(), 40 + paid);

    // The next finished puzzle offers its own bag.
    manager->SetCoinsText();
    // Filling the finish screen again is what puts a new bag on offer; the label then holds the
    // second amount, so bags of 10 and 25 would bring 40 to 75.
    EXPECT_FALSE(manager->bagPaid());
    manager->AddMoneyFromGift();
    engine::World::RunFrame(1.0 / 60.0);
    EXPECT_EQ(content::MoneyManager::Money(), 40 + paid + std::stoi(bag->text));
    EXPECT_EQ(CoinsOnDisk(), 40 + paid + std::stoi(bag->text));
}

TEST_F(FinishGameManagerTest, WithNoCoinManagerTheBagShowsNothingAndStaysOnOffer) {
    engine::LogCapture log;
    bag->text = "";
    manager->AddMoneyFromGift();
    EXPECT_EQ(bag->text, "") << "coins shown that no balance received";
    EXPECT_FALSE(manager->bagPaid());
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);

    // The refused attempt did not use up the bag: it pays once a manager exists, with no new
    // SetCoinsText in between.
    manager->money = GuestMoney(10);
    manager->AddMoneyFromGift();
    engine::World::RunFrame(1.0 / 60.0);
    EXPECT_EQ(content::MoneyManager::Money(), 10 + std::stoi(bag->text));
}

}  // namespace
}  // namespace gameplay::testing
