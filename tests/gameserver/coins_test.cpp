// Coins belong to the server: purchases are priced and debited here, changes are bounded.
#include <thread>

#include "server_fixture.h"

namespace gstest {
namespace {

// Checks the server's coin rules by posting the game's requests, then reading the outcome back
// from the balance, the category listing and the ledger table. Setup provides a category priced
// 30, one priced 50 and a signed-in player whose token is the default for purchases. Most tests
// set the balance, act, then compare. Time and limits come from the shared clock and config, which
// tests change to step past a window or a day without waiting.
class Coins : public ServerFixture {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        paid_ = category("Paid", 30);
        other_ = category("Other", 50);
        // This player must be outside the sign-in window, or the price 0 case in BuyingACategory
        // would be taken as a replay.
        token_ = settledPlayer("buyer@example.com");
    }
    Reply buy(const std::vector<std::int64_t>& ids, std::int64_t price,
              const std::string& token = "") {
        Json arr = Json::array();
        for (auto id : ids) arr.push_back(std::to_string(id));
        return post("buyCatalog", {{"token", token.empty() ? token_ : token},
                                   {"catalog_id_array", arr},
                                   {"catalog_price", price}});
    }
    // Answers the balance after the request. A refused change answers the unchanged balance, so
    // one comparison covers both outcomes.
    Json money(const char* action, std::int64_t count) {
        return post("addMoney", {{"token", token_}, {"action", action}, {"count", count}}).result();
    }
    // Reads ownership from the player's own listing; a category missing from it counts as not
    // owned.
    bool owns(std::int64_t category) {
        Reply list = post("getListCatalog", {{"language", "en"}, {"token", token_}});
        for (const auto& c : list.result())
            if (c["id"] == std::to_string(category)) return c["isBuy"];
        return false;
    }
    std::int64_t ledgerSum() {
        std::int64_t sum = 0;
        db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
            sum = tx.one("SELECT COALESCE(SUM(delta), 0) FROM ledger")->integer(0);
        });
        return sum;
    }
    std::int64_t paid_ = 0, other_ = 0;
    std::string token_;
};

TEST_F(Coins, BuyingACategory) {
    struct Case {
        const char* what;
        std::int64_t balance, clientPrice;
        bool bought;
        std::int64_t balanceAfter;
    };
    const Case cases[] = {
        {"exactly the price", 30, 30, true, 0},
        {"one coin short", 29, 30, false, 29},
        {"a lower price than the server's", 100, 1, false, 100},
        {"a higher price than the server's", 100, 31, false, 100},
        {"price 0 outside the sign-in window", 100, 0, false, 100},
    };
    for (const auto& c : cases) {
        // The cases share one player, and buying an owned category succeeds without a charge.
        // Without this reset the first case's purchase would make the next one, a coin short, come
        // back true.
        db->transaction(gs::TxKind::Write,
                        [&](gs::Tx& tx) { tx.exec("DELETE FROM owned_categories"); });
        setBalance("buyer@example.com", c.balance);
        EXPECT_EQ(buy({paid_}, c.clientPrice).result(), c.bought) << c.what;
        EXPECT_EQ(balanceOf(token_), c.balanceAfter) << c.what;
        EXPECT_EQ(owns(paid_), c.bought) << c.what;
    }
}

TEST_F(Coins, TheClientsFollowingRemoveAcknowledgesTheDebit) {
    setBalance("buyer@example.com", 100);
    // The debit of 30 leaves one acknowledgement waiting. The first matching remove uses it up and
    // the second finds none, so the balance goes 100, 70, 70, 40.
    ASSERT_EQ(buy({paid_}, 30).result(), true);
    EXPECT_EQ(balanceOf(token_), 70);
    // The game then sets its balance to balance - price, which sends "remove" of the price.
    EXPECT_EQ(money("remove", 30), 70) << "charged once, not twice";
    // A later remove of the same count is a real spend again.
    EXPECT_EQ(money("remove", 30), 40);
}

TEST_F(Coins, AnUnacknowledgedDebitExpires) {
    setBalance("buyer@example.com", 100);
    ASSERT_EQ(buy({paid_}, 30).result(), true);
    // One second past the limit the waiting acknowledgement no longer counts, so the remove is
    // charged as a spend: 100 - 30 - 30 = 40.
    clock += config.debitAckSeconds + 1;
    EXPECT_EQ(money("remove", 30), 40);
}

