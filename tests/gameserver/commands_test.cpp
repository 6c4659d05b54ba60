// The operator commands of the executable, end to end: demo content that real decoders accept,
// the offer command, the account listing, and a server started on what they wrote.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

#include "server_fixture.h"
#include "server_process.h"
#include "wallpapers.h"

namespace gstest {
namespace {

// Runs the real executable as an operator would, each test in its own temporary directory that is
// deleted afterwards. Commands run as separate processes and leave their results in a data
// directory; a server process is then started on that directory and asked over HTTP what it
// serves. So the checks cover what was stored as well as exit codes and printed text.
class Commands : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = makeTempDir("commands"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dataDir() const { return "--data-dir " + dir_.string(); }
    std::filesystem::path dir_;
};

// Both demo catalogues: the generated one (a collection folder with nothing in it) and the
// photographs of the machine's wallpaper collection, where scripts/setup installed it.
TEST_F(Commands, DemoCatalogueIsServedAndItsPicturesDecode) {
    struct Source {
        std::string options;
        bool photographs;
    };
    // An empty collection folder forces the generated pictures. The photograph run is added only
    // where the collection is installed, so other machines test the generated catalogue alone.
    std::filesystem::create_directories(dir_ / "no-wallpapers");
    std::vector<Source> sources = {{"--wallpapers " + (dir_ / "no-wallpapers").string(), false}};
    if (std::filesystem::is_directory(gs::kWallpaperRoot)) sources.push_back({"", true});
    for (const auto& source : sources) {
        SCOPED_TRACE(source.photographs ? "photographs" : "generated");
        // Each source needs a fresh data directory, since demo adds nothing to one that is filled
        // already.
        std::filesystem::path data = dir_ / (source.photographs ? "photos" : "generated");
        const std::string args = "demo --data-dir " + data.string() + " " + source.options;
        auto [rc, out] = runCommand(args);
        ASSERT_EQ(rc, 0) << out;
        EXPECT_NE(runCommand(args).second.find("installed already"), std::string::npos)
            << "a second demo adds nothing";

        ServerProcess server({"--data-dir", data.string()});
        httplib::Client c("127.0.0.1", server.port());
        auto post = [&](const std::string& action, const Json& body) {
            auto r = c.Post(("/api/Api.php?action=" + action + "&token=" + kAppToken).c_str(),
                            body.dump(), "application/json");
            // No reply gives null, whose result is again null with size 0, so the size checks
            // report it as a test failure.
            return r ? Json::parse(r->body) : Json();
        };
        Json cats = post("getListCatalog", {{"language", "ja"}, {"token", "token"}})["result"];
        ASSERT_GE(cats.size(), 3u);
        bool someFree = false, somePriced = false;
        for (const auto& cat : cats) {
            someFree = someFree || cat["price"] == 0;
            somePriced = somePriced || cat["price"].get<int>() > 0;
        }
        EXPECT_TRUE(someFree && somePriced);
        Json offer = post("getOfferDay", {{"language", "en"}})["result"];
        EXPECT_GE(offer["catalogs"].size(), 2u);
        // The server is a separate process on the real clock, so the end is compared with the
        // system time and not with a test clock.
        EXPECT_GT(offer["final"].get<double>(), static_cast<double>(std::time(nullptr)));
        EXPECT_TRUE(post("getAd", {{"language", "en"}, {"token", "token"}})["result"].is_object());

        // What the game's own decoder makes of every picture and cover of the first category.
        ASSERT_EQ(SDL_Init(0), 0);
        Json pics = post("getImagesOneCatalog",
                         {{"catalogs_id", cats[0]["id"]}, {"token", "token"}})["result"];
        ASSERT_GE(pics.size(), 1u);
        std::vector<std::string> links = {cats[0]["image"]};
        for (const auto& p : pics) {
            links.push_back(p["image"]);
            // Photographs must carry both a licence and an author, generated pictures neither.
            EXPECT_EQ(p["license"].get<std::string>().empty(), !source.photographs) << p.dump();
            EXPECT_EQ(p["author"].get<std::string>().empty(), !source.photographs) << p.dump();
        }
        for (const auto& link : links) {
            // Links are absolute. The client already knows the host and port, so only the path
            // from /files/ on is asked for.
            auto got = c.Get(link.substr(link.find("/files/")).c_str());
            ASSERT_TRUE(got);
            // The RWops reads straight from the reply's body without a copy, so got must outlive
            // the load. The 1 passed to IMG_Load_RW makes it close the RWops, also on failure.
            SDL_RWops* rw =
                SDL_RWFromConstMem(got->body.data(), static_cast<int>(got->body.size()));
            SDL_Surface* s = IMG_Load_RW(rw, 1);
            ASSERT_NE(s, nullptr) << link << ": " << IMG_GetError();
            if (source.photographs) {
                EXPECT_LE(s->w, gs::kWallpaperMaxWidth);
                EXPECT_GE(s->w, s->h) << link;
            } else {
                EXPECT_EQ(s->w, 512);
                EXPECT_EQ(s->h, 512);
            }
            SDL_FreeSurface(s);
        }
        // The demo's tracks are decoded in music_commands_test.cpp.
        SDL_Quit();
    }
}

// Help and typos answer at once and leave nothing behind in the directory they ran in.
TEST_F(Commands, HelpAndUnknownCommandsOpenNoDatabase) {
    const struct {
        const char* args;
        int status;
    } cases[] = {{"--help", 0}, {"-h", 0}, {"help", 0}, {"frobnicate", 2}, {"serv --port 0", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Changing into the empty directory first means that a data directory or database opened
        // under a relative path would show up in the is_empty check.
        const std::string cmd = "cd " + dir_.string() + " && " + TESSELLAR_SERVER_BINARY + " " +
                                c.args + " >/dev/null 2>&1";
        // system returns a wait status, from which WEXITSTATUS takes the exit code; 2 marks an
        // unknown command.
        const int status = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_TRUE(std::filesystem::is_empty(dir_));
    }
}

TEST_F(Commands, SetOfferUsersAndBadInput) {
    ASSERT_EQ(runCommand("demo " + dataDir()).first, 0);
    auto [rc, out] = runCommand("set-offer " + dataDir() + " --categories 1,2 --price 5 --hours 2");
    EXPECT_EQ(rc, 0) << out;
    // These refused commands must leave the earlier offer in place: the server below still has to
    // serve price 5 with two categories.
    EXPECT_NE(runCommand("set-offer " + dataDir() + " --categories 999 --price 5").first, 0);
    EXPECT_NE(runCommand("set-offer " + dataDir() + " --categories 1 --price -5").first, 0);
    EXPECT_NE(runCommand("import " + dataDir() + " /nonexistent --category X --price 1").first, 0);
    EXPECT_EQ(runCommand("frobnicate").first, 2);

    {
        // The inner block ends the server object's life before the account listing runs. The
        // account registered here is the one that listing must show.
        ServerProcess server({"--data-dir", dir_.string()});
        httplib::Client c("127.0.0.1", server.port());
        auto offer = c.Post(("/api/Api.php?action=getOfferDay&token=" + kAppToken).c_str(),
                            R"({"language":"en"})", "application/json");
        ASSERT_TRUE(offer);
        Json o = Json::parse(offer->body)["result"];
        EXPECT_EQ(o["pricenew"], 5);
        EXPECT_EQ(o["catalogs"].size(), 2u);
        c.Post(("/api/Api.php?action=reg&token=" + kAppToken).c_str(),
               R"({"email":"op@example.com","password":"pw","languages":"en"})",
               "application/json");
    }
    auto [lrc, listing] = runCommand("users list " + dataDir());
    EXPECT_EQ(lrc, 0);
    EXPECT_NE(listing.find("op@example.com"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("argon2"), std::string::npos) << "no password hashes in the listing";
    // Registering signed the account in once, so there is one session to revoke.
    EXPECT_NE(runCommand("users revoke op@example.com " + dataDir()).second.find("revoked 1"),
              std::string::npos);
}

}  // namespace
}  // namespace gstest
