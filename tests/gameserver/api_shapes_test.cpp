// Every action answers the members the game reads, with the JSON types it reads them as.
#include "server_fixture.h"

namespace gstest {
namespace {

// Posts API actions to a running server and checks the JSON type of the members as well as their
// values. SetUp seeds one small shop for each test: a free and two paid categories, an offer on
// the paid pair, one track and one player. The tests then ask as that player or as a guest, whose
// token is the word "token". Offers are set relative to the fixture's clock, so their ends can be
// placed a second before or after the present.
class ApiShapes : public ServerFixture {
  protected:
    // The base class goes first, because the calls below already use what it provides, such as
    // admin and the clock.
    void SetUp() override {
        ServerFixture::SetUp();
        free_ = category("Free", 0);
        paid_ = category("Paid", 30);
        other_ = category("Other", 50);
        // Only this category gets a Russian name, so one Russian list shows both a translation and
        // the fallback to a category's own name.
        admin->setCategoryName(paid_, "ru", "Платная");
        offerEnd_ = clock + 3600;
        // The offer covers 30 + 50 = 80 worth of categories for 60. The last argument is the
        // period after which it repeats; 0 makes it end for good.
        admin->setOffer({paid_, other_}, 60, offerEnd_, 0);
        admin->addTrack("song.wav", "RIFF....WAVE");
        token_ = settledPlayer("shape@example.com");
    }
    std::int64_t free_ = 0, paid_ = 0, other_ = 0, offerEnd_ = 0;
    std::string token_;
};

TEST_F(ApiShapes, CatalogueListsCategoriesWithTextIdsAndOwnership) {
    // The player has bought nothing yet, so a guest and the player must see the same ownership
    // flags.
    for (const std::string& token : {std::string("token"), token_}) {
        Reply r = post("getListCatalog", {{"language", "ru"}, {"token", token}});
        ASSERT_EQ(r.status, 200) << r.body;
        ASSERT_TRUE(r.result().is_array());
        ASSERT_EQ(r.result().size(), 3u);
        for (const auto& c : r.result()) {
            // Category ids are text, while the ids of pictures are numbers; the game reads them as
            // such.
            EXPECT_TRUE(c.at("id").is_string());
            EXPECT_TRUE(c.at("name").is_string());
            EXPECT_TRUE(c.at("image").is_string());
            EXPECT_TRUE(c.at("price").is_number_integer());
            EXPECT_TRUE(c.at("isBuy").is_boolean());
            // rfind with position 0 looks only at the start of the string, so this asks whether
            // the link begins with the server's public address.
            EXPECT_EQ(
                c.at("image").get<std::string>().rfind(server->api().publicUrl() + "/files/", 0),
                0u);
        }
        // The list keeps the order in which SetUp created the categories, and the indexes here
        // rely on that.
        EXPECT_EQ(r.result()[0]["id"], std::to_string(free_));
        EXPECT_EQ(r.result()[0]["isBuy"], true) << "a free category is open to everyone";
        EXPECT_EQ(r.result()[1]["name"], "Платная");
        EXPECT_EQ(r.result()[1]["isBuy"], false);
        EXPECT_EQ(r.result()[2]["name"], "Other") << "no translation: the category's own name";
    }
}

TEST_F(ApiShapes, PicturesOfACategory) {
    Reply r =
        post("getImagesOneCatalog", {{"catalogs_id", std::to_string(paid_)}, {"token", token_}});
    ASSERT_EQ(r.result().size(), 2u);
    for (const auto& p : r.result()) {
        EXPECT_TRUE(p.at("id").is_number_integer());
        EXPECT_TRUE(p.at("image").is_string());
        // The category has a price and the player does not own it, so its pictures start out
        // locked.
        EXPECT_EQ(p.at("unlocked"), false);
        EXPECT_TRUE(p.at("name").is_string());
        EXPECT_TRUE(p.at("author").is_string());
        EXPECT_TRUE(p.at("license").is_string());
    }
    // Picture links end in names unique across categories: the game stores them by that name.
    Reply f =
        post("getImagesOneCatalog", {{"catalogs_id", std::to_string(free_)}, {"token", "token"}});
    // Asked as a guest: in a free category pictures are open without an account or an unlock.
    EXPECT_EQ(f.result()[0]["unlocked"], true);
    EXPECT_NE(f.result()[0]["image"], r.result()[0]["image"]);
    // A missing category ("0") or a malformed id is an empty list, not an error.
    for (const Json& id : {Json("0"), Json("abc"), Json(nullptr), Json("99999")}) {
        Reply e = post("getImagesOneCatalog", {{"catalogs_id", id}, {"token", token_}});
        EXPECT_EQ(e.status, 200);
        EXPECT_EQ(e.result(), Json::array());
    }
}

TEST_F(ApiShapes, UnlockPictureMarksItUnlockedForThatPlayerOnly) {
    Reply list =
        post("getImagesOneCatalog", {{"catalogs_id", std::to_string(paid_)}, {"token", token_}});
    // The second picture is used so that the first can show that nothing else was unlocked.
    std::int64_t pic = list.result()[1]["id"];
    EXPECT_EQ(post("unlockPicture", {{"token", token_}, {"picture_id_array", {pic}}}).result(),
              true);
    Reply after =
        post("getImagesOneCatalog", {{"catalogs_id", std::to_string(paid_)}, {"token", token_}});
    EXPECT_EQ(after.result()[1]["unlocked"], true);
    EXPECT_EQ(after.result()[0]["unlocked"], false);
    Reply guest =
        post("getImagesOneCatalog", {{"catalogs_id", std::to_string(paid_)}, {"token", "token"}});
    EXPECT_EQ(guest.result()[1]["unlocked"], false);
    // An unknown picture is answered with false. So is the guest in the next request, where the
    // picture does exist and only the token is at fault.
    EXPECT_EQ(post("unlockPicture", {{"token", token_}, {"picture_id_array", {123456}}}).result(),
              false);
    EXPECT_EQ(post("unlockPicture", {{"token", "token"}, {"picture_id_array", {pic}}}).result(),
              false);
}

TEST_F(ApiShapes, WalletActionsAnswerNothingUsableForAGuest) {
    EXPECT_EQ(post("getInfoTokenGlobal", {{"token", "token"}}).result(), false);
    EXPECT_EQ(post("addMoney", {{"token", "token"}, {"action", "add"}, {"count", 5}}).result(),
              false);
    EXPECT_EQ(post("buyCatalog", {{"token", "token"},
                                  {"catalog_id_array", {std::to_string(paid_)}},
                                  {"catalog_price", 30}})
                  .result(),
              false);
    EXPECT_EQ(post("getSaleAvailability", {{"token", "token"}}).result(), false);
    // A token nobody was given is treated like a guest's.
    EXPECT_EQ(post("getInfoTokenGlobal", {{"token", "not-a-token"}}).result(), false);
}

TEST_F(ApiShapes, BalanceAndMoneyChanges) {
    Reply info = post("getInfoTokenGlobal", {{"token", token_}});
    ASSERT_TRUE(info.result().is_object());
    EXPECT_EQ(info.result()["money"], 0);
    // The answer is the new balance, not the amount: 0 + 6 = 6. Removing 0 afterwards therefore
    // simply reads the balance back.
    Reply add = post("addMoney", {{"token", token_}, {"action", "add"}, {"count", 6}});
    EXPECT_EQ(add.result(), 6);
    Reply remove = post("addMoney", {{"token", token_}, {"action", "remove"}, {"count", 0}});
    EXPECT_EQ(remove.result(), 6);
}

// The full price is 30 + 50 = 80, and 60 is a quarter less, hence 25 percent. The full price and
// the percentage are text, while the new price is a number.
TEST_F(ApiShapes, OfferOfTheDay) {
    Reply r = post("getOfferDay", {{"language", "ru"}});
    const Json& o = r.result();
    ASSERT_TRUE(o.at("catalogs").is_array());
    ASSERT_EQ(o["catalogs"].size(), 2u);
    EXPECT_EQ(o["catalogs"][0]["id"], std::to_string(paid_));
    EXPECT_EQ(o["catalogs"][0]["name"], "Платная");
    EXPECT_TRUE(o["catalogs"][0]["image"].is_string());
    EXPECT_DOUBLE_EQ(o.at("final").get<double>(), static_cast<double>(offerEnd_));
    EXPECT_EQ(o.at("pricenew"), 60);
    EXPECT_EQ(o.at("price"), "80");
    EXPECT_EQ(o.at("procent"), "25");
    EXPECT_EQ(post("getSaleAvailability", {{"token", token_}}).result(), true);
}

TEST_F(ApiShapes, RecurringOfferRollsOnAndAOneOffOfferRunsOut) {
    // Ended ten seconds ago but repeats daily, so the end shown is the next one: clock - 10 +
    // 86400, still ahead of the clock.
    admin->setOffer({paid_}, 20, clock - 10, 86400);
    EXPECT_DOUBLE_EQ(post("getOfferDay", {{"language", "en"}}).result()["final"].get<double>(),
                     static_cast<double>(clock - 10 + 86400));
    admin->setOffer({paid_}, 20, clock - 10, 0);
    EXPECT_EQ(post("getSaleAvailability", {{"token", token_}}).result(), false);
    // An empty list of categories clears the offer, and the answer still holds a "catalogs" array,
    // only an empty one.
    admin->setOffer({}, 0, 0, 0);
    Reply none = post("getOfferDay", {{"language", "en"}});
    EXPECT_EQ(none.result()["catalogs"], Json::array());
}

TEST_F(ApiShapes, AnOfferWhoseEndHasPassedIsNotOffered) {
    // An offer counts while its end is later than the clock. An end equal to the clock is already
    // over, and a period moves a past end forward.
    struct Case {
        const char* what;
        std::int64_t endsIn;
        std::int64_t period;
        bool offered;
    } cases[] = {
        {"ended a second ago", -1, 0, false},
        {"ended a week ago", -7 * 86400, 0, false},
        {"ends this very second", 0, 0, false},
        {"ends in a second", 1, 0, true},
        {"ended, but rolls on daily", -10, 86400, true},
    };
    for (const auto& c : cases) {
        admin->setOffer({paid_, other_}, 60, clock + c.endsIn, c.period);
        const Json o = post("getOfferDay", {{"language", "en"}}).result();
        EXPECT_EQ(o.at("catalogs").size(), c.offered ? 2u : 0u) << c.what;
        // Without an offer the members are still there, with 0 for the price and the end, so the
        // game can read them in both cases.
        EXPECT_EQ(o.at("pricenew"), c.offered ? 60 : 0) << c.what;
        if (c.offered) {
            // For the daily case the end moves from clock - 10 to clock + 86390.
            EXPECT_GT(o.at("final").get<double>(), static_cast<double>(clock)) << c.what;
        } else {
            EXPECT_EQ(o.at("final").get<double>(), 0.0) << c.what;
        }
        EXPECT_EQ(post("getSaleAvailability", {{"token", token_}}).result(), c.offered) << c.what;
    }
    // The ended offer's price is not honoured either: the bundle costs the categories' sum.
    admin->setOffer({paid_, other_}, 60, clock - 1, 0);
    // 100 would pay for either price, so the refusal can't come from a lack of money. It comes
    // from the 60 sent, where 30 + 50 = 80 is now due.
    setBalance("shape@example.com", 100);
    EXPECT_EQ(
        post("buyCatalog", {{"token", token_},
                            {"catalog_id_array", {std::to_string(paid_), std::to_string(other_)}},
                            {"catalog_price", 60}})
            .result(),
        false);
}

TEST_F(ApiShapes, MusicListAndTrackCheck) {
    Reply list = get("getMusic");
    ASSERT_EQ(list.result().size(), 1u);
    EXPECT_EQ(list.result()[0]["name"], "song.wav");
    std::string link = list.result()[0]["link"];
    // Cuts the public address off the link, as the client is already connected to the server and
    // needs only the path.
    auto got = client->Get(link.substr(server->api().publicUrl().size()).c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "RIFF....WAVE");
    EXPECT_EQ(post("getOneMusic", {{"name", "song.wav"}}).result(), true);
    EXPECT_EQ(post("getOneMusic", {{"name", "gone.wav"}}).result(), false);
}

TEST_F(ApiShapes, SetTokenGlobalAnswersText) {
    EXPECT_TRUE(post("setTokenGlobal", {{"token", "token"}}).result().is_string());
    EXPECT_TRUE(post("setTokenGlobal", {{"token", token_}}).result().is_string());
    // The player's token must not be echoed anywhere in the answer.
    EXPECT_EQ(post("setTokenGlobal", {{"token", token_}}).body.find(token_), std::string::npos);
}

TEST_F(ApiShapes, ProtocolErrorsAreErrorAnswersNotCrashes) {
    struct Case {
        const char* what;
        std::string action, body, appToken;
        int status;
    };
    // A wrong application token gives 403, an unknown action 404 and an unusable body 400. Members
    // of the wrong type are no protocol error: that request is answered with 200. The nested case
    // has balanced brackets, 5000 deep, and must be turned down without exhausting the stack.
    const Case cases[] = {
        {"wrong app token", "getListCatalog", "{}", "wrong", 403},
        {"missing app token", "getListCatalog", "{}", "", 403},
        {"unknown action", "dropTables", "{}", kAppToken, 404},
        {"no action", "", "{}", kAppToken, 404},
        {"body not JSON", "login", "{not json", kAppToken, 400},
        {"body an array", "login", "[1,2]", kAppToken, 400},
        {"members of the wrong type", "buyCatalog",
         R"({"token":5,"catalog_id_array":"x","catalog_price":"much"})", kAppToken, 200},
        {"deeply nested", "login", std::string(5000, '[') + std::string(5000, ']'), kAppToken, 400},
    };
    for (const auto& c : cases) {
        Reply r = postRaw(c.action, c.body, c.appToken);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        // Error answers keep the usual form, an object with a "result" member, so the game can
        // read them like any other. ASSERT stops here because the next check needs an object.
        ASSERT_TRUE(r.json.is_object()) << c.what;
        EXPECT_TRUE(r.json.contains("result")) << c.what;
    }
    // 200 KiB of spaces: the size alone has to be refused, with 413 and not with the 400 of a body
    // that isn't JSON.
    auto huge =
        client->Post(path("login").c_str(), std::string(200 * 1024, ' '), "application/json");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    EXPECT_EQ(get("getListCatalog").status, 405) << "only the music list is a GET";
    // The server still answers after all of that.
    EXPECT_EQ(post("getListCatalog", {{"language", "en"}, {"token", "token"}}).status, 200);
}

}  // namespace
}  // namespace gstest
