/*
 * Checks web requests against a local HTTP server and files in a temporary directory. Get and Post
 * only build a request; Send starts it, PumpAll delivers the results, and WaitBlocking sees a
 * single request through to its end. Each test then reads the result, code, error and body. The
 * number of requests in flight and the reachability setting are shared by all requests, so tests
 * that count them depend on earlier ones leaving nothing behind. The server's hit counter shows
 * whether traffic was sent at all.
 */
#include "engine/io/web_request.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/io/files.h"
#include "http_fixture.h"
#include "temp_dir.h"

using engine::NetworkReachability;
using engine::WebRequest;
using engine::WebResult;
using testing_support::LocalHttpServer;
using testing_support::TempDir;

namespace {

// GoogleTest builds a new fixture for every test, so each has its own server, and the exact hit
// counts below start from zero.
class WebRequestTest : public ::testing::Test {
  protected:
    // Reachability is shared, so a test that ends as not reachable would make the requests of
    // later tests fail.
    void TearDown() override {
        WebRequest::SetReachability(NetworkReachability::ViaLocalAreaNetwork);
    }
    LocalHttpServer server;
    TempDir dir;
};

}  // namespace

TEST_F(WebRequestTest, GetReturnsBodyAndCode) {
    auto r = WebRequest::Get(server.url("/hello"));
    EXPECT_FALSE(r->IsDone());
    r->Send();
    EXPECT_FALSE(r->IsDone()) << "results arrive in a later pump, never inside Send";
    r->WaitBlocking();
    EXPECT_EQ(r->result(), WebResult::Success);
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->text(), "hello there");
    EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, PostSendsRawBodyAndHeaders) {
    std::string body = R"({"language":"en","token":"token"})";
    auto r = WebRequest::Post(server.url("/echo"), body);
    r->SetRequestHeader("X-Test", "42");
    r->SetRequestHeader("User-Agent", "DefaultBrowser");
    // Send was not called: waiting on an unsent request sends it first. Many tests below rely on
    // this.
    r->WaitBlocking();
    ASSERT_EQ(r->result(), WebResult::Success) << r->error();
    // No content type was given, so application/json is the default of Post.
    EXPECT_EQ(r->text(),
              "method=POST\nbody=" + body +
                  "\ncontent-type=application/json\nx-test=42\nuser-agent=DefaultBrowser");

    // A header set under another spelling replaces the default content type; a long body
    // goes through whole.
    std::string big(100000, 'x');
    // Header names are compared without regard to case, so the later content-type has to replace
    // text/plain instead of going out as a second header.
    auto r2 = WebRequest::Post(server.url("/echo"), big, "text/plain");
    r2->SetRequestHeader("content-type", "application/json");
    r2->WaitBlocking();
    ASSERT_EQ(r2->result(), WebResult::Success) << r2->error();
    EXPECT_NE(r2->text().find("body=" + big + "\ncontent-type=application/json\n"),
              std::string::npos);
}

// A line break in a name or a value would let it start a header of its own. Just the offending
// headers are dropped: the request still goes out, and the server sees an empty X-Test.
TEST_F(WebRequestTest, HeadersWithLineBreaksAreRefused) {
    auto r = WebRequest::Post(server.url("/echo"), "b");
    r->SetRequestHeader("X-Test", "1\r\nX-Injected: yes");
    r->SetRequestHeader("X-Bad\nName", "1");
    r->WaitBlocking();
    ASSERT_EQ(r->result(), WebResult::Success);
    EXPECT_NE(r->text().find("x-test=\n"), std::string::npos) << r->text();
}

