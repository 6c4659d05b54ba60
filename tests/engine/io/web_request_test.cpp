#include "engine/io/web_request.h"

#include <gtest/gtest.h>

#include "engine/io/files.h"
#include "http_fixture.h"
#include "tests/support/temp_data_dir.h"

using engine::NetworkReachability;
using engine::WebRequest;
using engine::WebResult;
using testing_support::LocalHttpServer;
using testsupport::TempDir;

namespace {

class WebRequestTest : public ::testing::Test {
  protected:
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
    r->WaitBlocking();
    ASSERT_EQ(r->result(), WebResult::Success) << r->error();
    EXPECT_EQ(r->text(),
              "method=POST\nbody=" + body +
                  "\ncontent-type=application/json\nx-test=42\nuser-agent=DefaultBrowser");

    // A header set under another spelling replaces the default content type; a long body
    // goes through whole.
    std::string big(100000, 'x');
    auto r2 = WebRequest::Post(server.url("/echo"), big, "text/plain");
    r2->SetRequestHeader("content-type", "application/json");
    r2->WaitBlocking();
    ASSERT_EQ(r2->result(), WebResult::Success) << r2->error();
    EXPECT_NE(r2->text().find("body=" + big + "\ncontent-type=application/json\n"),
              std::string::npos);
}

TEST_F(WebRequestTest, HeadersWithLineBreaksAreRefused) {
    auto r = WebRequest::Post(server.url("/echo"), "b");
    r->SetRequestHeader("X-Test", "1\r\nX-Injected: yes");
    r->SetRequestHeader("X-Bad\nName", "1");
    r->WaitBlocking();
    ASSERT_EQ(r->result(), WebResult::Success);
    EXPECT_NE(r->text().find("x-test=\n"), std::string::npos) << r->text();
}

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
    EXPECT_EQ(b->bytes(), (std::vector<uint8_t>{0, 1, 2, 0, 255}));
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
    EXPECT_NE(r->error().find("imeout"), std::string::npos) << r->error();
}

// The frame loop pumps while the server has not answered yet: no pump may wait for it. If one
// did, this test would hang until the server's own 20 s limit instead of finishing at once.
TEST_F(WebRequestTest, PumpingNeverWaitsForTheServer) {
    auto held = WebRequest::Get(server.url("/held"));
    auto quick = WebRequest::Get(server.url("/hello"));
    held->Send();
    quick->Send();
    EXPECT_EQ(WebRequest::inFlight(), 2);
    for (int frame = 0; frame < 2000 && !quick->IsDone(); ++frame) {
        WebRequest::PumpAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(quick->result(), WebResult::Success) << "a held request does not hold up others";
    for (int frame = 0; frame < 20; ++frame) WebRequest::PumpAll();
    EXPECT_FALSE(held->IsDone());
    server.Release();
    held->WaitBlocking();
    EXPECT_EQ(held->text(), "finally");
    EXPECT_EQ(WebRequest::inFlight(), 0);
}

TEST_F(WebRequestTest, FileUrlsReadTheFile) {
    ASSERT_TRUE(engine::Files::WriteAllText(dir / "my music.mp3", "ID3 data"));
    struct Case {
        std::string url;
        WebResult result;
        std::string text;
    };
    const Case cases[] = {
        {"file://" + dir.path() + "/my music.mp3", WebResult::Success, "ID3 data"},
        {"file://" + dir.path() + "/my%20music.mp3", WebResult::Success, "ID3 data"},
        {"file://localhost" + dir.path() + "/my music.mp3", WebResult::Success, "ID3 data"},
        {"FILE://" + dir.path() + "/my music.mp3", WebResult::Success, "ID3 data"},
        {"file://" + dir.path() + "/gone.mp3", WebResult::ConnectionError, ""},
        {"file://" + dir.path(), WebResult::ConnectionError, ""},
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
    auto local = WebRequest::Get("file://" + dir.path() + "/local.txt");
    local->WaitBlocking();
    EXPECT_EQ(local->text(), "still here") << "local files do not need the network";

    WebRequest::SetReachability(NetworkReachability::ViaCarrierDataNetwork);
    auto again = WebRequest::Get(server.url("/hello"));
    again->WaitBlocking();
    EXPECT_EQ(again->result(), WebResult::Success);
}

TEST_F(WebRequestTest, AbortEndsARequestInFlight) {
    auto r = WebRequest::Get(server.url("/held"));
    r->Send();
    WebRequest::PumpAll();
    r->Abort();
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->result(), WebResult::ConnectionError);
    EXPECT_EQ(r->error(), "Request aborted");
    EXPECT_EQ(WebRequest::inFlight(), 0);
    server.Release();
}

TEST_F(WebRequestTest, ARequestDroppedByItsOwnerStillCompletesSafely) {
    WebRequest::Get(server.url("/hello"))->Send();
    WebRequest::Get("file://" + dir.path() + "/none")->Send();
    for (int i = 0; i < 2000 && WebRequest::inFlight() > 0; ++i) {
        WebRequest::PumpAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(WebRequest::inFlight(), 0);
    EXPECT_EQ(server.hits.load(), 1);
}

TEST_F(WebRequestTest, SendingTwiceIsIgnored) {
    auto r = WebRequest::Get(server.url("/hello"));
    r->Send();
    r->Send();
    r->WaitBlocking();
    EXPECT_EQ(r->text(), "hello there");
    EXPECT_EQ(server.hits.load(), 1);
}
