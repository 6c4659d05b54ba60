// The music folder against the real reference server on loopback, whose demo offers three
// tracks: what is withdrawn goes, what is missing comes, once a run; and the rules for names,
// addresses and answers that come from the server.
#include "content/music_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/scene/game_object.h"
#include "server/server_properties.h"
#include "tests/server/test_support.h"
#include "tests/support/embedded_server_suite.h"
#include "tests/support/game_statics.h"
#include "tests/support/temp_data_dir.h"

namespace {

using content::GetMusic;
using engine::Files;
using engine::GameObject;
using engine::Json;
using testing_support::RunFrames;
using testing_support::RunUntil;

// Checks by table the free functions that judge names, links and answers, with no server or folder
// involved. The suite further down then runs GetMusic itself, which first asks about each local
// track and removes withdrawn ones, and afterwards starts downloads for offered tracks that are
// absent. Downloads may still be running when it reports finished, so tests wait for them
// separately.
TEST(MusicNames, PlainNamesDisplayNamesLinksAndAnswers) {
    struct NameCase {
        const char* name;
        bool plain;
    };
    // A name is joined to the music folder, so anything that could lead out of it is refused: both
    // kinds of slash, "." and "..", and the empty name.
    for (const NameCase& c : std::vector<NameCase>{{"Calm.ogg", true},
                                                   {"a b.flac", true},
                                                   {"", false},
                                                   {".", false},
                                                   {"..", false},
                                                   {"../prefs.json", false},
                                                   {"sub/Calm.ogg", false},
                                                   {"sub\\Calm.ogg", false},
                                                   {"/etc/passwd", false}})
        EXPECT_EQ(content::IsPlainTrackName(c.name), c.plain) << c.name;
    // The length of 7 keeps the embedded zero byte in the string. The case sits outside the table
    // because a const char* field would end at that byte and test just "a".
    EXPECT_FALSE(content::IsPlainTrackName(std::string("a\0b.ogg", 7)));

    struct ShownCase {
        const char* file;
        const char* shown;
    };
    // Only the last extension is cut, so "a.b.ogg" gives "a.b". A leading dot does not start an
    // extension, and folders are stripped for either slash.
    for (const ShownCase& c : std::vector<ShownCase>{{"Morning Light.ogg", "Morning Light"},
                                                     {"Quiet.flac", "Quiet"},
                                                     {"Drift.opus", "Drift"},
                                                     {"a.b.ogg", "a.b"},
                                                     {"NoExtension", "NoExtension"},
                                                     {"/data/Music/Harbour.ogg", "Harbour"},
                                                     {"C:\\Music\\Rain.mp3", "Rain"},
                                                     {".hidden", ".hidden"}})
        EXPECT_EQ(content::TrackDisplayName(c.file), c.shown) << c.file;

    struct LinkCase {
        const char* link;
        bool allowed;
    };
    // Plain http is accepted for the loopback hosts alone; elsewhere https is required. The scheme
    // counts even on loopback, as the ftp row shows.
    for (const LinkCase& c : std::vector<LinkCase>{{"https://music.example.com/a.ogg", true},
                                                   {"http://127.0.0.1:8080/files/a.ogg", true},
                                                   {"http://localhost/a.ogg", true},
                                                   {"http://music.example.com/a.ogg", false},
                                                   {"file:///etc/passwd", false},
                                                   {"ftp://127.0.0.1/a.ogg", false},
                                                   {"", false}})
        EXPECT_EQ(content::IsAllowedTrackLink(c.link), c.allowed) << c.link;

    struct AnswerCase {
        Json answer;
        bool withdrawn;
    };
    // Only false, as a boolean or as the text "False" or "false", means withdrawn. A 0, an error
    // or an empty answer does not, so an unclear reply never costs the player a file.
    for (const AnswerCase& c : std::vector<AnswerCase>{{Json{{"result", false}}, true},
                                                       {Json{{"result", "False"}}, true},
                                                       {Json{{"result", "false"}}, true},
                                                       {Json{{"result", true}}, false},
                                                       {Json{{"result", "True"}}, false},
                                                       {Json{{"result", 0}}, false},
                                                       {Json{{"error", "busy"}}, false},
                                                       {Json(), false}})
        EXPECT_EQ(content::SaysWithdrawn(c.answer), c.withdrawn) << c.answer.dump();
}

// One embedded server serves the whole suite, while each test gets its own data directory and so
// starts with no local tracks. Tests place files with Put, call Start, and read the counters that
// GetMusic leaves behind.
class MusicCatalogueTest : public testing_support::DataDirTest {
  protected:
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }

    void SetUp() override {
        DataDirTest::SetUp();
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
    }

    static std::string Dir() { return content::MusicDirectory(); }

    // A GetMusic as a scene makes it, run until both passes are done.
    GetMusic* Start() {
        auto* music = GameObject::Create("music")->AddComponent<GetMusic>();
        // EXPECT is used because ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. On a timeout the test therefore goes on with an
        // unfinished GetMusic.
        EXPECT_TRUE(RunUntil([&] { return music->finished; }, 60));
        return music;
    }

