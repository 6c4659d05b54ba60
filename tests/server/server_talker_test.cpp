// The API client against a real HTTP server on loopback.
#include "server/server_talker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/scene/game_object.h"
#include "server/server_properties.h"
#include "tests/server/test_http_server.h"
#include "tests/server/test_support.h"
#include "tests/support/unreadable_files.h"

namespace {

using engine::Json;
using Server::ServerProperties;
using Server::ServerTalker;
using testing_support::Reply;
using testing_support::RunFrames;
using testing_support::RunUntil;

// A screen component that follows the calling order with its own talker.
class Caller : public engine::Component {
  public:
    ServerTalker talker;
    // Counts finished requests. A null answer is a valid outcome, so only a change of this number
    // tells a waiting test that a request has ended.
    int answers = 0;
    int framesWaited = 0;
    Json answer;

    // The parameters are taken by value because the routine outlives the call. References to
    // temporaries such as an inline Json body would dangle after the first co_await.
    engine::Routine Ask(std::string action, Json body, int timelimit, bool prioritised,
                        bool cacheEnabled) {
        while (talker.isBusy) co_await engine::NextFrame();
        // No co_await lies between the end of the wait above and this line, so two waiting
        // routines cannot both see the talker free and claim it.
        talker.isBusy = true;
        StartCoroutine(talker.PostJson(action, body, timelimit, prioritised, cacheEnabled));
        // PostJson lowers the flag when it is done. If it already ends inside StartCoroutine, the
        // loop body does not run and framesWaited stays as it was.
        while (talker.isBusy) {
            ++framesWaited;
            co_await engine::NextFrame();
        }
        // Copied before the routine suspends again, because the next queued request reuses the
        // same resp.
        answer = talker.resp;
        ++answers;
    }

    // The same handshake as Ask for a GET, which has no body, time limit or cache switch to pass
    // on here; framesWaited is left alone.
    engine::Routine AskGet(std::string action) {
        while (talker.isBusy) co_await engine::NextFrame();
        talker.isBusy = true;
        StartCoroutine(talker.GetJson(action, true));
        while (talker.isBusy) co_await engine::NextFrame();
        answer = talker.resp;
        ++answers;
    }
};

// The member order is part of the request: the dumped text goes over the wire and into the cache
// key, so "language" has to stay first.
const Json kCatalogBody = {{"language", "en"}, {"token", "token"}};
// The two answers differ so that a test can tell by content whether the cache or the network
// replied.
const std::string kAnswerA = R"({"result":[{"id":1,"name":"Cats"}]})";
const std::string kAnswerB = R"({"result":[{"id":2,"name":"Dogs"}]})";

class ServerTalkerTest : public testing_support::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // The server comes first because its url() supplies the address. SetAddress accepts it as
        // plain http only because it is on loopback.
        server = std::make_unique<testing_support::TestHttpServer>();
        ASSERT_TRUE(ServerProperties::SetAddress(server->url("/api/Api.php")));
        caller = engine::GameObject::Create("screen")->AddComponent<Caller>();
    }
    void TearDown() override {
        // The reverse of SetUp: the server is still up while the base fixture cleans up, and goes
        // last.
        DataDirTest::TearDown();
        server.reset();
    }

    // Runs one request through the calling order and returns the answer it left.
    Json Post(const std::string& action, const Json& body, int timelimit, bool cacheEnabled = true,
              bool prioritised = true) {
        // Read before the start, since a request can finish inside StartCoroutine, for example
        // offline. Reading it afterwards would wait for a second answer that never comes.
        const int before = caller->answers;
        caller->StartCoroutine(caller->Ask(action, body, timelimit, prioritised, cacheEnabled));
        EXPECT_TRUE(RunUntil([&] { return caller->answers > before; }));
        EXPECT_FALSE(caller->talker.isBusy);
        return caller->answer;
    }
    // The GET counterpart of Post, with the same count taken before the start.
    Json Get(const std::string& action) {
        const int before = caller->answers;
        caller->StartCoroutine(caller->AskGet(action));
        EXPECT_TRUE(RunUntil([&] { return caller->answers > before; }));
        EXPECT_FALSE(caller->talker.isBusy);
        return caller->answer;
    }
    std::string url(const std::string& action) const { return ServerTalker::RequestUrl(action); }
    // Finds the file by the same URL and dumped body that the talker uses as its key. The
    // placeholder keeps a missing file apart from an existing but empty one.
    std::string cacheText(const std::string& action, const Json& body) const {
        return engine::Files::ReadAllText(ServerTalker::CachePath(url(action), body.dump()))
            .value_or("<no file>");
    }

    std::unique_ptr<testing_support::TestHttpServer> server;
    Caller* caller = nullptr;
};