TEST_F(Coins, BuyingTwiceChargesOnceAndAbsorbsOneRemove) {
    setBalance("buyer@example.com", 100);
    ASSERT_EQ(buy({paid_}, 30).result(), true);
    // The first answer was lost: the client buys again, then reports its spend once.
    ASSERT_EQ(buy({paid_}, 30).result(), true) << "owned already: the purchase stands";
    EXPECT_EQ(balanceOf(token_), 70) << "nothing charged again";
    EXPECT_EQ(money("remove", 30), 70) << "the purchase's remove is absorbed";
    // Repeats of an owned purchase must not make later spends of the same amount free.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(buy({paid_}, 30).result(), true);
    EXPECT_EQ(money("remove", 30), 40);
    EXPECT_EQ(money("remove", 30), 10);
    // Three charges of 30 were real: the purchase and the last two removes. setBalance leaves no
    // ledger row, so the sum is -90 and not the balance of 10.
    EXPECT_EQ(ledgerSum(), -90);
}

TEST_F(Coins, OfferBundleAtTheOfferPrice) {
    // The bundle costs 60 against 30 + 50 = 80 separately. Even with 60 in hand a price of 59 is
    // refused, and the ids are accepted in the other order.
    admin->setOffer({paid_, other_}, 60, clock + 3600, 0);
    setBalance("buyer@example.com", 60);
    EXPECT_EQ(buy({paid_, other_}, 59).result(), false);
    EXPECT_EQ(buy({other_, paid_}, 60).result(), true);
    EXPECT_EQ(balanceOf(token_), 0);
    EXPECT_TRUE(owns(paid_));
    EXPECT_TRUE(owns(other_));
    EXPECT_EQ(post("getSaleAvailability", {{"token", token_}}).result(), false);
}

TEST_F(Coins, ExpiredOfferChargesTheFullPrice) {
    // The end is a second in the past and the period is 0, so the offer does not roll on. The
    // server then wants 30 + 50 = 80, and 100 - 80 leaves 20.
    admin->setOffer({paid_, other_}, 60, clock - 1, 0);
    setBalance("buyer@example.com", 100);
    EXPECT_EQ(buy({paid_, other_}, 60).result(), false);
    EXPECT_EQ(buy({paid_, other_}, 80).result(), true);
    EXPECT_EQ(balanceOf(token_), 20);
}

TEST_F(Coins, RemoveNeverTakesTheBalanceBelowZero) {
    setBalance("buyer@example.com", 10);
    // Too large a remove is refused whole, not cut down to what is there: 11 from 10 leaves 10. A
    // negative count must not turn into an add.
    EXPECT_EQ(money("remove", 11), 10);
    EXPECT_EQ(money("remove", 10), 0);
    EXPECT_EQ(money("remove", 1), 0);
    EXPECT_EQ(money("remove", -5), 0);
}

TEST_F(Coins, AddIsCappedPerRequestAndPerDay) {
    EXPECT_EQ(money("add", 50), 50);
    EXPECT_EQ(money("add", 51), 50) << "more than the largest reward";
    setBalance("buyer@example.com", 0);
    // The first 50 still counts towards the day although the balance was reset, so total runs 50
    // ahead of the balance. With a cap of 200, for example, the loop adds three times and ends
    // with total 200 and balance 150.
    std::int64_t total = 50;
    while (total + 50 <= config.maxAddPerDay) {
        money("add", 50);
        total += 50;
    }
    EXPECT_EQ(money("add", 50), 0 + total - 50) << "the day's allowance is used up";
    clock += 86400;
    EXPECT_EQ(money("add", 6), total - 50 + 6);
}

TEST_F(Coins, EveryChangeHasALedgerRow) {
    setBalance("buyer@example.com", 0);
    money("add", 40);
    money("add", 20);
    buy({paid_}, 30);
    money("remove", 30);  // acknowledgement, no change
    money("remove", 5);
    EXPECT_EQ(balanceOf(token_), 25);
    EXPECT_EQ(ledgerSum(), 25);
}