    // Waits until every listed download has landed and nothing is in flight.
    static bool DownloadsDone(size_t files) {
        // Neither condition is enough alone: nothing may be in flight before a download has begun,
        // and files may be listed while another request still runs.
        return RunUntil(
            [&] {
                return engine::WebRequest::inFlight() == 0 &&
                       Files::ListFiles(Dir()).size() >= files;
            },
            60);
    }

    static void Put(const std::string& name, const std::string& text) {
        Files::CreateDirectory(Dir());
        // A failed ASSERT here leaves Put but not the calling test, which carries on with the
        // failure recorded.
        ASSERT_TRUE(Files::WriteAllText(Dir() + "/" + name, text));
    }
};

TEST_F(MusicCatalogueTest, EmptyFolderAsksNothingAndDownloadsEveryTrack) {
    GetMusic* music = Start();
    // The counter covers local files that were gone through, and an empty folder has none.
    EXPECT_EQ(music->tracksChecked, 0);
    EXPECT_EQ(music->downloadsStarted, 3);
    ASSERT_TRUE(DownloadsDone(3));
    RunFrames(2);
    const std::vector<std::string> files = Files::ListFiles(Dir());
    ASSERT_EQ(files.size(), 3u);
    for (const std::string& f : files) {
        const auto bytes = Files::ReadAllBytes(Dir() + "/" + f);
        ASSERT_TRUE(bytes.has_value()) << f;
        // A whole Ogg stream, not an error page or a cut body.
        ASSERT_GT(bytes->size(), 100000u) << f;
        // Every Ogg page begins with the bytes "OggS". The size check above must come first, since
        // it guarantees that four bytes exist.
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "OggS") << f;
    }
}

TEST_F(MusicCatalogueTest, WithdrawnGoesFirstKeptTrackIsNotFetchedAgain) {
    // Learn the demo's names from a first run, then start over in a new data directory.
    Start();
    // The names are complete only once all three files have landed, as finished does not wait for
    // downloads.
    ASSERT_TRUE(DownloadsDone(3));
    const std::vector<std::string> offered = Files::ListFiles(Dir());
    ASSERT_EQ(offered.size(), 3u);
    // Calling TearDown and SetUp by hand swaps the data directory while the shared server keeps
    // running. The framework's own TearDown at the end then pairs with this second SetUp.
    TearDown();
    SetUp();

    // The text is no valid track, so finding it unchanged at the end proves that the name alone
    // was enough to keep the file from being fetched.
    Put(offered[0], "kept as it was");
    Put("Withdrawn Song.ogg", "gone");
    GetMusic* music = Start();
    // Both local files are asked about and one is removed; of the three offered tracks one is
    // present, which leaves two downloads.
    EXPECT_EQ(music->tracksChecked, 2);
    EXPECT_EQ(music->tracksRemoved, 1);
    // Deleted in the first pass, before any download was started.
    EXPECT_FALSE(Files::Exists(Dir() + "/Withdrawn Song.ogg"));
    EXPECT_EQ(music->downloadsStarted, 2);
    ASSERT_TRUE(DownloadsDone(3));
    RunFrames(2);
    EXPECT_EQ(Files::ListFiles(Dir()), offered);
    EXPECT_EQ(Files::ReadAllText(Dir() + "/" + offered[0]).value_or(""), "kept as it was");
}

TEST_F(MusicCatalogueTest, SecondInstanceIsDestroyedAtOnceAndRunsNoCheck) {
    Put("Withdrawn Song.ogg", "gone");
    auto* first = GameObject::Create("music")->AddComponent<GetMusic>();
    GameObject* secondObject = GameObject::Create("music again");
    auto* second = secondObject->AddComponent<GetMusic>();
    // The Ref is taken while the object is alive and can be tested after its destruction, when the
    // raw pointers secondObject and second must no longer be used.
    engine::Ref<GameObject> secondRef = secondObject;
    EXPECT_FALSE(second->finished);
    RunFrames(1);
    EXPECT_FALSE(secondRef) << "the second GetMusic outlived its first frame";
    // The first instance stays registered; the second must not replace or clear it on its way out.
    EXPECT_TRUE(GetMusic::playerInstance == first);
    ASSERT_TRUE(RunUntil([&] { return first->finished; }, 60));
    // The single local track was counted once, by the surviving instance.
    EXPECT_EQ(first->tracksChecked, 1);
}

TEST_F(MusicCatalogueTest, OfflineKeepsEveryLocalTrack) {
    Put("Withdrawn Song.ogg", "still here");
    // Set before Start, so that both passes already run without a network.
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    GetMusic* music = Start();
    // The track counts as checked although no server could answer, and without an answer it is
    // neither removed nor replaced. Start also expects finished to be set, so being offline must
    // not hold up the passes.
    EXPECT_EQ(music->tracksChecked, 1);
    EXPECT_EQ(music->tracksRemoved, 0);
    EXPECT_EQ(music->downloadsStarted, 0);
    EXPECT_EQ(Files::ReadAllText(Dir() + "/Withdrawn Song.ogg").value_or(""), "still here");
}

}  // namespace