TEST_F(ServerTalkerTest, PostSendsTheUrlAndCompactBodyByteForByteAndCachesTheAnswer) {
    struct Case {
        std::string action;
        Json body;
        std::string wire;
    };
    // Each row pins one trait of the wire text: insertion order of members, strings and numbers
    // kept apart ("3" against 30), UTF-8 sent raw while quotes are escaped, and an empty object
    // sent as "{}".
    const Case cases[] = {
        {"getListCatalog", kCatalogBody, R"({"language":"en","token":"token"})"},
        {"buyCatalog",
         Json{{"token", "token"},
              {"catalog_id_array", Json::array({"3", "7"})},
              {"catalog_price", 30}},
         R"({"token":"token","catalog_id_array":["3","7"],"catalog_price":30})"},
        {"getOneMusic", Json{{"name", "Ёлка \"x\""}}, "{\"name\":\"Ёлка \\\"x\\\"\"}"},
        {"getOfferDay", Json::object(), "{}"},
    };
    server->SetReply(Reply::Json(kAnswerA));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Drops the previous row's request, so the count of 1 and index 0 below refer to this row.
        server->ClearRequests();
        const Json resp = Post(c.action, c.body, -1);
        ASSERT_EQ(server->requestCount(), 1u);
        const auto req = server->requests()[0];
        EXPECT_EQ(req.method, "POST");
        // The token in the query comes from ServerProperties::token() and is separate from the
        // "token" member that some bodies carry.
        EXPECT_EQ(req.target,
                  "/api/Api.php?action=" + c.action + "&token=" + ServerProperties::token());
        EXPECT_EQ(req.body, c.wire);
        EXPECT_EQ(req.contentType, "application/json");
        EXPECT_EQ(resp, Json::parse(kAnswerA));

        // The cache file is named after the md5 text of "url@body" and holds indented JSON.
        const std::string file =
            dataDir + "/Responses/" + ServerTalker::md5(url(c.action) + "@" + c.wire) + ".json";
        const auto text = engine::Files::ReadAllText(file);
        ASSERT_TRUE(text.has_value());
        // A line break shows that the file is indented and not the compact wire text; the parsed
        // comparison below ignores white space.
        EXPECT_NE(text->find('\n'), std::string::npos);
        EXPECT_EQ(Json::parse(*text), Json::parse(kAnswerA));
    }
    // Pinned as a literal because the target check above calls token() itself and would pass with
    // any value.
    EXPECT_EQ(ServerProperties::token(), "qmw52k8zpxlnbc43jvhs0tyruea71do");
}

TEST_F(ServerTalkerTest, GetJsonSendsAPlainGetLogsTheAnswerAndAlwaysAsksTheNetwork) {
    server->SetReply(Reply::Json(R"({"result":[{"name":"Calm"}]})"));
    engine::LogCapture log;
    EXPECT_EQ(Get("getMusic"), Json::parse(R"({"result":[{"name":"Calm"}]})"));
    ASSERT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(server->requests()[0].method, "GET");
    EXPECT_EQ(server->requests()[0].target,
              "/api/Api.php?action=getMusic&token=" + ServerProperties::token());
    EXPECT_EQ(server->requests()[0].body, "");
    EXPECT_TRUE(log.Contains(R"(Debug {"result":[{"name":"Calm"}]})"));
    // A GET is cached too, under a key whose body part is the empty string.
    EXPECT_TRUE(engine::Files::Exists(ServerTalker::CachePath(url("getMusic"), "")));

    // No same-run shortcut for GET.
    Get("getMusic");
    EXPECT_EQ(server->requestCount(), 2u);
}

