// The track commands through the executable, on SQLite and on PostgreSQL, checked by what a
// player's game then sees from a server started on the same data: the music list, the
// withdrawn-track check and the files behind the links. And the demo's own tracks, decoded.
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <fstream>

#include "pg_cluster.h"
#include "server_process.h"

namespace gstest {
namespace {

// The value picks the storage for a test run: SetUp() turns Postgres into a connection string and
// leaves it empty for Sqlite, and the other helpers look at that string, not at the enum.
enum class Engine { Sqlite, Postgres };

// Commands and server are separate processes that meet only through stored data, so run() and
// serveArgs() must name the same directory and the same database. A flag added to one of them
// belongs in the other too.
class MusicCommands : public ::testing::TestWithParam<Engine> {
  protected:
    // GTEST_SKIP() returns from SetUp() and keeps the test body from running, so a machine that
    // cannot start PostgreSQL reports a skip with the reason, not a failure. TearDown() still runs
    // and removes the directory.
    void SetUp() override {
        dir_ = makeTempDir("music");
        if (GetParam() == Engine::Postgres) {
            auto& c = PgCluster::get();
            if (!c.ok()) GTEST_SKIP() << c.why();
            conn_ = c.newDatabase();
            if (conn_.empty()) GTEST_SKIP() << "could not create a test database";
        }
    }
    // The error_code overload reports a failed removal through ec instead of throwing, so cleanup
    // cannot turn a passing test into a failing one.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The command goes through a shell, hence the single quotes: the connection string holds
    // spaces ("host=... port=...") and would otherwise fall apart into several arguments.
    std::pair<int, std::string> run(const std::string& command) {
        return runCommand(command + " --data-dir '" + dir_.string() + "'" +
                          (conn_.empty() ? "" : " --db '" + conn_ + "'"));
    }
    // For commands that must succeed. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value; after a failure the test goes on with whatever was printed.
    std::string ok(const std::string& command) {
        auto [rc, out] = run(command);
        EXPECT_EQ(rc, 0) << command << ": " << out;
        return out;
    }
    std::vector<std::string> serveArgs() const {
        std::vector<std::string> a{"--data-dir", dir_.string()};
        if (!conn_.empty()) a.insert(a.end(), {"--db", conn_});
        return a;
    }
    // Returns the path already in single quotes, ready to be pasted into a command for run(). The
    // temporary stream is closed at the end of its statement, so the bytes are on disk before a
    // command reads them.
    std::string file(const std::string& name, const std::string& bytes) {
        auto p = dir_ / "in" / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return "'" + p.string() + "'";
    }
    // Without an HTTP answer the result is a null Json, whose size is 0 and which equals neither
    // true nor false, so the callers' checks fail instead of crashing.
    static Json api(httplib::Client& c, const std::string& action, const Json& body) {
        auto r = c.Post(("/api/Api.php?action=" + action + "&token=" + kAppToken).c_str(),
                        body.dump(), "application/json");
        return r ? Json::parse(r->body, nullptr, false)["result"] : Json();
    }
    // Only the part from "/files/" on is requested, on the client's own connection, so the host
    // written in the link plays no part. A status of -1 means no answer came, which cannot be
    // mistaken for an HTTP status.
    static std::pair<int, std::string> fetch(httplib::Client& c, const std::string& link) {
        auto r = c.Get(link.substr(link.find("/files/")).c_str());
        return r ? std::make_pair(r->status, r->body) : std::make_pair(-1, std::string());
    }