// A status such as 404 is an answer and not a failed connection: the error holds the status line,
// and the body stays readable, even when it is empty.
TEST_F(WebRequestTest, ErrorStatusIsAProtocolErrorWithTheBodyReadable) {
    struct Case {
        std::shared_ptr<WebRequest> request;
        long code;
        std::string error;
        std::string body;
    };
    Case cases[] = {
        {WebRequest::Get(server.url("/missing")), 404, "HTTP/1.1 404 Not Found",
         "{\"result\":false,\"error\":\"no such thing\"}"},
        {WebRequest::Post(server.url("/fail"), "{}"), 500, "HTTP/1.1 500 Internal Server Error",
         "server broke"},
        {WebRequest::Get(server.url("/nowhere")), 404, "HTTP/1.1 404 Not Found", ""},
    };
    // All are started before the first wait, so their answers must not get mixed up while they are
    // in flight together.
    for (auto& c : cases) c.request->Send();  // side by side
    for (auto& c : cases) {
        c.request->WaitBlocking();
        EXPECT_EQ(c.request->result(), WebResult::ProtocolError);
        EXPECT_EQ(c.request->responseCode(), c.code);
        EXPECT_EQ(c.request->error(), c.error);
        EXPECT_EQ(c.request->text(), c.body);
    }
}

TEST_F(WebRequestTest, RedirectsAreFollowedAndBinaryBodiesKept) {
    auto r = WebRequest::Get(server.url("/moved"));
    r->WaitBlocking();
    EXPECT_EQ(r->result(), WebResult::Success);
    EXPECT_EQ(r->text(), "hello there");

    auto b = WebRequest::Get(server.url("/bytes"));
    b->WaitBlocking();
    // The zero bytes in the middle and at the start would end a C string, so the body has to be
    // kept by its length.
    EXPECT_EQ(b->bytes(), (std::vector<uint8_t>{0, 1, 2, 0, 255}));
}