TEST_F(ServerTalkerTest, BusyHandshakeHoldsAcrossFramesAndQueuesASecondRequest) {
    // The delay keeps the first request open while the frames below run, so the waiting state can
    // be observed.
    server->SetReply(Reply::Slow(0.3, kAnswerA));
    caller->StartCoroutine(caller->Ask("getListCatalog", kCatalogBody, -1, true, true));
    // Already true with no frame run: StartCoroutine carries Ask up to its first wait, past the
    // line that claims the talker.
    EXPECT_TRUE(caller->talker.isBusy);
    // A second request of the same screen waits for the first to finish.
    caller->StartCoroutine(caller->Ask("getOfferDay", Json{{"language", "en"}}, -1, true, true));
    RunFrames(3);
    EXPECT_TRUE(caller->talker.isBusy);
    EXPECT_EQ(caller->answers, 0);
    EXPECT_TRUE(caller->talker.resp.is_null());

    ASSERT_TRUE(RunUntil([&] { return caller->answers == 2; }));
    EXPECT_FALSE(caller->talker.isBusy);
    // Only the loop after the claim counts frames, so this shows that the requests themselves
    // spanned more than the three frames run above.
    EXPECT_GT(caller->framesWaited, 3);
    const auto reqs = server->requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[0].target.find("action=getListCatalog"), std::string::npos);
    EXPECT_NE(reqs[1].target.find("action=getOfferDay"), std::string::npos);
}

TEST_F(ServerTalkerTest, NotPrioritisedWaitsOneSecondBeforeSending) {
    server->SetReply(Reply::Json(kAnswerA));
    caller->StartCoroutine(caller->Ask("getSaleAvailability", Json{{"token", "token"}}, -1,
                                       /*prioritised=*/false, false));
    // 45 frames at 1/60 s make 0.75 s, still short of the one second delay. The talker is busy
    // during the delay although nothing has been sent.
    RunFrames(45);  // 0.75 s of game time
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_TRUE(caller->talker.isBusy);
    ASSERT_TRUE(RunUntil([&] { return caller->answers == 1; }));
    EXPECT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(caller->answer, Json::parse(kAnswerA));
}

// The delay of a background request is network pacing, not a game timer: a paused game (time
// scale 0) must not hold the music sync or the sale check, nor leave the talker busy.
TEST_F(ServerTalkerTest, NotPrioritisedRequestsAndDownloadsStartWhileTheGameIsPaused) {
    server->SetReply(Reply::Json(kAnswerA));
    // With scale 0 scaled game time stands still, so a delay measured in it would never end.
    engine::Time::timeScale = 0;
    caller->StartCoroutine(caller->Ask("getSaleAvailability", Json{{"token", "token"}}, -1,
                                       /*prioritised=*/false, false));
    const std::string target = dataDir + "/track.bin";
    caller->StartCoroutine(ServerTalker::SaveFile(server->url("/music/a.mp3"), target, false));
    RunFrames(45);
    // One count covers both the request and the download: the pause must not remove their delay
    // either.
    EXPECT_EQ(server->requestCount(), 0u);
    // Both outcomes are stored first and checked only after the time scale is back at 1, so that
    // no check can end the test with the engine still paused.
    const bool answered = RunUntil([&] { return caller->answers == 1; }, 5);
    const bool downloaded = RunUntil([&] { return engine::Files::Exists(target); }, 5);
    engine::Time::timeScale = 1;
    EXPECT_TRUE(answered);
    EXPECT_TRUE(downloaded);
    EXPECT_FALSE(caller->talker.isBusy);
    EXPECT_EQ(caller->answer, Json::parse(kAnswerA));
}

