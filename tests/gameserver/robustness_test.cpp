// Whatever a client sends, every action answers a JSON object with "result" and never fails
// on the server's side.
#include <random>

#include "server_fixture.h"

namespace gstest {
namespace {

// Nothing is overridden, so the requests meet a server with the fixture's own settings and no
// social sign-in set up by the test.
class Robustness : public ServerFixture {};

TEST_F(Robustness, HostileMemberValuesForEveryAction) {
    // The only category made here; the count of 1 at the end shows that no request added or
    // removed one.
    category("Cat", 10);
    std::string token = settledPlayer("robust@example.com");
    const std::vector<std::string> actions = {"getListCatalog",
                                              "getImagesOneCatalog",
                                              "buyCatalog",
                                              "unlockPicture",
                                              "getInfoTokenGlobal",
                                              "addMoney",
                                              "getOfferDay",
                                              "getSaleAvailability",
                                              "getMusic",
                                              "getOneMusic",
                                              "setTokenGlobal",
                                              "getAd",
                                              "login",
                                              "reg",
                                              "recovery",
                                              "changepassword",
                                              "authorizationGoogle",
                                              "authorizationApple",
                                              "authorizationFacebook"};
    // Names are shared by all actions, so an action also gets members that belong to others.
    const std::vector<std::string> members = {
        "language",      "languages",        "token",  "catalogs_id", "catalog_id_array",
        "catalog_price", "picture_id_array", "action", "count",       "name",
        "email",         "password",         "code",   "id_token",    "client_id"};
    // Each string is valid UTF-8, since dump() throws on anything else. The smallest 64-bit
    // integer is written as a subtraction because its digits alone do not fit a signed literal.
    // The real token is among the values so that some requests get past the token check: 1 in 3
    // times 1 in 19, about 13 of the 760 sent.
    const std::vector<Json> values = {nullptr,
                                      true,
                                      -1,
                                      0,
                                      9223372036854775807LL,
                                      -9223372036854775807LL - 1,
                                      1e308,
                                      -0.5,
                                      "",
                                      std::string(4000, 'x'),
                                      "../../etc/passwd",
                                      "'; DROP TABLE users; --",
                                      "\xF0\x9F\xA7\xA9",
                                      Json::array(),
                                      Json::array({"1", 2, nullptr, Json::object()}),
                                      Json::object({{"a", 1}}),
                                      Json::array({9223372036854775807LL}),
                                      token,
                                      "token"};
    // A fixed seed and plain % give the same choices on each run and with each standard library,
    // so a failure can be repeated.
    std::mt19937 rng(7);
    for (const auto& action : actions) {
        for (int round = 0; round < 40; ++round) {
            Json body = Json::object();
            // Each member is sent with a chance of one in three, about 5 of the 15 per request, so
            // absent members are tried as well as odd ones.
            for (const auto& m : members)
                if (rng() % 3 == 0) body[m] = values[rng() % values.size()];
            Reply r = post(action, body);
            // A request that gets no HTTP answer leaves status 0, so a server that crashed or hung
            // fails here too. The body is cut to 300 characters because one value alone is 4000
            // long.
            ASSERT_EQ(r.status, 200)
                << action << " " << body.dump().substr(0, 300) << " -> " << r.body;
            ASSERT_TRUE(r.json.is_object() && r.json.contains("result")) << action;
        }
    }
    // The player's balance is never negative and the catalogue is intact.
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        // COUNT(*) gives a row even for an empty table, so the result can be dereferenced.
        EXPECT_EQ(tx.one("SELECT COUNT(*) FROM users WHERE money < 0")->integer(0), 0);
        EXPECT_EQ(tx.one("SELECT COUNT(*) FROM categories")->integer(0), 1);
    });
}

}  // namespace
}  // namespace gstest
