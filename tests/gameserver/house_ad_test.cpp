// House ads: "getAd" promotes the server's own categories in turn, as a creative the game
// animates from the category's cover.
#include <map>

#include "picture_codec.h"
#include "server_fixture.h"

namespace gstest {
namespace {

// Requests house ads and checks the creative's contents, which category gets the next turn, and
// the replies when there is nothing to promote or the request is bad. `ad` posts one "getAd" and
// hands back its result; `promoted` builds on it and reduces the reply to the category's id, or to
// an empty string when no creative came. The rotation tests count these calls, so each helper asks
// for exactly one ad.
class HouseAd : public ServerFixture {
  protected:
    Json ad(const std::string& token, const std::string& language = "en") {
        Reply r = post("getAd", {{"language", language}, {"token", token}});
        EXPECT_EQ(r.status, 200) << r.body;
        return r.result();
    }
    std::string promoted(const std::string& token) {
        Json a = ad(token);
        return a.is_object() ? a.at("creative").at("id").get<std::string>() : "";
    }
};

TEST_F(HouseAd, ACreativeCarriesWhatTheGameDrawsAndHowLongItMustBeWatched) {
    std::int64_t id = admin->ensureCategory("Wide", 30);
    admin->setCategoryName(id, "ru", "Широкая");
    gs::Pixels wide;
    wide.width = 64;
    wide.height = 32;
    // Three bytes for each pixel: 64 * 32 * 3 = 6144, all of one grey.
    wide.rgb.assign(64 * 32 * 3, 120);
    admin->addPicture(id, "Wide 1", gs::encodeJpeg(wide, 80), "jpg");

    Json a = ad("token", "ru");
    ASSERT_TRUE(a.is_object()) << a.dump();
    const Json& c = a.at("creative");
    EXPECT_EQ(c.at("id"), std::to_string(id));
    EXPECT_EQ(c.at("name"), "Широкая");
    EXPECT_EQ(c.at("price"), 30);
    EXPECT_EQ(c.at("isBuy"), false);
    EXPECT_EQ(c.at("animation"), "assemble");
    std::string image = c.at("image");
    auto got = client->Get(image.substr(server->api().publicUrl().size()).c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200) << "the cover is served";
    // A cover twice as wide as tall is cut into more columns than rows.
    EXPECT_GT(c.at("cols").get<int>(), c.at("rows").get<int>());
    EXPECT_GE(c.at("rows").get<int>(), 2);
    const int watch = a.at("minWatchSeconds");
    EXPECT_GT(watch, 0);
    EXPECT_GT(c.at("seconds").get<int>(), 0);
    EXPECT_LE(c.at("seconds").get<int>(), watch) << "the puzzle is whole before the ad may close";
}

TEST_F(HouseAd, CategoriesTakeTurnsAndOnlyOnesWithPicturesArePromoted) {
    std::int64_t free = category("Free", 0), paid = category("Paid", 30),
                 other = category("Other", 50);
    admin->ensureCategory("Empty", 20);
    std::map<std::string, int> shown;
    // Six requests over three categories make two full rounds. The whole map is compared, so a
    // turn given to "Empty", or a reply without a creative, would show up as an extra key.
    for (int i = 0; i < 6; ++i) ++shown[promoted("token")];
    EXPECT_EQ(shown, (std::map<std::string, int>{{std::to_string(free), 2},
                                                 {std::to_string(paid), 2},
                                                 {std::to_string(other), 2}}));

    // A signed-in player is shown what is not theirs yet, while there is such a category.
    std::string token = settledPlayer("ads@example.com");
    // Enough for both purchases below: 30 and then 50 leave 20.
    setBalance("ads@example.com", 100);
    ASSERT_EQ(post("buyCatalog", {{"token", token},
                                  {"catalog_id_array", {std::to_string(paid)}},
                                  {"catalog_price", 30}})
                  .result(),
              true);
    // "Paid" is now owned and "Free" costs nothing, so "Other" is the only one left and comes up
    // every time.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(promoted(token), std::to_string(other));
    ASSERT_EQ(post("buyCatalog", {{"token", token},
                                  {"catalog_id_array", {std::to_string(other)}},
                                  {"catalog_price", 50}})
                  .result(),
              true);
    shown.clear();
    // Three requests must name three different categories, so the turn moves on with each one.
    for (int i = 0; i < 3; ++i) ++shown[promoted(token)];
    EXPECT_EQ(shown.size(), 3u) << "owning everything, every category is shown again";
}

TEST_F(HouseAd, NothingToPromoteAnswersFalse) {
    EXPECT_EQ(ad("token"), false);
    // A category without a picture has no cover to animate, so it changes nothing.
    admin->ensureCategory("Empty", 20);
    EXPECT_EQ(ad("token"), false);
    // The body is valid JSON but an array where an object is needed.
    EXPECT_EQ(postRaw("getAd", "[1]").status, 400);
    EXPECT_EQ(postRaw("getAd", "{}", "wrong-app-token").status, 403);
}

}  // namespace
}  // namespace gstest