TEST_F(ServerTalkerTest, OfflineWithoutCacheEndsAtOnceWithAnEmptyAnswer) {
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    // Driven directly instead of through Caller, without running a frame, so a lowered isBusy
    // proves that the request ended inside StartCoroutine. A caller must therefore raise the flag
    // before starting, not after.
    ServerTalker talker;
    talker.isBusy = true;
    caller->StartCoroutine(talker.PostJson("getListCatalog", kCatalogBody, 5, true, true));
    EXPECT_FALSE(talker.isBusy);
    EXPECT_TRUE(talker.resp.is_null());
    talker.isBusy = true;
    caller->StartCoroutine(talker.GetJson("getMusic", true));
    EXPECT_FALSE(talker.isBusy);
    EXPECT_TRUE(talker.resp.is_null());
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(ServerTalkerTest, OfflineWithACacheFromAnEarlierRunAnswersFromIt) {
    server->SetReply(Reply::Json(kAnswerA));
    Post("getListCatalog", kCatalogBody, 5);
    Get("getMusic");
    // After this the cache files remain, but their keys no longer count as up to date, so the
    // answers below come from the offline fallback and not from the same-run shortcut.
    NewRun();
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    server->ClearRequests();
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, 5), Json::parse(kAnswerA));
    // A limit of -1 rules out the shortcut but not the fallback, so offline it gives the cached
    // answer as well.
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, -1), Json::parse(kAnswerA));
    EXPECT_EQ(Get("getMusic"), Json::parse(kAnswerA));
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(ServerTalkerTest, FailuresFallBackToTheCacheAndNeverParseOrStoreTheBadAnswer) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // The 500 and 404 rows carry valid JSON objects, so only the status can reject them. The last
    // row exceeds the limit by 13 bytes: 11 for the opening {"result":" and 2 for the closing
    // quote and brace.
    const Case cases[] = {
        {"HTTP 500 with a JSON body", Reply::Status(500, R"({"result":"server error"})")},
        {"HTTP 404 with a JSON body", Reply::Status(404, R"({"result":false})")},
        {"connection dropped", Reply::Dropped()},
        {"garbage", Reply::Json("<html>Bad gateway</html>")},
        {"a JSON array", Reply::Json("[1,2,3]")},
        {"an empty answer", Reply::Json("")},
        {"an answer larger than an answer may be",
         Reply::Json(R"({"result":")" + std::string(engine::WebRequest::kAnswerBodyLimit, 'x') +
                     R"("})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name goes into the body, which gives each row its own cache key and so a start
        // without a file.
        const Json body = {{"catalogs_id", std::string(c.name)}, {"token", "token"}};
        // Without a cache file: empty.
        server->SetReply(c.reply);
        EXPECT_TRUE(Post("getImagesOneCatalog", body, 5).is_null());
        EXPECT_EQ(cacheText("getImagesOneCatalog", body), "<no file>");

        // With a cache file from an earlier run: the cached answer, and the file is untouched.
        server->SetReply(Reply::Json(kAnswerA));
        // Reaches the network despite the limit of 5, because the failure before it left the key
        // out of date; this is what creates the file.
        Post("getImagesOneCatalog", body, 5);
        const std::string before = cacheText("getImagesOneCatalog", body);
        NewRun();
        server->SetReply(c.reply);
        // First with a limit, then without one: a failure falls back to the file in both modes.
        EXPECT_EQ(Post("getImagesOneCatalog", body, 5), Json::parse(kAnswerA));
        EXPECT_EQ(Post("getImagesOneCatalog", body, -1), Json::parse(kAnswerA));
        EXPECT_EQ(cacheText("getImagesOneCatalog", body), before);
        // A failure does not make the key up to date.
        EXPECT_FALSE(ServerTalker::isRequestUpToDate(url("getImagesOneCatalog"), body.dump()));
    }
}

// A cache file is read again at every offline start: one that outgrows any answer is not written,
// and its key is not taken for up to date.
TEST_F(ServerTalkerTest, OnlyAnAnswerOfAnAnswersSizeIsCached) {
    const std::string uri = url("getListCatalog");
    const std::string body = kCatalogBody.dump();
    // The string alone has the full permitted size, so the member name and punctuation around it
    // push the answer over the limit.
    const Json huge = {{"result", std::string(ServerTalker::kMaxCachedAnswerBytes, 'x')}};
    engine::LogCapture log;
    ServerTalker::SaveResponse(huge, uri, body);
    EXPECT_FALSE(ServerTalker::isResponseSaved(uri, body));
    EXPECT_FALSE(ServerTalker::isRequestUpToDate(uri, body));
    EXPECT_TRUE(log.Contains("is not cached"));

    const Json usual = Json::parse(kAnswerA);
    // The same key again: a refused save must not keep a later answer of normal size from being
    // stored.
    ServerTalker::SaveResponse(usual, uri, body);
    EXPECT_EQ(ServerTalker::LoadLastResponse(uri, body), usual);
    EXPECT_TRUE(ServerTalker::isRequestUpToDate(uri, body));
}

