// Puzzle codes: the text form (what it keeps, what it refuses) and, against the reference server
// run inside the test, making a code for a catalogue picture and playing one.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/catalogue.h"
#include "content/puzzle_code.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/scene/game_object.h"
#include "server/image_downloader.h"
#include "server/json_values.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "tests/server/test_support.h"
#include "tests/support/embedded_server_suite.h"

namespace content {
namespace {

using engine::Json;
using testing_support::RunUntil;

// A valid code for the player's own server: `ownMachine` and `server` keep their defaults. The
// tests change single fields of it, so a refusal can be traced to the field that was changed.
PuzzleCode Sample() {
    PuzzleCode c;
    c.pictureId = 17;
    c.cols = 6;
    c.rows = 4;
    c.pieceType = 1;
    c.rotation = true;
    c.cutSeed = 123;
    c.scatterSeed = 987;
    return c;
}

TEST(PuzzleCodeText, EveryFieldComesBack) {
    struct Case {
        const char* name;
        PuzzleCode code;
    };
    std::vector<Case> cases;
    cases.push_back({"own machine", Sample()});
    PuzzleCode remote = Sample();
    remote.ownMachine = false;
    remote.server = "https://puzzles.example.org/api/Api.php";
    cases.push_back({"named server", remote});
    // The ends of the accepted ranges: 35 and 2 for the sides, 2 for the piece type, and the
    // limits of a 32-bit int for the id and the seeds. One step further, such as 36 rows or piece
    // type 3, is refused in a later test.
    PuzzleCode extremes = Sample();
    extremes.cols = 35;
    extremes.rows = 2;
    extremes.pieceType = 2;
    extremes.rotation = false;
    extremes.pictureId = 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value
    // cannot be written as one int literal.
    extremes.cutSeed = -2147483647 - 1;
    extremes.scatterSeed = 2147483647;
    cases.push_back({"extremes", extremes});
    for (const Case& c : cases) {
        const std::string text = EncodePuzzleCode(c.code);
        ASSERT_FALSE(text.empty()) << c.name;
        // The result is optional, and an empty one never equals a code, so this also fails when
        // the text is refused.
        EXPECT_EQ(DecodePuzzleCode(text), c.code) << c.name << ": " << text;
    }
    // Short enough to read out: a code of the player's own server fits in six groups.
    EXPECT_LE(EncodePuzzleCode(Sample()).size(), 29u) << EncodePuzzleCode(Sample());
}

TEST(PuzzleCodeText, TypingSlipsThatCannotMisleadAreForgiven) {
    const std::string text = EncodePuzzleCode(Sample());
    std::string lower, spaced, lookAlike;
    for (char ch : text) {
        // tolower is undefined for negative values other than EOF, hence the step through unsigned
        // char.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ch != '-') spaced += ch;
        // The letters O and l stand in for the digits 0 and 1, as a reader might copy them; the
        // decoder has to take them back as digits.
        lookAlike += ch == '0' ? 'O' : ch == '1' ? 'l' : ch;
    }
    for (const std::string& t : {lower, " " + spaced + " ", lookAlike})
        EXPECT_EQ(DecodePuzzleCode(t), Sample()) << t;
}

TEST(PuzzleCodeText, MalformedCodesAreRefused) {
    const std::string good = EncodePuzzleCode(Sample());
    std::string typo = good;
    // Picks a letter that differs from the one already there, so the text is sure to change
    // whatever the code contains.
    typo[2] = typo[2] == 'A' ? 'B' : 'A';
    // The encoder may write nothing for this address or the decoder may refuse what was written;
    // the test only asks that no code comes back.
    PuzzleCode badServer = Sample();
    badServer.ownMachine = false;
    badServer.server = "http://203.0.113.9/api/Api.php";  // plain http off this machine
    const std::string cases[] = {
        "",
        "hello",
        "!!!!-????",
        typo,                             // the check bytes catch it
        good.substr(0, good.size() - 5),  // cut short
        good + "-2222",                   // something after the end
        std::string(2000, '2'),
        EncodePuzzleCode(badServer),
    };
    for (const std::string& t : cases) EXPECT_FALSE(DecodePuzzleCode(t).has_value()) << t;

    // Fields no game could have are not written at all.
    for (auto spoil :
         {+[](PuzzleCode& c) { c.cols = 1; }, +[](PuzzleCode& c) { c.rows = 36; },
          +[](PuzzleCode& c) { c.pieceType = 3; }, +[](PuzzleCode& c) { c.pictureId = -1; },
          +[](PuzzleCode& c) {
              // A code for another server has to name it, so an empty address is refused just like
              // a number out of range.
              c.ownMachine = false;
              c.server.clear();
          }}) {
        PuzzleCode c = Sample();
        // `spoil` is a plain function pointer. The plus sign before each lambda converts it to
        // one, since lambdas have types of their own and a braced list needs a single type.
        spoil(c);
        EXPECT_EQ(EncodePuzzleCode(c), "");
    }
}

TEST(PuzzleCodeText, LoopbackAddressesAreThisMachine) {
    struct Case {
        const char* url;
        bool loopback;
    };
    // All of 127.x.x.x is loopback, not just 127.0.0.1. The last two cases only look local: the
    // host is the whole name up to the port or path and after any "user@", so
    // "127.0.0.1.example.org" is an ordinary remote name.
    const Case cases[] = {{"http://127.0.0.1:4040/api/Api.php", true},
                          {"http://127.8.9.1/api", true},
                          {"http://localhost:80/api", true},
                          {"http://[::1]:9/api", true},
                          {"https://example.org/api", false},
                          {"https://127.0.0.1.example.org/api", false},
                          {"https://user@localhost.evil.org/api", false}};
    for (const Case& c : cases) EXPECT_EQ(IsLoopbackAddress(c.url), c.loopback) << c.url;
}

// The controller reports through events, and the listeners keep the latest result in `made_`,
// `message_` and `ready_`. Nothing clears these between calls, so a test that makes several has to
// do it. The usual order is a call, Settled(), then the checks.
class PuzzleCodeServerTest : public testing_support::DataDirTest {
  protected:
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }
    void SetUp() override {
        DataDirTest::SetUp();
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
        // The caches and the shared local server outlive a single test, so they are dropped before
        // the controller is made.
        Server::ServerTalker::invalidateAll();
        PuzzlePanel::ForgetSharedLocalServer();
        codes_ = engine::GameObject::Create("Codes")->AddComponent<PuzzleCodeController>();
        codes_->codeMade.AddListener([this](std::string c) { made_ = c; });
        codes_->message.AddListener([this](std::string k) { message_ = k; });
        codes_->ready.AddListener([this] { ready_ = true; });
    }
    void TearDown() override {
        engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
        Server::ServerTalker::invalidateAll();
        Server::ServerProperties::ResetAddress();
        DataDirTest::TearDown();
    }
    // Returns false if the controller is still busy at the limit, so callers assert it before they
    // look at a result.
    bool Settled() {
        return RunUntil([this] { return !codes_->busy(); }, 60);
    }
    // The first picture of the catalogue that a guest may play (open) or may not (locked).
    struct Picture {
        int id = 0;
        std::string image;
    };
    // Goes through the categories in the server's order and asks for the pictures of each until
    // one has the wanted state. Empty means that no picture has it or that the category list did
    // not arrive.
    std::optional<Picture> FirstPicture(bool open) {
        Server::ServerTalker talker;
        auto post = [&](const std::string& action, Json body) {
            // Set before the coroutine starts: the wait below ends as soon as the flag is false,
            // and could otherwise end before the request was made.
            talker.isBusy = true;
            codes_->StartCoroutine(talker.PostJson(action, std::move(body), -1, true, false));
            EXPECT_TRUE(RunUntil([&] { return !talker.isBusy; }));
            return talker.resp;
        };
        const Json cats = post("getListCatalog", Json{{"language", "en"}, {"token", "token"}});
        if (!cats.contains("result")) return std::nullopt;
        for (const Json& c : cats["result"]) {
            const Json pics =
                post("getImagesOneCatalog", Json{{"catalogs_id", c["id"]}, {"token", "token"}});
            // A category without an answer is passed over, and the search goes on with the next.
            if (!pics.contains("result")) continue;
            for (const Json& p : pics["result"])
                if (p["unlocked"].get<bool>() == open)
                    return Picture{p["id"].get<int>(), p["image"].get<std::string>()};
        }
        return std::nullopt;
    }

