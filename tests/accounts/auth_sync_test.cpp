// The move of a guest's progress into the account after a sign-in, against the real server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/money_manager.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "tests/accounts/auth_server_fixture.h"

namespace {

using namespace accounts_test;
using engine::Json;
using Server::LocalServer;
using Server::ServerProperties;
using testing_support::RunFrames;

// Adds to the server fixture what a guest's move needs: ids of categories that cost money, a way
// to fill the local cache before the sign-in, and a look at ownership on the server.
class AuthSyncTest : public AuthServerTest {
  protected:
    void SetUp() override {
        AuthServerTest::SetUp();
        // The base SetUp must come first, since Ask can only reach the server once its address is
        // set.
        const Json list = Ask(ServerProperties::GetCategoriesAction,
                              Json{{"language", "en"}, {"token", "token"}});
        for (const Json& c : list.value("result", Json::array()))
            if (c.value("price", 0) > 0) priced.push_back(c.value("id", ""));
        // The tests index priced[0] and priced[1]; a fatal failure here keeps gtest from running
        // the test body with too short a list.
        ASSERT_GE(priced.size(), 2u) << list.dump();
    }

    // The guest as the content cache holds it.
    void Guest(int coins, const std::vector<std::string>& categories) {
        // Works through a short-lived LocalServer. The purchases outlive it, because Categories()
        // is static and shared by all instances, while the coins are read back later through a new
        // instance that loads the file.
        LocalServer cache(engine::Files::persistentDataPath());
        cache.LoadLocalData();
        cache.SetMoney(coins);
        if (!categories.empty()) cache.BuyCategory(categories);
    }

    // Asks for the catalogue under the given token, so isBuy speaks for that account. A category
    // missing from the answer also gives false, the same as one not bought.
    bool OwnedOnServer(const std::string& token, const std::string& id) {
        const Json list =
            Ask(ServerProperties::GetCategoriesAction, Json{{"language", "en"}, {"token", token}});
        for (const Json& c : list.value("result", Json::array()))
            if (c.value("id", "") == id) return c.value("isBuy", false);
        return false;
    }

    std::vector<std::string> priced;
};

TEST_F(AuthSyncTest, GuestWithCoinsAndTwoCategoriesMovesEverythingIntoTheAccount) {
    Guest(100, {priced[0], priced[1]});
    AuthManager* a = MakePanel();
    // Counters rather than flags, so that an event raised twice fails the test as well.
    int authed = 0, stored = 0;
    a->OnSuccessfulAuth.AddListener([&] { ++authed; });
    a->OnTokenStored.AddListener([&] { ++stored; });
    RunFrames(1);
    RegisterThrough(a, NewEmail("sync"), "secret-12");

    EXPECT_EQ(authed, 1) << Shown(a->regErrorBox);
    EXPECT_EQ(stored, 1);
    ASSERT_FALSE(ServerProperties::isGuest());
    const std::string token = ServerProperties::authToken();
    // Exactly 100 also shows that the replayed purchases were not charged again: both categories
    // have a price above 0, so paying for either would leave less.
    EXPECT_EQ(ServerBalance(token), 100);
    EXPECT_EQ(content::MoneyManager::Money(), 100);
    EXPECT_TRUE(OwnedOnServer(token, priced[0]));
    EXPECT_TRUE(OwnedOnServer(token, priced[1]));
    // The local cache is empty, in memory and in its file.
    EXPECT_TRUE(LocalServer::Categories().empty());
    EXPECT_TRUE(LocalServer::Pictures().empty());
    // Drops the static lists, so that what follows can only come from the file.
    LocalServer::ResetMemory();
    LocalServer reread(engine::Files::persistentDataPath());
    reread.LoadLocalData();
    EXPECT_EQ(reread.Money(), 0);
    EXPECT_TRUE(LocalServer::Categories().empty());
}

// One category the server knows and one it doesn't: the token is stored and the guest becomes an
// account, but OnSuccessfulAuth stays silent and the panel shows the error.
TEST_F(AuthSyncTest, RefusedReplayKeepsTheLocalPurchasesAndTheSignIn) {
    // A category the server does not have: "buyCatalog" answers false.
    Guest(100, {priced[0], "987654"});
    AuthManager* a = MakePanel();
    int authed = 0, stored = 0;
    a->OnSuccessfulAuth.AddListener([&] { ++authed; });
    a->OnTokenStored.AddListener([&] { ++stored; });
    RunFrames(1);
    RegisterThrough(a, NewEmail("refused"), "secret-12");

    EXPECT_EQ(authed, 0);
    EXPECT_EQ(stored, 1) << "the account buttons must switch even so";
    EXPECT_EQ(Shown(a->regErrorBox), "Progress synchronization failed!");
    EXPECT_FALSE(ServerProperties::isGuest());
    // Both ids stay, in their order, the valid one included.
    EXPECT_EQ(LocalServer::Categories(), (std::vector<std::string>{priced[0], "987654"}));
    // The coins moved before the replay and stay moved: on the server, not on the device.
    EXPECT_EQ(ServerBalance(ServerProperties::authToken()), 100);
    LocalServer cache(engine::Files::persistentDataPath());
    cache.LoadLocalData();
    EXPECT_EQ(cache.Money(), 0);
}

// The baseline for the other balances: a new account starts at 0, and success is still reported
// when there is nothing to replay.
TEST_F(AuthSyncTest, NothingBoughtOnlyMovesTheBalance) {
    Guest(0, {});
    AuthManager* a = MakePanel();
    int authed = 0;
    a->OnSuccessfulAuth.AddListener([&] { ++authed; });
    RunFrames(1);
    RegisterThrough(a, NewEmail("empty"), "secret-12");
    EXPECT_EQ(authed, 1) << Shown(a->regErrorBox);
    EXPECT_EQ(ServerBalance(ServerProperties::authToken()), 0);
    EXPECT_EQ(content::MoneyManager::Money(), 0);
}

TEST_F(AuthSyncTest, OfflineAfterTheSignInKeepsTheGuestsCoins) {
    // The server answers the sign-in, then is gone before the coins can move.
    Guest(100, {priced[0]});
    const std::string email = NewEmail("unconfirmed");
    // The account is made directly, not through the panel, so that the panel's only flow is the
    // login and the connection can be cut in the middle of it.
    Ask("reg", Json{{"email", email}, {"password", "secret-12"}, {"languages", "en"}});
    AuthManager* a = MakePanel();
    RunFrames(1);
    // Signed in with the answer to "login", then offline for the synchronisation.
    a->OnTokenStored.AddListener(
        [] { engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable); });
    LoginThrough(a, email, "secret-12");
    EXPECT_EQ(Shown(a->loginErrorBox), "Progress synchronization failed!");
    EXPECT_FALSE(ServerProperties::isGuest());
    LocalServer cache(engine::Files::persistentDataPath());
    cache.LoadLocalData();
    // Unlike the refused replay, where the coins had already reached the server and the cache held
    // 0, here the move itself fails, so all 100 must still be in the file.
    EXPECT_EQ(cache.Money(), 100) << "coins the server never counted were dropped";
    EXPECT_EQ(LocalServer::Categories(), (std::vector<std::string>{priced[0]}));
}

}  // namespace