// A configured local server that redirects elsewhere over plain http does not get the sign-in
// sent on: the other host receives nothing and the request fails like any other.
TEST_F(ServerTalkerTest, ASignInIsNeverRedirectedToPlainHttpOnAnotherHost) {
    const std::string address = testing_support::NonLoopbackAddress();
    if (address.empty()) GTEST_SKIP() << "this machine has no IPv4 address outside loopback";
    testing_support::TestHttpServer elsewhere(address);
    elsewhere.SetReply(Reply::Json(kAnswerA));
    const Json login = {{"email", "a@b.c"}, {"password", "hunter2"}};
    // 307 and 308 require the client to repeat the method and body, so following one would hand
    // the password to the other host.
    for (int status : {307, 308}) {
        SCOPED_TRACE(status);
        server->SetReply(Reply::Redirect(status, elsewhere.url("/api/Api.php")));
        engine::LogCapture log;
        // With the cache off, null can only mean that the request failed; no stored answer could
        // stand in for it.
        EXPECT_TRUE(Post("login", login, -1, /*cacheEnabled=*/false).is_null());
        EXPECT_TRUE(log.Contains("Redirect refused"));
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    // To this machine the redirect is followed, body and all.
    testing_support::TestHttpServer local;
    local.SetReply(Reply::Json(kAnswerB));
    server->SetReply(Reply::Redirect(307, local.url("/api/Api.php")));
    EXPECT_EQ(Post("login", login, -1, false), Json::parse(kAnswerB));
    ASSERT_EQ(local.requestCount(), 1u);
    EXPECT_EQ(local.requests()[0].body, login.dump());
}

// Whether an answer is stored depends on the request succeeding and the answer being a JSON
// object, not on what "result" says. Callers have to check for false themselves, also when the
// answer comes from the cache.
TEST_F(ServerTalkerTest, ErrorAnswersThatAreJsonObjectsAreCachedLikeAnyOther) {
    server->SetReply(Reply::Json(R"({"result":false})"));
    EXPECT_EQ(Post("buyCatalog", Json{{"token", "token"}}, -1), Json::parse(R"({"result":false})"));
    EXPECT_EQ(Json::parse(cacheText("buyCatalog", Json{{"token", "token"}})),
              Json::parse(R"({"result":false})"));
}

TEST_F(ServerTalkerTest, TimeCapOfFiveSecondsFallsBackToTheCache) {
    server->SetReply(Reply::Json(kAnswerA));
    Post("getListCatalog", kCatalogBody, 5);
    NewRun();
    // Nine seconds lie well past the cap of five, and the other answer would show up if the
    // request were awaited to its end.
    server->SetReply(Reply::Slow(9, kAnswerB));
    engine::LogCapture log;
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, 5), Json::parse(kAnswerA));
    // One request from before NewRun and one after it: the server's list is not cleared in
    // between.
    EXPECT_EQ(server->requestCount(), 2u);  // it was asked, and abandoned
    EXPECT_GE(log.Count(engine::LogLevel::Warning), 1);
}

TEST_F(ServerTalkerTest, TimeCapAppliesOnlyWithACacheFileAndANonNegativeLimit) {
    // No cache file yet: a slow answer is awaited even with a limit of 1 s.
    server->SetReply(Reply::Slow(2, kAnswerA));
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, 1), Json::parse(kAnswerA));
    NewRun();
    // Limit -1 with a cache file: the network is asked and awaited without a cap.
    server->SetReply(Reply::Slow(2, kAnswerB));
    // Two seconds would exceed a limit of 1, but -1 means no cap. The success also overwrites the
    // file, which now holds the second answer.
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, -1), Json::parse(kAnswerB));
    NewRun();
    // Limit 1 with a cache file: capped.
    server->SetReply(Reply::Slow(3, kAnswerA));
    // The file from the previous step wins over the reply that needs 3 s, so the second answer is
    // expected and not the one the server is sending.
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, 1), Json::parse(kAnswerB));
}