    std::filesystem::path dir_;
    // Empty means SQLite in dir_; otherwise the connection string of a database made for this one
    // test.
    std::string conn_;
};

TEST_P(MusicCommands, TracksAreAddedReplacedAndWithdrawn) {
    // These bytes are no playable stream and carry no tags, so the credits checked below can come
    // only from the flags.
    ok("track add " + file("rain.ogg", "OggS-rain") +
       " --author 'Ann Example' --license CC-BY-4.0");
    ok("track add " + file("wind.ogg", "OggS-wind"));
    // Kept outside the block because the link from the first server is tried again on the second
    // one, after the sound was replaced.
    std::string rainLink;
    {
        // The block destroys this server before the next commands run; the second server below
        // then has to find the changes in the stored data, not in memory.
        ServerProcess server(serveArgs());
        httplib::Client c("127.0.0.1", server.port());
        Json music = api(c, "getMusic", Json::object());
        ASSERT_EQ(music.size(), 2u) << music.dump();
        EXPECT_EQ(music[0]["name"], "rain.ogg");
        EXPECT_EQ(music[0]["author"], "Ann Example");
        EXPECT_EQ(music[0]["license"], "CC-BY-4.0");
        EXPECT_EQ(music[1]["name"], "wind.ogg");
        EXPECT_EQ(music[1]["author"], "") << "no author given: an empty one, never a guess";
        rainLink = music[0]["link"];
        EXPECT_EQ(fetch(c, rainLink), std::make_pair(200, std::string("OggS-rain")));
        EXPECT_EQ(api(c, "getOneMusic", {{"name", "rain.ogg"}}), true);
    }

    // The same name again replaces the sound and its credits, in the same place of the list.
    ok("track add " + file("rain-v2.ogg", "OggS-rain-2") +
       " --name rain.ogg --author 'Ann Example' --license CC0-1.0");
    ok("track remove wind.ogg");
    // The second removal finds nothing: exit status 1 and a message that names the track, unlike a
    // silent success.
    auto [gone, why] = run("track remove wind.ogg");
    EXPECT_EQ(gone, 1);
    EXPECT_NE(why.find("no track wind.ogg"), std::string::npos) << why;
    EXPECT_NE(ok("track list").find("rain.ogg\tAnn Example\tCC0-1.0"), std::string::npos);
    {
        ServerProcess server(serveArgs());
        httplib::Client c("127.0.0.1", server.port());
        Json music = api(c, "getMusic", Json::object());
        ASSERT_EQ(music.size(), 1u) << music.dump();
        EXPECT_EQ(music[0]["name"], "rain.ogg");
        EXPECT_EQ(music[0]["license"], "CC0-1.0");
        EXPECT_NE(music[0]["link"], rainLink) << "a new sound gets a new link";
        EXPECT_EQ(fetch(c, music[0]["link"]), std::make_pair(200, std::string("OggS-rain-2")));
        EXPECT_EQ(fetch(c, rainLink).first, 404) << "the replaced sound is no longer served";
        // The game deletes a withdrawn track when the answer is the boolean false.
        EXPECT_EQ(api(c, "getOneMusic", {{"name", "wind.ogg"}}), false);
        EXPECT_EQ(api(c, "getOneMusic", {{"name", "rain.ogg"}}), true);
    }
}

// A track's own tags name its author and licence unless the operator says otherwise.
TEST_P(MusicCommands, CreditsComeFromTheFileUnlessGiven) {
    const std::string tagged =
        "'" + std::string(TESSELLAR_RESOURCE_DIR) + "/Audio/Tracks/morning-light.ogg'";
    ok("track add " + tagged);
    // The shell passes '' on as an empty argument, so the command can tell a licence given as
    // empty from one not given. The second name lets the same file stand in the list twice.
    ok("track add " + tagged + " --name mine.ogg --author 'Our Band' --license ''");
    ServerProcess server(serveArgs());
    httplib::Client c("127.0.0.1", server.port());
    Json music = api(c, "getMusic", Json::object());
    ASSERT_EQ(music.size(), 2u) << music.dump();
    // By name mine.ogg would come first, so this also pins the order of the list to the order of
    // adding.
    EXPECT_EQ(music[0]["name"], "morning-light.ogg");
    EXPECT_EQ(music[0]["author"], "Tessellar");
    EXPECT_EQ(music[0]["license"], "CC0-1.0");
    EXPECT_EQ(music[1]["author"], "Our Band");
    EXPECT_EQ(music[1]["license"], "") << "an empty --license is the operator's word";
}

TEST_P(MusicCommands, BadTrackCommandsAreRefusedAndChangeNothing) {
    ok("track add " + file("rain.ogg", "OggS-rain"));
    // The whole listing is kept as text and compared again after all the refusals, so a refused
    // command that still added, renamed or removed something would show.
    const std::string before = ok("track list");
    // The file exists and is accepted by its name, which leaves the flag under test as the reason
    // for each refusal. Since no add below succeeds, "track remove song.ogg" finds no such track.
    const std::string song = file("song.ogg", "OggS-song");
    // Status 2 marks a command line that is put together wrongly, status 1 a well-formed one whose
    // name, file or credit is refused. The text need only appear somewhere in the output. The
    // 201-byte author is one byte over the limit.
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"track add " + song + " --name ../song.ogg", 1, "plain file name"},
        {"track add " + song + " --name 'a/b.ogg'", 1, "plain file name"},
        {"track add " + song + " --name '..'", 1, "plain file name"},
        {"track add " + file("notes.txt", "text"), 1, ".ogg"},
        {"track add '" + (dir_ / "missing.ogg").string() + "'", 1, "cannot read"},
        {"track add " + song + " --author " + std::string(201, 'a'), 1, "200 bytes"},
        {"track add " + song + " --author", 2, "needs a value"},
        {"track add", 2, "usage"},
        {"track remove", 2, "usage"},
        {"track withdraw rain.ogg", 2, "takes one of"},
        {"track remove song.ogg", 1, "no track"},
        // One name or credit that is not UTF-8 would make every music list a server error.
        {"track add " + song + " --name 'caf\xe9.ogg'", 1, "UTF-8"},
        {"track add " + song + " --author 'Ren\xe9'", 1, "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto [rc, out] = run(c.args);
        EXPECT_EQ(rc, c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    EXPECT_EQ(ok("track list"), before);
}

INSTANTIATE_TEST_SUITE_P(Storage, MusicCommands,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres), [](const auto& info) {
                             return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

// Reads an Ogg Vorbis file from memory without decoding its audio.
struct VorbisInfo {
    // While this is false the other fields hold their defaults and say nothing about the file.
    bool ok = false;
    int channels = 0;
    double seconds = 0;
    std::map<std::string, std::string> comments;
};
// Gives vorbisfile read, seek and tell functions over the string in place of a file. The string
// must outlive the call, as the cursor only points to it.
VorbisInfo probeVorbis(const std::string& bytes) {
    struct Cursor {
        const std::string* bytes;
        std::size_t at = 0;
    } cursor{&bytes};
    // The zeroed struct leaves close_func null, so ov_clear() closes nothing; the bytes belong to
    // the caller.
    ov_callbacks cb{};
    cb.read_func = [](void* out, std::size_t size, std::size_t n, void* src) -> std::size_t {
        auto* c = static_cast<Cursor*>(src);
        // The subtraction cannot wrap because at stays within 0 and the size. At the end want
        // becomes 0, which vorbisfile takes as the end of the data.
        const std::size_t want = std::min(size * n, c->bytes->size() - c->at);
        std::memcpy(out, c->bytes->data() + c->at, want);
        c->at += want;
        // As with fread, the count is in items, not bytes; the test on size avoids a division by
        // zero.
        return size ? want / size : 0;
    };
    cb.seek_func = [](void* src, ogg_int64_t off, int whence) -> int {
        auto* c = static_cast<Cursor*>(src);
        const auto base = whence == SEEK_SET   ? 0
                          : whence == SEEK_CUR ? static_cast<ogg_int64_t>(c->at)
                                               : static_cast<ogg_int64_t>(c->bytes->size());
        // Landing exactly on the size is allowed, since vorbisfile seeks to the end to learn the
        // length. With 1000 bytes, SEEK_END and -100 give 900, while +1 gives -1 and leaves the
        // position alone.
        if (base + off < 0 || base + off > static_cast<ogg_int64_t>(c->bytes->size())) return -1;
        c->at = static_cast<std::size_t>(base + off);
        return 0;
    };
    cb.tell_func = [](void* src) -> long {
        return static_cast<long>(static_cast<Cursor*>(src)->at);
    };
    OggVorbis_File vf;
    VorbisInfo info;
    if (ov_open_callbacks(&cursor, &vf, nullptr, 0, cb) != 0) return info;
    info.ok = true;
    info.channels = ov_info(&vf, -1)->channels;
    // A total length is available only for a seekable stream, which is why seek_func and tell_func
    // are supplied. The -1 asks for the whole stream.
    info.seconds = ov_time_total(&vf, -1);
    const vorbis_comment* vc = ov_comment(&vf, -1);
    for (int i = 0; vc && i < vc->comments; ++i) {
        // The length comes from the table beside the strings, so a value with a zero byte in it is
        // copied whole.
        std::string c(vc->user_comments[i], static_cast<std::size_t>(vc->comment_lengths[i]));
        auto eq = c.find('=');
        // "ARTIST=Tessellar" splits at 6 into name and value. Names keep their case, a repeated
        // name keeps its last value, and a field without '=' is dropped.
        if (eq != std::string::npos) info.comments[c.substr(0, eq)] = c.substr(eq + 1);
    }
    // vc points into vf, so the comments have to be copied out before this call.
    ov_clear(&vf);
    return info;
}

TEST(DemoMusic, TheDemoServesComposedOggTracksWithTheirCredits) {
    const auto dir = makeTempDir("demo-music");
    ASSERT_EQ(runCommand("demo --data-dir '" + dir.string() + "'").first, 0);
    {
        ServerProcess server({"--data-dir", dir.string()});
        httplib::Client c("127.0.0.1", server.port());
        auto r = c.Get(("/api/Api.php?action=getMusic&token=" + kAppToken).c_str());
        ASSERT_TRUE(r);
        const Json tracks = Json::parse(r->body)["result"];
        ASSERT_EQ(tracks.size(), 3u) << r->body;
        for (const auto& t : tracks) {
            const std::string name = t["name"];
            SCOPED_TRACE(name);
            EXPECT_EQ(name.substr(name.size() - 4), ".ogg");
            EXPECT_EQ(t["author"], "Tessellar");
            EXPECT_EQ(t["license"], "CC0-1.0");
            const std::string link = t["link"];
            auto got = c.Get(link.substr(link.find("/files/")).c_str());
            ASSERT_TRUE(got);
            ASSERT_EQ(got->status, 200);
            EXPECT_EQ(got->get_header_value("Content-Type"), "audio/ogg");
            const VorbisInfo info = probeVorbis(got->body);
            // Fatal, because the at() calls below would throw on the empty map of a failed probe.
            ASSERT_TRUE(info.ok) << "an Ogg Vorbis stream";
            EXPECT_EQ(info.channels, 2);
            EXPECT_GE(info.seconds, 90.0) << "minutes of music, not seconds of tone";
            EXPECT_LE(info.seconds, 180.0);
            // What the list says is what the file itself says.
            EXPECT_EQ(info.comments.at("ARTIST"), t["author"]);
            EXPECT_EQ(info.comments.at("LICENSE"), t["license"]);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gstest