    PuzzleCodeController* codes_ = nullptr;
    std::string made_, message_;
    bool ready_ = false;
};

TEST_F(PuzzleCodeServerTest, ACatalogueGameGetsACodeThatPlaysItsPicture) {
    const std::optional<Picture> pic = FirstPicture(true);
    ASSERT_TRUE(pic.has_value());
    // The sample's picture id, 17, is only a placeholder here. The code must carry the id that
    // belongs to the picture's address, while the seeds come through unchanged.
    PuzzleCode fields = Sample();
    codes_->MakeCode(Server::ImageDownloader::LocalPictureUrl(pic->image), fields);
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(made_.empty()) << message_;
    const std::optional<PuzzleCode> code = DecodePuzzleCode(made_);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->pictureId, pic->id);
    EXPECT_TRUE(code->ownMachine) << "the embedded server is on this machine";
    EXPECT_EQ(code->cutSeed, fields.cutSeed);
    EXPECT_EQ(code->scatterSeed, fields.scatterSeed);

    // Played on a fresh data directory: the picture is downloaded and handed to the game.
    engine::Prefs::SetString("StartGame", "an old resume");
    codes_->PlayCode(made_);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(ready_) << message_;
    EXPECT_EQ(engine::Prefs::GetString("Path", ""),
              Server::ImageDownloader::LocalPictureUrl(pic->image));
    EXPECT_TRUE(engine::Files::Exists(Server::ImageDownloader::LocalPicturePath(pic->image)));
    // The stored text is decoded before it is compared, so the check is on the fields and not on
    // how the code is spelled.
    EXPECT_EQ(DecodePuzzleCode(engine::Prefs::GetString(kPuzzleCodeKey, "")), code);
    EXPECT_FALSE(engine::Prefs::HasKey("StartGame"));
}