TEST_F(ServerTalkerTest, SameRunShortcutAnswersFromTheFileWithoutTraffic) {
    server->SetReply(Reply::Json(kAnswerA));
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, 5), Json::parse(kAnswerA));
    ASSERT_EQ(server->requestCount(), 1u);
    // Changing the reply makes a stale answer visible: getting the first one back proves that it
    // came from the file.
    server->SetReply(Reply::Json(kAnswerB));
    engine::LogCapture log;
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, 5), Json::parse(kAnswerA));
    EXPECT_EQ(server->requestCount(), 1u);
    EXPECT_TRUE(log.Contains("Skipping request because cached one is available"));

    // With no limit the network is always asked; the file only serves as a fallback.
    log.Clear();
    EXPECT_EQ(Post("getListCatalog", kCatalogBody, -1), Json::parse(kAnswerB));
    EXPECT_EQ(server->requestCount(), 2u);
    EXPECT_FALSE(log.Contains("Skipping request"));

    // The first request of a new run always tries the network.
    NewRun();
    // The limit of 5 allows the shortcut and a file exists, yet the count rises from 2 to 3
    // because the key is not up to date in the new run.
    Post("getListCatalog", kCatalogBody, 5);
    EXPECT_EQ(server->requestCount(), 3u);
}

TEST_F(ServerTalkerTest, InvalidationMatchesTheIdenticalBodyOnly) {
    server->SetReply(Reply::Json(kAnswerA));
    const std::string action = "getImagesOneCatalog";
    Post(action, Json{{"catalogs_id", "5"}, {"token", "token"}}, 5);
    // Answered by the same-run shortcut, which is why the count stays at 1. The steps below use
    // the same call to see whether the key is still up to date.
    Post(action, Json{{"catalogs_id", "5"}, {"token", "token"}}, 5);
    ASSERT_EQ(server->requestCount(), 1u);

    // The same members in another order are another key: nothing is invalidated.
    ServerTalker::invalidateRequest(action, Json{{"token", "token"}, {"catalogs_id", "5"}});
    Post(action, Json{{"catalogs_id", "5"}, {"token", "token"}}, 5);
    EXPECT_EQ(server->requestCount(), 1u);

    // A body built again with the same members in the same order invalidates it.
    ServerTalker::invalidateRequest(action, Json{{"catalogs_id", "5"}, {"token", "token"}});
    Post(action, Json{{"catalogs_id", "5"}, {"token", "token"}}, 5);
    EXPECT_EQ(server->requestCount(), 2u);

    // Saved several times, invalidated once: back to the network.
    Post(action, Json{{"catalogs_id", "5"}, {"token", "token"}}, -1);
    Post(action, Json{{"catalogs_id", "5"}, {"token", "token"}}, -1);
    ServerTalker::invalidateRequest(action, Json{{"catalogs_id", "5"}, {"token", "token"}});
    Post(action, Json{{"catalogs_id", "5"}, {"token", "token"}}, 5);
    EXPECT_EQ(server->requestCount(), 5u);

    ServerTalker::invalidateAll();
    EXPECT_TRUE(ServerTalker::UpToDateResponses.empty());
}

TEST_F(ServerTalkerTest, CacheDisabledNeitherReadsNorWritesTheCache) {
    server->SetReply(Reply::Json(kAnswerA));
    const Json body = {{"token", "token"}};
    EXPECT_EQ(Post("getSaleAvailability", body, 5, /*cacheEnabled=*/false), Json::parse(kAnswerA));
    // The limit of 5 would allow the shortcut for a repeated body, but with the cache off the
    // network is asked again.
    EXPECT_EQ(Post("getSaleAvailability", body, 5, false), Json::parse(kAnswerA));
    EXPECT_EQ(server->requestCount(), 2u);
    EXPECT_FALSE(engine::Files::DirectoryExists(dataDir + "/Responses"));

    // A cache file of the same key exists, yet a failure leaves the answer empty.
    Post("getSaleAvailability", body, 5, true);
    NewRun();
    server->SetReply(Reply::Status(500, kAnswerB));
    EXPECT_TRUE(Post("getSaleAvailability", body, 5, false).is_null());
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    EXPECT_TRUE(Post("getSaleAvailability", body, 5, false).is_null());
}