TEST_F(Coins, SignInSynchronisationWindow) {
    // A guest with 120 coins and a category bought on the device signs in.
    std::string fresh = registerPlayer("guest@example.com");
    EXPECT_EQ(post("addMoney", {{"token", fresh}, {"action", "add"}, {"count", 120}}).result(), 120)
        << "the guest's coins move in, above the per-request cap";
    EXPECT_EQ(post("addMoney", {{"token", fresh}, {"action", "add"}, {"count", 120}}).result(), 120)
        << "only once";
    Reply replay = post(
        "buyCatalog",
        {{"token", fresh}, {"catalog_id_array", {std::to_string(other_)}}, {"catalog_price", 0}});
    EXPECT_EQ(replay.result(), true);
    EXPECT_EQ(balanceOf(fresh), 120);
    // After the window, price 0 is just a wrong price.
    clock += config.syncWindowSeconds + 1;
    // Asks for paid_ because other_ is owned by now, and an owned category can answer true without
    // a charge.
    Reply late = post(
        "buyCatalog",
        {{"token", fresh}, {"catalog_id_array", {std::to_string(paid_)}}, {"catalog_price", 0}});
    EXPECT_EQ(late.result(), false);
}

// The price-0 replay of a guest's purchases cannot be checked: it is taken once per sign-in,
// and the replayed categories' prices add up to at most a day's cap.
TEST_F(Coins, GuestPurchasesReplayOncePerSignInWithinADailyValue) {
    config.maxReplayValuePerDay = 60;
    auto replay = [&](const std::string& token, std::int64_t id) {
        return post("buyCatalog", {{"token", token},
                                   {"catalog_id_array", {std::to_string(id)}},
                                   {"catalog_price", 0}})
            .result();
    };
    // Each login gives a new token for the same account. The right to one replay belongs to the
    // sign-in, the daily value to the account.
    auto signIn = [&] {
        return post("login",
                    {{"email", "buyer@example.com"}, {"password", "secret-1"}, {"languages", "en"}})
            .result()["value"]
            .get<std::string>();
    };
    const std::int64_t cheap = category("Cheap", 10);
    std::string first = signIn();
    EXPECT_EQ(replay(first, paid_), true);
    EXPECT_EQ(replay(first, cheap), false) << "a second replay in the same sign-in";
    EXPECT_TRUE(owns(paid_));
    EXPECT_FALSE(owns(cheap));
    EXPECT_EQ(replay(signIn(), other_), false) << "30 + 50 is past the day's 60";
    EXPECT_FALSE(owns(other_));
    EXPECT_EQ(replay(signIn(), cheap), true) << "30 + 10 is within it";
    EXPECT_EQ(replay(signIn(), paid_), true) << "owned already: nothing counts";
    clock += 86400;
    EXPECT_EQ(replay(signIn(), other_), true) << "a new day";
    EXPECT_TRUE(owns(other_));
    // Replays hand over categories without moving coins, so the ledger still sums to 0.
    EXPECT_EQ(ledgerSum(), 0);
}

TEST_F(Coins, OnlyARunningOfferIsServed) {
    const struct {
        const char* what;
        std::int64_t endsIn, period;
        bool served;
    } cases[] = {
        {"running", 3600, 0, true},
        {"ended", -1, 0, false},
        {"ended but rolling on daily", -10, 86400, true},
    };
    for (const auto& c : cases) {
        // For the rolling case, one period after clock - 10 is clock + 86390, which is still
        // ahead, so the offer counts as running.
        admin->setOffer({paid_, other_}, 60, clock + c.endsIn, c.period);
        Json offer = post("getOfferDay", {{"language", "en"}}).result();
        EXPECT_EQ(offer["catalogs"].size(), c.served ? 2u : 0u) << c.what;
        EXPECT_EQ(offer["pricenew"], c.served ? 60 : 0) << c.what;
        if (c.served) {
            EXPECT_GT(offer["final"].get<double>(), static_cast<double>(clock)) << c.what;
        }
    }
}

TEST_F(Coins, ParallelBuysWithBalanceForOne) {
    const int n = 12;
    std::vector<std::int64_t> cats;
    // Each thread buys a different category. With a shared one, later buyers would succeed as
    // owners and the count could not show a double spend.
    for (int i = 0; i < n; ++i) cats.push_back(category(numbered("Race ", i), 40, 0));
    setBalance("buyer@example.com", 40);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        // i is copied because the loop goes on changing it; the rest is captured by reference and
        // lives until the joins.
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server->port());
            Json body = {{"token", token_},
                         {"catalog_id_array", {std::to_string(cats[i])}},
                         {"catalog_price", 40}};
            auto r = c.Post(path("buyCatalog").c_str(), body.dump(), "application/json");
            if (r && Json::parse(r->body)["result"] == true) ++succeeded;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(succeeded.load(), 1);
    EXPECT_EQ(balanceOf(token_), 0);
    EXPECT_EQ(ledgerSum(), -40 + 0);
}

}  // namespace
}  // namespace gstest