TEST_F(PuzzleCodeServerTest, CodesThatCannotBePlayedSaySoAndStoreNothing) {
    const std::optional<Picture> locked = FirstPicture(false);
    struct Case {
        const char* name;
        std::string code;
        const char* message;
    };
    PuzzleCode unknown = Sample();
    // An id the demo catalogue does not have, in a code that is otherwise well formed, so the
    // refusal has to come from looking the picture up.
    unknown.pictureId = 999999;
    PuzzleCode other = Sample();
    other.ownMachine = false;
    other.server = "https://puzzles.example.org/api/Api.php";
    std::vector<Case> cases = {
        {"malformed", "ABCD-EFGH", "Code.Malformed"},
        {"unknown picture", EncodePuzzleCode(unknown), "Code.Unknown"},
        {"another server", EncodePuzzleCode(other), "Code.OtherServer"},
    };
    // Without a locked picture this case is left out and the others still run; the check after the
    // loop then reports that it was missing.
    if (locked) {
        PuzzleCode c = Sample();
        c.pictureId = locked->id;
        cases.push_back({"locked picture", EncodePuzzleCode(c), "Code.Locked"});
    }
    for (const Case& c : cases) {
        // Cleared each round, or the message of the previous case could pass for this one's.
        message_.clear();
        codes_->PlayCode(c.code);
        ASSERT_TRUE(Settled()) << c.name;
        EXPECT_EQ(message_, c.message) << c.name;
        EXPECT_FALSE(ready_) << c.name;
        EXPECT_FALSE(engine::Prefs::HasKey(kPuzzleCodeKey)) << c.name;
        EXPECT_FALSE(engine::Prefs::HasKey("Path")) << c.name;
    }
    EXPECT_TRUE(locked.has_value()) << "the demo catalogue has locked pictures";

    // Offline with nothing cached: said so, not "unknown".
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    // Earlier answers are kept both in memory and on disk. Both have to go, or the catalogue could
    // still be read offline and the message would be a different one.
    Server::ServerTalker::invalidateAll();
    std::filesystem::remove_all(engine::Files::persistentDataPath() + "/Responses");
    message_.clear();
    codes_->PlayCode(EncodePuzzleCode(Sample()));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(message_, "Code.Offline");
}

TEST_F(PuzzleCodeServerTest, APhotoOfThePlayersOwnHasNoCode) {
    // A local file that did not come from the catalogue has no picture id to put in a code, so the
    // player gets a message and no code.
    codes_->MakeCode("file:///home/player/Photos/cat.jpg", Sample());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(made_, "");
    EXPECT_EQ(message_, "Code.LocalPhoto");
}

}  // namespace
}  // namespace content