TEST_F(ServerTalkerTest, BodiesDifferingOnlyOutsideAsciiShareACacheKey) {
    // The digest is written as 16 upper-case hex pairs joined by dashes, which gives 16 * 2 + 15 =
    // 47 characters.
    EXPECT_EQ(ServerTalker::md5(""), "D4-1D-8C-D9-8F-00-B2-04-E9-80-09-98-EC-F8-42-7E");
    EXPECT_EQ(ServerTalker::md5("é"), ServerTalker::md5("?"));
    EXPECT_EQ(ServerTalker::md5("€"), ServerTalker::md5("?"));
    EXPECT_EQ(ServerTalker::md5("😀"), ServerTalker::md5("?"));
    EXPECT_NE(ServerTalker::md5("é"), ServerTalker::md5("??"));
    EXPECT_EQ(ServerTalker::md5("x").size(), 47u);

    server->SetReply(Reply::Json(kAnswerA));
    Post("getOneMusic", Json{{"name", "Café"}}, 5);
    server->SetReply(Reply::Json(kAnswerB));
    engine::LogCapture log;
    // "Café" and "Cafè" both become "Caf?" in the key, so the second name gets the answer stored
    // for the first, without any traffic.
    EXPECT_EQ(Post("getOneMusic", Json{{"name", "Cafè"}}, 5), Json::parse(kAnswerA));
    EXPECT_EQ(server->requestCount(), 1u);
    EXPECT_TRUE(log.Contains("Skipping request because cached one is available"));
}

// A cache file the game cannot use gives no answer and is kept aside at once: neither read again
// at every offline start nor replaced unseen by the next answer.
TEST_F(ServerTalkerTest, AnUnusableCacheFileCountsAsNoCacheAndIsKeptAside) {
    const std::string path = ServerTalker::CachePath(url("getListCatalog"), kCatalogBody.dump());
    auto cases = testsupport::UnreadableFiles(kAnswerA, ServerTalker::kMaxCachedAnswerBytes);
    // Adds content that can be read but is not a JSON object: plain text, an array, a bare string
    // and an empty file.
    for (const char* junk : {"not json at all", "[1,2]", "\"text\"", ""})
        cases.push_back({junk, junk});
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Clears the files kept aside for the previous case as well, so the numbering below starts
        // again at 1.
        std::filesystem::remove_all(dataDir + "/Responses");
        ASSERT_TRUE(engine::Files::CreateDirectory(dataDir + "/Responses"));
        NewRun();
        // Online and failing, then offline: either way the file gives no answer.
        bad.Put(path);
        server->SetReply(Reply::Status(503, "{}"));
        EXPECT_TRUE(Post("getListCatalog", kCatalogBody, 5).is_null());
        // Put back because the failed request has already moved the first copy aside. The second
        // copy then gets the next number instead of replacing the first.
        bad.Put(path);
        engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
        EXPECT_TRUE(Post("getListCatalog", kCatalogBody, 5).is_null());
        EXPECT_TRUE(bad.IntactAt(path + ".unreadable-1"));
        EXPECT_TRUE(bad.IntactAt(path + ".unreadable-2"));

        // A good answer is cached in its place; the kept files stay as they were.
        engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
        server->SetReply(Reply::Json(kAnswerB));
        // The unusable file never made the key up to date, so the request goes to the network even
        // with a limit that permits the shortcut.
        EXPECT_EQ(Post("getListCatalog", kCatalogBody, 5), Json::parse(kAnswerB));
        EXPECT_EQ(Json::parse(engine::Files::ReadAllText(path).value()), Json::parse(kAnswerB));
        EXPECT_TRUE(bad.IntactAt(path + ".unreadable-1"));
    }
}

TEST_F(ServerTalkerTest, ARoutineOutlivingItsTalkerNeverTouchesIt) {
    server->SetReply(Reply::Slow(0.2, kAnswerA));
    auto talker = std::make_unique<ServerTalker>();
    talker->isBusy = true;
    caller->StartCoroutine(talker->PostJson("getListCatalog", kCatalogBody, -1, true, true));
    RunFrames(2);
    talker.reset();  // the routine is still waiting for the answer
    // Waits until the request has reached the server, so that an answer really is on its way to a
    // routine whose talker is gone.
    ASSERT_TRUE(RunUntil([&] { return server->requestCount() == 1; }));
    RunFrames(30);  // ASan reports a use after free here if the routine writes to it
}