namespace {

// Percent-encodes a URL so that it can travel as one query parameter; a bare & or ? in it could be
// taken for part of the outer URL. The colon, 0x3A, becomes %3A: the high four bits pick 3 and the
// low four pick A.
std::string QueryEscaped(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned because a negative char would be out of range for isalnum and would index
    // outside the hex table.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

// Each hop is checked before it is taken: plain http may lead only to this machine, so a body
// sent to a local server never travels unencrypted to another host.
TEST_F(WebRequestTest, RedirectsLeadOnlyToHttpsOrThisMachine) {
    // Builds an address at which the test server answers with the given status and sends the
    // client on to the given target.
    const auto via = [&](int status, const std::string& to) {
        return server.url("/go?status=" + std::to_string(status) + "&to=" + QueryEscaped(to));
    };
    struct Case {
        int status;
        std::string to;
        std::string method;  // of the request sent
        WebResult result;
        std::string text;  // the answer, or a part of the error
    };
    // 307 and 308 must repeat the POST with its body, while 302 and 303 turn it into a GET with no
    // body or content type.
    const std::string body = R"({"login":"a","password":"b"})";
    const Case cases[] = {
        {307, server.url("/echo"), "POST", WebResult::Success,
         "method=POST\nbody=" + body + "\ncontent-type=application/json\n"},
        {308, "http://localhost:" + server.url("/echo").substr(17), "POST", WebResult::Success,
         "method=POST\nbody=" + body + "\n"},
        {302, server.url("/echo"), "POST", WebResult::Success,
         "method=GET\nbody=\ncontent-type=\n"},
        {303, server.url("/echo"), "POST", WebResult::Success, "method=GET\nbody=\n"},
        {301, server.url("/echo"), "GET", WebResult::Success, "method=GET\n"},
        {307, "http://example.invalid:9/echo", "POST", WebResult::ConnectionError,
         "Redirect refused: http://example.invalid:9/echo"},
        {302, "http://127.0.0.1@example.invalid/x.png", "GET", WebResult::ConnectionError,
         "Redirect refused"},
        {302, "file:///etc/hostname", "GET", WebResult::ConnectionError, "Redirect refused"},
        {302, "ftp://127.0.0.1/x", "GET", WebResult::ConnectionError, "Redirect refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method + " to " + c.to);
        auto r = c.method == "POST" ? WebRequest::Post(via(c.status, c.to), body)
                                    : WebRequest::Get(via(c.status, c.to));
        r->WaitBlocking();
        EXPECT_EQ(r->result(), c.result) << r->error();
        // A success is judged by what the echo saw and a failure by its message, each needing to
        // contain just the expected part.
        const std::string& seen = c.result == WebResult::Success ? r->text() : r->error();
        EXPECT_NE(seen.find(c.text), std::string::npos) << seen;
    }

    // Ten hops are followed, an eleventh is not.
    auto ten = WebRequest::Get(server.url("/hops/10"));
    ten->WaitBlocking();
    EXPECT_EQ(ten->text(), "hello there") << ten->error();
    auto eleven = WebRequest::Get(server.url("/hops/11"));
    eleven->WaitBlocking();
    EXPECT_EQ(eleven->result(), WebResult::ConnectionError);
    EXPECT_NE(eleven->error().find("Too many redirects"), std::string::npos) << eleven->error();
}

// The same with a real server on another address of this machine: nothing reaches it.
TEST_F(WebRequestTest, APostRedirectedToPlainHttpElsewhereNeverArrivesThere) {
    const std::string address = testing_support::NonLoopbackAddress();
    // The test needs a second address that is not loopback; a machine without one cannot run it.
    if (address.empty()) GTEST_SKIP() << "this machine has no IPv4 address outside loopback";
    LocalHttpServer elsewhere(address);
    // 302 is included although it would drop the body: the hop itself is refused, whatever method
    // would follow.
    for (int status : {307, 308, 302}) {
        auto r = WebRequest::Post(server.url("/go?status=" + std::to_string(status) +
                                             "&to=" + QueryEscaped(elsewhere.url("/echo"))),
                                  R"({"password":"secret"})");
        r->WaitBlocking();
        EXPECT_EQ(r->result(), WebResult::ConnectionError) << status;
        EXPECT_EQ(r->text(), "") << status;
    }
    // An error on the client alone would not prove that nothing was sent; the other server's own
    // count does.
    EXPECT_EQ(elsewhere.hits.load(), 0);
}

// A body past its limit ends the request with nothing kept, whether its length was announced
// or not; at the limit it is whole.
TEST_F(WebRequestTest, BodiesPastTheirLimitFailWithNothingKept) {
    struct Case {
        size_t limit;
        size_t bytes;
        bool chunked;
        bool fits;
    };
    const size_t answer = WebRequest::kAnswerBodyLimit;
    // Sizes of 1000 and 1001 against a limit of 1000 test the exact edge. A chunked answer
    // announces no length, so there the limit can only be noticed while the bytes arrive.
    const Case cases[] = {
        {1000, 1000, false, true},         {1000, 1001, false, false},
        {1000, 1000, true, true},          {1000, 1001, true, false},
        {1000, 300000, true, false},       {answer, answer + 1, false, false},
        {answer, answer + 1, true, false}, {answer, 1 << 20, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, limit " + std::to_string(c.limit) +
                     (c.chunked ? ", chunked" : ""));
        auto r = WebRequest::Get(
            server.url("/big?bytes=" + std::to_string(c.bytes) + (c.chunked ? "&chunked=1" : "")));
        // Rows that use the standard limit leave the field alone, so they test the default and not
        // a value set here.
        if (c.limit != answer) r->maxBodyBytes = c.limit;
        r->WaitBlocking();
        if (c.fits) {
            EXPECT_EQ(r->result(), WebResult::Success) << r->error();
            EXPECT_EQ(r->text().size(), c.bytes);
        } else {
            EXPECT_EQ(r->result(), WebResult::ConnectionError);
            EXPECT_NE(r->error().find("is larger than"), std::string::npos) << r->error();
            // Bytes received before the limit was passed must be dropped too, or a caller could
            // take a partial body for a whole one.
            EXPECT_TRUE(r->text().empty());
        }
    }
}

TEST_F(WebRequestTest, RefusedConnectionIsAConnectionError) {
    auto r =
        WebRequest::Get("http://127.0.0.1:" + std::to_string(testing_support::FreePort()) + "/");
    r->WaitBlocking();
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    EXPECT_EQ(r->responseCode(), 0);
    EXPECT_FALSE(r->error().empty());
}

TEST_F(WebRequestTest, AServerSlowerThanTheTimeoutIsAConnectionError) {
    auto r = WebRequest::Get(server.url("/held"));
    r->timeout = 1;
    r->WaitBlocking();
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    // Leaves out the first letter so that both Timeout and timeout match.
    EXPECT_NE(r->error().find("imeout"), std::string::npos) << r->error();
}

// The frame loop pumps while the server has not answered yet: no pump may wait for it. If one
// did, this test would hang until the server's own 20 s limit instead of finishing at once.
TEST_F(WebRequestTest, PumpingNeverWaitsForTheServer) {
    auto held = WebRequest::Get(server.url("/held"));
    auto quick = WebRequest::Get(server.url("/hello"));
    held->Send();
    quick->Send();
    // A request counts as in flight from Send on, before any pump has run.
    EXPECT_EQ(WebRequest::inFlight(), 2);
    // The cap of 2000 rounds with 2 ms sleeps gives up after about four seconds at the least, so a
    // lost answer fails the test instead of hanging it.
    for (int frame = 0; frame < 2000 && !quick->IsDone(); ++frame) {
        WebRequest::PumpAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(quick->result(), WebResult::Success) << "a held request does not hold up others";
    // The quick request is finished by now, so these pumps have only the held one to deal with and
    // must return without completing it.
    for (int frame = 0; frame < 20; ++frame) WebRequest::PumpAll();
    EXPECT_FALSE(held->IsDone());
    server.Release();
    held->WaitBlocking();
    EXPECT_EQ(held->text(), "finally");
    EXPECT_EQ(WebRequest::inFlight(), 0);
}

TEST_F(WebRequestTest, FileUrlsReadTheFile) {
    ASSERT_TRUE(engine::Files::WriteAllText(dir / "my music.mp3", "ID3 data"));
    // A real file just outside the store: if an escaped path were decoded into a way out, the
    // request would succeed with this text.
    ASSERT_TRUE(engine::Files::WriteAllText(dir / "outside.txt", "not for the store"));
    ASSERT_TRUE(engine::Files::CreateDirectory(dir / "store"));
    const std::string store = "file://" + dir.path() + "/store/";
    struct Case {
        std::string url;
        WebResult result;
        std::string text;
    };
    // The first rows show what a file URL may look like: a space as such or as %20, localhost as
    // host, and the scheme in capitals. A missing file and a directory are both errors. In the
    // store rows an escaped dot, slash or zero byte must not form a step upwards, while a plain
    // ../ written in the URL is followed, even with %20 later in the path.
    const Case cases[] = {
        {"file://" + dir.path() + "/my music.mp3", WebResult::Success, "ID3 data"},
        {"file://" + dir.path() + "/my%20music.mp3", WebResult::Success, "ID3 data"},
        {"file://localhost" + dir.path() + "/my music.mp3", WebResult::Success, "ID3 data"},
        {"FILE://" + dir.path() + "/my music.mp3", WebResult::Success, "ID3 data"},
        {"file://" + dir.path() + "/gone.mp3", WebResult::ConnectionError, ""},
        {"file://" + dir.path(), WebResult::ConnectionError, ""},
        // A stored name is taken as written: its escapes never lead out of its directory.
        {store + "%2E%2E%2Foutside.txt", WebResult::ConnectionError, ""},
        {store + "%2e%2e%2foutside.txt", WebResult::ConnectionError, ""},
        {store + "..%2Foutside.txt", WebResult::ConnectionError, ""},
        {store + "%2E%2E/outside.txt", WebResult::ConnectionError, ""},
        {store + ".%2E/outside.txt", WebResult::ConnectionError, ""},
        {store + "%2E/..%2F..%2Foutside.txt", WebResult::ConnectionError, ""},
        {store + "..%00/outside.txt", WebResult::ConnectionError, ""},
        {store + "../my%20music.mp3", WebResult::Success, "ID3 data"},
    };
    for (const Case& c : cases) {
        auto r = WebRequest::Get(c.url);
        r->WaitBlocking();
        EXPECT_EQ(r->result(), c.result) << c.url;
        EXPECT_EQ(r->text(), c.text) << c.url;
        if (c.result != WebResult::Success) {
            EXPECT_NE(r->error().find(dir.path()), std::string::npos)
                << "the message names the file: " << r->error();
        }
    }
}

// Both failures are decided before anything is sent, which the hit count of zero confirms for the
// web request.
TEST_F(WebRequestTest, UnsupportedSchemesAndUnreachableNetworkFailWithoutTraffic) {
    auto ftp = WebRequest::Get("ftp://127.0.0.1/file");
    ftp->WaitBlocking();
    EXPECT_EQ(ftp->result(), WebResult::ConnectionError);
    EXPECT_NE(ftp->error().find("Unsupported URL"), std::string::npos);

    ASSERT_TRUE(engine::Files::WriteAllText(dir / "local.txt", "still here"));
    WebRequest::SetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(WebRequest::internetReachability(), NetworkReachability::NotReachable);
    auto web = WebRequest::Get(server.url("/hello"));
    web->WaitBlocking();
    EXPECT_EQ(web->result(), WebResult::ConnectionError);
    EXPECT_EQ(server.hits.load(), 0);
    // Reachability is still set to not reachable here, so the check must not apply to file URLs.
    auto local = WebRequest::Get("file://" + dir.path() + "/local.txt");
    local->WaitBlocking();
    EXPECT_EQ(local->text(), "still here") << "local files do not need the network";

    // A mobile data connection counts as reachable, and the change takes effect for the next
    // request without further setup.
    WebRequest::SetReachability(NetworkReachability::ViaCarrierDataNetwork);
    auto again = WebRequest::Get(server.url("/hello"));
    again->WaitBlocking();
    EXPECT_EQ(again->result(), WebResult::Success);
}

TEST_F(WebRequestTest, AbortEndsARequestInFlight) {
    auto r = WebRequest::Get(server.url("/held"));
    r->Send();
    WebRequest::PumpAll();
    // Takes effect at once: the request is done and no longer counted as in flight before another
    // pump has run.
    r->Abort();
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    EXPECT_EQ(r->error(), "Request aborted");
    EXPECT_EQ(WebRequest::inFlight(), 0);
    // Lets the server finish the answer it is still holding back, as the client has gone.
    server.Release();
}

TEST_F(WebRequestTest, ARequestDroppedByItsOwnerStillCompletesSafely) {
    // The returned pointer is the caller's only hold on the request and is gone after this
    // statement, so the request has to be kept alive elsewhere until it completes.
    WebRequest::Get(server.url("/hello"))->Send();
    WebRequest::Get("file://" + dir.path() + "/none")->Send();
    for (int i = 0; i < 2000 && WebRequest::inFlight() > 0; ++i) {
        WebRequest::PumpAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(WebRequest::inFlight(), 0);
    // One hit for two requests: the file URL never goes to the server.
    EXPECT_EQ(server.hits.load(), 1);
}

TEST_F(WebRequestTest, SendingTwiceIsIgnored) {
    auto r = WebRequest::Get(server.url("/hello"));
    r->Send();
    r->Send();
    r->WaitBlocking();
    EXPECT_EQ(r->text(), "hello there");
    // The second Send must neither start another transfer nor disturb the first, so the server
    // sees a single request.
    EXPECT_EQ(server.hits.load(), 1);
}