TEST_F(ServerTalkerTest, StoppingARequestPutsIsBusyBack) {
    server->SetReply(Reply::Slow(5, kAnswerA));
    caller->talker.isBusy = true;
    // The handle is kept to stop the routine from outside. The reply takes 5 s, so the request
    // cannot have finished by itself after two frames.
    engine::Coroutine running = caller->StartCoroutine(
        caller->talker.PostJson("getListCatalog", kCatalogBody, -1, true, true));
    RunFrames(2);
    EXPECT_TRUE(caller->talker.isBusy);
    running.Stop();
    // Checked without running another frame: the stop itself must release the flag, or every later
    // request on this talker would wait for ever.
    EXPECT_FALSE(caller->talker.isBusy);
}

TEST_F(ServerTalkerTest, SaveFileWritesOnlyASuccessfulDownload) {
    const std::string target = dataDir + "/track.bin";
    // The explicit length keeps the zero byte: 3 letters, 3 control bytes and 6 characters of "
    // music" make 12. Built from the pointer alone, the string would end after "ID3".
    const std::string bytes("ID3\0\x01\x02 music", 12);
    server->SetReply(Reply::Json(bytes));
    // SaveFile is static and gets no talker, so there is no isBusy to wait for; the test watches
    // for the file instead.
    caller->StartCoroutine(ServerTalker::SaveFile(server->url("/music/a.mp3"), target, true));
    ASSERT_TRUE(RunUntil([&] { return engine::Files::Exists(target); }));
    EXPECT_EQ(engine::Files::ReadAllText(target).value(), bytes);
    EXPECT_EQ(server->requests()[0].target, "/music/a.mp3");
    EXPECT_FALSE(caller->talker.isBusy);

    // The target still holds the earlier download, so both failures must leave its bytes alone and
    // not truncate or replace them.
    for (const Reply& failure : {Reply::Status(404, "missing"), Reply::Dropped()}) {
        server->SetReply(failure);
        server->ClearRequests();
        engine::LogCapture log;
        caller->StartCoroutine(ServerTalker::SaveFile(server->url("/music/a.mp3"), target, true));
        // A failed download leaves no file or flag to wait for, so the logged error marks its end.
        // The capture is new in each round and cannot match the previous failure.
        ASSERT_TRUE(RunUntil([&] { return log.Count(engine::LogLevel::Error) > 0; }));
        EXPECT_EQ(engine::Files::ReadAllText(target).value(), bytes);
    }

    // A track may be larger than any answer.
    const std::string track(engine::WebRequest::kAnswerBodyLimit + 1, 'm');
    server->SetReply(Reply::Json(track));
    caller->StartCoroutine(ServerTalker::SaveFile(server->url("/music/a.mp3"), target, true));
    // The file already exists from before, so the wait compares its content; a test for existence
    // would pass at once.
    ASSERT_TRUE(RunUntil([&] { return engine::Files::ReadAllText(target).value() == track; }));
}

TEST_F(ServerTalkerTest, TheAuthTokenNeverReachesTheLog) {
    ServerProperties::setAuthToken("s3cr3t-auth-0123456789");
    // The reply contains the auth token itself, and GetJson logs its answers, so this body would
    // carry the token into the log if it were written as received.
    server->SetReply(Reply::Json(R"({"result":{"token":"s3cr3t-auth-0123456789"}})"));
    engine::LogCapture log;
    Get("getMusic");
    // Makes sure that the answer was logged at all; with no entries the loop below would pass
    // without checking anything.
    EXPECT_TRUE(log.Contains("Debug "));
    for (const auto& e : log.entries()) {
        EXPECT_EQ(e.message.find("s3cr3t-auth"), std::string::npos) << e.message;
        // The API token travels in the query of the request URL, so a message that quotes the URL
        // must hide it too.
        EXPECT_EQ(e.message.find(ServerProperties::token()), std::string::npos) << e.message;
    }
    EXPECT_EQ(ServerProperties::Redact("a s3cr3t-auth-0123456789 b"), "a *** b");
}

}  // namespace
