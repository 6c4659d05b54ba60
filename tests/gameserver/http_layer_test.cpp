// The HTTP layer under clients that misbehave: slow, silent, oversized, compressed, forwarded.
#include <brotli/encode.h>
#include <signal.h>
#include <zlib.h>

#include <fstream>
#include <thread>

#include "raw_client.h"
#include "server_fixture.h"
#include "server_process.h"

namespace gstest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives the server with hand-written requests over raw sockets, and with httplib clients where
// ordinary ones will do: stalled and trickled requests, compressed and endless bodies, connection
// caps, forwarded addresses, health, ranges and pipelining. Fixtures override `configure` to
// tighten or lift limits, or `openDatabase` to put in a database that can be switched off.
// BodyBombs runs the server as a separate process, so that its peak memory can be read apart from
// the test's own. `apiTarget` and `postRequest` build the request text that most of the raw tests
// send.
std::string apiTarget(const std::string& action) {
    return "/api/Api.php?action=" + action + "&token=" + kAppToken;
}

std::string postRequest(const std::string& action, const std::string& body,
                        const std::string& extraHeaders = "") {
    // `extraHeaders` is pasted between complete lines, so each header in it must end with its own
    // CRLF. "Connection: close" asks the server to hang up after the reply, which makes the end of
    // the stream the end of the answer.
    return "POST " + apiTarget(action) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

const std::string kCatalogue = R"({"language":"en","token":"token"})";

// ---------------------------------------------------------------------------------------------
// Slow, silent and stalled clients.

class SlowClients : public ServerFixture {
  protected:
    // All 200 connections come from one address, so the cap for an address must not get in the
    // way.
    void configure() override { config.maxConnectionsPerAddress = 0; }
};

TEST_F(SlowClients, DoNotDelayANormalRequestWhileTwoHundredAreConnected) {
    std::int64_t cat = admin->ensureCategory("Big", 0);
    // A reply of over 1 MiB does not fit the buffers of a client that never reads, so the server
    // is left with an unfinished write.
    std::string big = "\x89PNG\r\n\x1a\n" + std::string(1 << 20, 'x');
    admin->addPicture(cat, "big", big, "png");
    Reply pics = post("getImagesOneCatalog", {{"catalogs_id", cat}, {"token", "token"}});
    std::string picture =
        pics.result()[0]["image"].get<std::string>().substr(server->api().publicUrl().size());

    // Each kind holds what a thread-per-connection server would give a thread to.
    std::vector<RawConnection> stalled;
    // `i % 4` deals the four kinds out evenly, 50 connections of each.
    for (int i = 0; i < 200; ++i) {
        RawConnection c(server->port(), "127.0.0.1", 4096);
        ASSERT_TRUE(c.connected());
        switch (i % 4) {
            case 0:  // connected, never a byte
                break;
            case 1:  // half a header
                c.send("POST " + apiTarget("getListCatalog") + " HTTP/1.1\r\nHost: x\r\n");
                break;
            case 2:  // a header and a body that stops short
                c.send("POST " + apiTarget("getListCatalog") +
                       " HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n{\"lang");
                break;
            case 3:  // asks for 1 MiB and never reads
                c.send("GET " + picture + " HTTP/1.1\r\nHost: x\r\n\r\n");
                break;
        }
        // Kept in the vector so that the connections stay open while the normal requests run.
        stalled.push_back(std::move(c));
    }
    for (int i = 0; i < 5; ++i) {
        httplib::Client normal("127.0.0.1", server->port());
        // Short timeouts turn a held-up server into a failed request instead of a long wait.
        normal.set_connection_timeout(1, 0);
        normal.set_read_timeout(1, 0);
        auto started = Clock::now();
        auto r = normal.Post(path("getListCatalog").c_str(), kCatalogue, "application/json");
        ASSERT_TRUE(r) << "request " << i << ": " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
        EXPECT_LT(Clock::now() - started, 1s);
    }
}

class SignInBurst : public ServerFixture {
  protected:
    // One password hash at a time and no throttle: a burst of sign-ins queues for seconds.
    void configure() override {
        config.passwordCost.concurrency = 1;
        // 80 wrong passwords stay far below 1000, so the throttle turns none of them away before
        // its hash.
        config.loginFailuresPerAccount = 1000;
        config.loginFailuresPerAddress = 1000;
    }
};

TEST_F(SignInBurst, DoesNotHoldUpTheCatalogue) {
    registerPlayer("burst@example.com");
    std::vector<std::thread> guesses;
    std::atomic<int> answered{0};
    for (int i = 0; i < 80; ++i)
        guesses.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server->port());
            // The last guess waits behind all the others' hashes, hence a minute here against the
            // one second allowed to the catalogue requests.
            c.set_read_timeout(60, 0);
            Json body = {{"email", "burst@example.com"},
                         {"password", numbered("guess-", i)},
                         {"languages", "en"}};
            // Any reply counts, a refused password included; the total of 80 at the end shows that
            // no queued sign-in was dropped.
            if (c.Post(path("login").c_str(), body.dump(), "application/json")) ++answered;
        });
    std::this_thread::sleep_for(100ms);  // the guesses are queued for the hash by now
    for (int i = 0; i < 3; ++i) {
        httplib::Client normal("127.0.0.1", server->port());
        normal.set_read_timeout(1, 0);
        auto r = normal.Post(path("getListCatalog").c_str(), kCatalogue, "application/json");
        ASSERT_TRUE(r) << "request " << i << ": " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
    }
    for (auto& t : guesses) t.join();
    EXPECT_EQ(answered, 80);
}

class Deadlines : public ServerFixture {
  protected:
    // One second each, so that whichever deadline applies to a case falls well inside the test's
    // five seconds.
    void configure() override {
        config.headerTimeoutSec = 1;
        config.bodyTimeoutSec = 1;
        config.keepAliveTimeoutSec = 1;
    }
};

// A single thread plays all the cases side by side. It sends each opening part, then in passes
// about 100 ms apart feeds the trickles and second parts and collects whatever the server sends,
// until every connection is closed or five seconds are over.
TEST_F(Deadlines, CloseConnectionsThatDoNotFinishTheirRequestInTime) {
    struct Case {
        const char* what;
        std::string first;    // sent at once
        std::string trickle;  // then one byte of this every 100 ms
        std::string later;    // sent after 300 ms
        bool answered;        // a reply is expected before the close
    };
    struct Live {
        RawConnection conn;
        bool closed = false;
        std::string got;
    };
    const std::string health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    const Case cases[] = {
        {"silent from the start", "", "", "", false},
        {"a header trickled a byte at a time", "GET /health HTTP/1.1\r\n", std::string(200, 'X'),
         "", false},
        {"a body short of its length",
         "POST " + apiTarget("getListCatalog") + " HTTP/1.1\r\nContent-Length: 100\r\n\r\n{", "",
         "", false},
        {"idle after a reply", health, "", "", true},
        {"a header in two parts within the deadline", "GET /health HTTP/1.1\r\n", "",
         "Host: x\r\n\r\n", true},
    };
    std::vector<Live> live(std::size(cases));
    for (std::size_t i = 0; i < live.size(); ++i) {
        live[i].conn = RawConnection(server->port());
        ASSERT_TRUE(live[i].conn.connected());
        if (!cases[i].first.empty()) live[i].conn.send(cases[i].first);
    }
    auto started = Clock::now();
    std::size_t tick = 0;
    bool laterSent = false;
    // Every case is closed by its deadline (1 s) or the keep-alive time after its reply; the
    // trickle alone would have kept going for 20 s.
    while (Clock::now() - started < 5s) {
        bool allClosed = true;
        for (std::size_t i = 0; i < live.size(); ++i) {
            const Case& c = cases[i];
            Live& l = live[i];
            if (l.closed) continue;
            allClosed = false;
            // `tick` indexes the trickle, so a case with an empty one sends nothing here. The
            // bytes are all 'X' without a line end, so that header never completes however long it
            // goes on.
            if (tick < c.trickle.size()) l.conn.send(std::string(1, c.trickle[tick]));
            if (!laterSent && Clock::now() - started > 300ms && !c.later.empty())
                l.conn.send(c.later);
            pollfd p{l.conn.fd(), POLLIN, 0};
            // Reads until nothing more is waiting. The wait of 1 ms keeps one quiet connection
            // from delaying the others.
            while (::poll(&p, 1, 0) > 0) {
                char buf[4096];
                ssize_t n = ::recv(l.conn.fd(), buf, sizeof buf, 0);
                // 0 is an orderly close and a negative result an error such as a reset; either way
                // the server has let go.
                if (n <= 0) {
                    l.closed = true;
                    break;
                }
                l.got.append(buf, static_cast<std::size_t>(n));
            }
        }
        if (Clock::now() - started > 300ms) laterSent = true;
        if (allClosed) break;
        ++tick;
        std::this_thread::sleep_for(100ms);
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_TRUE(live[i].closed) << cases[i].what;
        // 0 stands for no status line at all: a request that was never finished is expected to be
        // closed without a reply.
        EXPECT_EQ(statusOf(live[i].got), cases[i].answered ? 200 : 0)
            << cases[i].what << ": " << live[i].got;
    }
}

// ---------------------------------------------------------------------------------------------
// Request bodies: the limit holds for what the body would decode to.

std::string gzipOfZeros(std::size_t size) {
    z_stream z{};
    // Window bits of 31 are 15 for a 32 KiB window plus 16, which makes zlib write a gzip header
    // and trailer instead of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0'), out(1 << 20, '\0');
    std::string result;
    // Feeds whole MiB blocks and then makes one pass without input to finish the stream. For 48
    // MiB, `fed` takes the values 0 to 47 MiB with data and 48 MiB as the last pass, which is why
    // the condition is <= and not <. A size that is not a whole number of MiB is rounded down.
    for (std::size_t fed = 0; fed <= size; fed += zeros.size()) {
        bool last = fed + zeros.size() > size;
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
        // A completely filled output buffer may mean that more is pending, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            result.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
        if (last) break;
    }
    deflateEnd(&z);
    return result;
}

std::string brotliOfZeros(std::size_t size) {
    BrotliEncoderState* s = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    BrotliEncoderSetParameter(s, BROTLI_PARAM_QUALITY, 5);
    // A 24-bit window, about 16 MiB, lets long runs of zeros shrink to very little.
    BrotliEncoderSetParameter(s, BROTLI_PARAM_LGWIN, 24);
    std::string zeros(1 << 20, '\0'), result;
    std::size_t fed = 0;
    for (;;) {
        // Blocks go in until `size` is reached, so here a partial MiB is rounded up. The pass
        // after that has no input and only finishes the stream.
        bool last = fed >= size;
        std::size_t availIn = last ? 0 : zeros.size();
        const auto* in = reinterpret_cast<const std::uint8_t*>(zeros.data());
        // The encoder moves `in` and `out` and lowers both counts itself. What it wrote in a round
        // is therefore the buffer size less `availOut`, and the loop goes on while input is left
        // or output is held back.
        do {
            std::uint8_t buf[65536];
            std::size_t availOut = sizeof buf;
            std::uint8_t* out = buf;
            BrotliEncoderCompressStream(s,
                                        last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS,
                                        &availIn, &in, &availOut, &out, nullptr);
            result.append(reinterpret_cast<char*>(buf), sizeof buf - availOut);
        } while (availIn > 0 || BrotliEncoderHasMoreOutput(s));
        if (last && BrotliEncoderIsFinished(s)) break;
        fed += zeros.size();
    }
    BrotliEncoderDestroyInstance(s);
    return result;
}

// The most memory the process has held, in bytes.
std::size_t peakMemory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // VmHWM is Linux's high-water mark of resident memory, given in kB, hence the factor of 1024.
    // The label is six characters long, and stoull skips the blanks after it.
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    // Without such a line the result is 0, which the caller rules out before it compares anything.
    return 0;
}

// Compares the server's peak memory before and after the hostile bodies. A high-water mark does
// not fall again, so a buffer that was allocated and freed within one request still shows.
TEST(BodyBombs, CompressedAndEndlessBodiesAreRefusedWithoutTheServerGrowing) {
    // The server may close while a body is still being written; without this the resulting SIGPIPE
    // would end the test.
    signal(SIGPIPE, SIG_IGN);
    auto dir = makeTempDir("bombs");
    ServerProcess server({"--data-dir", dir.string()});
    auto normalRequest = [&] {
        RawConnection c(server.port());
        c.send(postRequest("getListCatalog", kCatalogue));
        return statusOf(c.receive());
    };
    // Runs before the first reading, so that what an ordinary request needs is already part of
    // `before`.
    ASSERT_EQ(normalRequest(), 200);
    std::size_t before = peakMemory(server.pid());
    ASSERT_GT(before, 0u);

    const std::string brotli = brotliOfZeros(1000u << 20);  // 1000 MiB
    const std::string gzip = gzipOfZeros(48u << 20);        // within the 64 KiB limit sent
    // Both bodies are small as sent, so a check of the received length alone would let them
    // through.
    ASSERT_LT(brotli.size(), 4096u);
    ASSERT_LT(gzip.size(), 64u * 1024);
    // Wraps the data as one chunk, its length in hexadecimal, followed by the empty chunk that
    // ends the body.
    auto chunked = [](const std::string& data) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", data.size());
        return size + data + "\r\n0\r\n\r\n";
    };
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // A compressed content type of body gets 415, while a transfer coding the server does not take
    // gets 501. The last case announces 1 GiB but sends a single byte, so it must be refused on
    // its header, without waiting for the rest.
    const Case cases[] = {
        {"brotli", postRequest("getListCatalog", brotli, "Content-Encoding: br\r\n"), 415},
        {"gzip", postRequest("getListCatalog", gzip, "Content-Encoding: gzip\r\n"), 415},
        {"gzip as a transfer coding",
         "POST " + apiTarget("getListCatalog") +
             " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunked(gzip),
         501},
        {"a gigabyte announced",
         "POST " + apiTarget("getListCatalog") +
             " HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n{",
         413},
    };
    for (const Case& c : cases) {
        RawConnection conn(server.port());
        conn.send(c.request);
        EXPECT_EQ(statusOf(conn.receive()), c.status) << c.what;
    }

    // Chunks without end: sent until the refusal arrives, at most 1 GiB.
    {
        RawConnection conn(server.port());
        conn.send("POST " + apiTarget("getListCatalog") +
                  " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Hexadecimal 10000 is 65536, the number of spaces that follow. Spaces are legal padding
        // in JSON, so size is the only ground for refusing them.
        const std::string oneChunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
        std::size_t sent = 0;
        std::string reply;
        while (sent < (1u << 30)) {
            // Waits for either direction: readable means that the refusal may have arrived,
            // writable that the next chunk can go out.
            pollfd p{conn.fd(), POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            if (p.revents & POLLIN) {
                reply = conn.receive(500ms);
                break;
            }
            // A failed send can mean that the server answered and closed, so the reply is still
            // looked for.
            if (!conn.send(oneChunk)) {
                reply = conn.receive(500ms);
                break;
            }
            sent += oneChunk.size();
        }
        EXPECT_EQ(statusOf(reply), 413) << "after " << sent << " bytes sent";
        // The refusal cannot stop the sender at once, since chunks also pile up in socket buffers
        // on the way. 64 MiB leaves room for that and is still far from the 1 GiB at which the
        // loop would end by itself.
        EXPECT_LT(sent, 64u << 20);
    }

    std::size_t after = peakMemory(server.pid());
    // Unpacking the gzip body in full would take 48 MiB, and the brotli one 1000 MiB, so a rise of
    // less than 8 MiB rules out both.
    EXPECT_LT(after, before + (8u << 20)) << "peak grew from " << before << " to " << after;
    EXPECT_EQ(normalRequest(), 200);
}

// ---------------------------------------------------------------------------------------------
// Connections per address and the address of a request behind a proxy.

class ConnectionCap : public ServerFixture {
  protected:
    void configure() override {
        config.maxConnectionsPerAddress = 3;
        config.trustedProxies = {"127.0.0.3"};
    }
    // Works on a connection that is already open, so a caller can open several first and use them
    // afterwards.
    int healthFrom(RawConnection& c) {
        c.send("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        return statusOf(c.receive());
    }
};

TEST_F(ConnectionCap, OneAddressHoldsAtMostItsShareAndAProxyIsNotCapped) {
    std::vector<RawConnection> held;
    for (int i = 0; i < 3; ++i) held.emplace_back(server->port());
    RawConnection fourth(server->port());
    EXPECT_TRUE(fourth.closedByPeer(2s)) << "a fourth connection from one address is closed";
    // The newcomer is the one turned away; a connection that was there before keeps its place.
    EXPECT_FALSE(held[0].closedByPeer(100ms));

    RawConnection other(server->port(), "127.0.0.2");
    EXPECT_EQ(healthFrom(other), 200) << "another address is not held back";

    held[0].close();
    int status = 0;
    // The server notices the close in its own time, so a refusal right after it is not yet a
    // failure. 40 attempts with pauses of 50 ms give it about two seconds.
    for (int attempt = 0; attempt < 40 && status != 200; ++attempt) {
        RawConnection again(server->port());
        status = healthFrom(again);
        if (status != 200) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(status, 200) << "a closed connection frees its place";

    std::vector<RawConnection> viaProxy;
    // All eight are open before the first request is sent, well over the cap of 3 that holds for
    // other addresses.
    for (int i = 0; i < 8; ++i) viaProxy.emplace_back(server->port(), "127.0.0.3");
    for (auto& c : viaProxy) EXPECT_EQ(healthFrom(c), 200);
}

class BehindProxy : public ServerFixture {
  protected:
    void configure() override {
        config.trustedProxies = {"127.0.0.2"};
        // With one registration for each address, a second attempt shows by its result which
        // address the server counted it under.
        config.registrationsPerAddressPerHour = 1;
    }
    // The errorType of a registration, or "ok".
    std::string registerFrom(const char* source, const std::string& forwardedFor) {
        // A new email for every call, so that a refusal comes from the address allowance and not
        // from an account that exists already.
        static int n = 0;
        Json body = {{"email", numbered("p", ++n) + "@example.com"},
                     {"password", "secret-1"},
                     {"languages", "en"}};
        RawConnection c(server->port(), source);
        c.send(postRequest("reg", body.dump(), "X-Forwarded-For: " + forwardedFor + "\r\n"));
        std::string raw = c.receive(5000ms);
        // Parsing without exceptions: text that is not JSON yields a discarded value, and the raw
        // reply then appears in the failed comparison.
        Json j = Json::parse(bodyOf(raw), nullptr, false);
        if (j.is_discarded()) return "no answer: " + raw;
        if (j["result"].value("result", false)) return "ok";
        return j["result"].value("errorType", "?");
    }
};

TEST_F(BehindProxy, ForwardedForIsTheClientOnlyFromATrustedProxy) {
    // Through the proxy each forwarded client has its own allowance of one registration.
    EXPECT_EQ(registerFrom("127.0.0.2", "203.0.113.7"), "ok");
    EXPECT_EQ(registerFrom("127.0.0.2", "203.0.113.7"), "too_many_attempts");
    EXPECT_EQ(registerFrom("127.0.0.2", "198.51.100.9"), "ok");
    // An address the client wrote before the proxy's entry changes nothing.
    EXPECT_EQ(registerFrom("127.0.0.2", "198.51.100.77, 203.0.113.7"), "too_many_attempts");
    // Anyone else's header is ignored: the socket's address counts.
    EXPECT_EQ(registerFrom("127.0.0.4", "192.0.2.1"), "ok");
    // The header names a different client, but the socket's address is the same as in the call
    // before, so its allowance is used up.
    EXPECT_EQ(registerFrom("127.0.0.4", "192.0.2.2"), "too_many_attempts");
}

// ---------------------------------------------------------------------------------------------
// The listening port, the health check and the protocol's corners.

class HttpLayer : public ServerFixture {};

TEST_F(HttpLayer, ASecondServerOnATakenPortRefusesToStart) {
    for (const char* host : {"127.0.0.1", "0.0.0.0"}) {
        gs::Config second = config;
        second.host = host;
        second.port = server->port();
        gs::HttpServer other(second, *db);
        EXPECT_FALSE(other.start()) << host;
    }
    EXPECT_EQ(get("getMusic").status, 200) << "the first server goes on";
}

// Passes everything on to a real database until `down` is set; from then on `transaction` throws
// before the inner database is touched. The engine's name and migration steps stay available
// either way. The flag is atomic because the test sets it while the server is running.
class SwitchableDatabase : public gs::Database {
  public:
    explicit SwitchableDatabase(std::unique_ptr<gs::Database> inner) : inner_(std::move(inner)) {}
    void transaction(gs::TxKind kind, const std::function<void(gs::Tx&)>& fn) override {
        if (down) throw std::runtime_error("connection refused");
        inner_->transaction(kind, fn);
    }
    std::string engineName() const override { return inner_->engineName(); }
    std::vector<std::string> migrationSteps() const override { return inner_->migrationSteps(); }
    std::atomic<bool> down{false};

  private:
    std::unique_ptr<gs::Database> inner_;
};

class Health : public ServerFixture {
  protected:
    std::unique_ptr<gs::Database> openDatabase() override {
        auto db = std::make_unique<SwitchableDatabase>(ServerFixture::openDatabase());
        // Ownership goes to the caller, so this plain pointer is good only as long as the returned
        // database lives.
        switchable = db.get();
        return db;
    }
    SwitchableDatabase* switchable = nullptr;
};

TEST_F(Health, AnswersWhetherTheDatabaseAnswers) {
    auto r = client->Get("/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(Json::parse(r->body), (Json{{"status", "ok"}}));
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
    // HEAD gives the same status without a body, and a POST is turned away with 405.
    auto head = client->Head("/health");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    auto posted = client->Post("/health", "", "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 405);

    // The server keeps running, so the changed answer shows that each check really asks the
    // database.
    switchable->down = true;
    r = client->Get("/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(Json::parse(r->body)["status"], "database unavailable");
}

TEST_F(HttpLayer, MalformedAndOversizedRequestsGetAStatusNotASilentClose) {
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // The sizes lie just past their limits: 9000 bytes of header against 8192, and 70000 of body
    // against 65536. In the chunked case the lengths are hexadecimal: 10 is the 16 characters of
    // the language field with its brace, F the 15 of the token field. The chunks split the JSON
    // between its parts, so it parses only once they are joined.
    const Case cases[] = {
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"a header past 8 KiB",
         "GET /health HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n", 431},
        {"a body past the limit", postRequest("getListCatalog", std::string(70000, ' ')), 413},
        {"an unknown path", "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
        {"a method the endpoint does not take",
         "DELETE " + apiTarget("getMusic") + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         405},
        {"a body in chunks within the limit",
         "POST " + apiTarget("getListCatalog") +
             " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
             "10\r\n{\"language\":\"en\"\r\n2\r\n, "
             "\r\nF\r\n\"token\":\"token\"\r\n1\r\n}\r\n0\r\n\r\n",
         200},
    };
    for (const Case& c : cases) {
        // A new connection for each case, as the server may close one after an error.
        RawConnection conn(server->port());
        conn.send(c.request);
        EXPECT_EQ(statusOf(conn.receive()), c.status) << c.what;
    }
}

TEST_F(HttpLayer, KeepAlivePipeliningAndExpectContinue) {
    // Two requests in one write are answered in order on the one connection.
    RawConnection pipelined(server->port());
    // No "Connection: close" here, so the connection stays open for the second request, which does
    // ask for the close and so ends the read.
    const std::string music = "GET " + apiTarget("getMusic") + " HTTP/1.1\r\nHost: x\r\n\r\n";
    pipelined.send(music + "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string both = pipelined.receive();
    // Searching from 1 skips the status line at the very start and finds that of the second reply.
    auto second = both.find("HTTP/1.1", 1);
    ASSERT_NE(second, std::string::npos) << both;
    EXPECT_EQ(statusOf(both), 200);
    EXPECT_EQ(statusOf(both.substr(second)), 200);
    EXPECT_NE(both.find(R"({"status":"ok"})"), std::string::npos);

    // A client that asks before sending its body is told to go on at once, not after its own
    // wait runs out (a second for libcurl).
    RawConnection asking(server->port());
    asking.send("POST " + apiTarget("getListCatalog") +
                " HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
                std::to_string(kCatalogue.size()) + "\r\nConnection: close\r\n\r\n");
    // Reads up to the blank line that ends the interim reply. The body is held back until then, so
    // a server that waited for it first would leave this empty.
    std::string interim = asking.receive(2000ms, "\r\n\r\n");
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    asking.send(kCatalogue);
    EXPECT_EQ(statusOf(asking.receive()), 200);
}

TEST_F(HttpLayer, FilesAnswerRangesAndValidators) {
    std::int64_t cat = admin->ensureCategory("Ranged", 0);
    // The 8-byte signature and ten digits make 18 bytes, the length that the Content-Range values
    // below are written with.
    const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "0123456789";
    admin->addPicture(cat, "ranged", bytes, "png");
    Reply pics = post("getImagesOneCatalog", {{"catalogs_id", cat}, {"token", "token"}});
    const std::string link =
        pics.result()[0]["image"].get<std::string>().substr(server->api().publicUrl().size());
    auto whole = client->Get(link.c_str());
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->body, bytes);
    const std::string etag = whole->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_FALSE(whole->get_header_value("Last-Modified").empty());
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");

    const std::size_t n = bytes.size();  // 18
    struct Case {
        httplib::Headers headers;
        int status;
        std::size_t first, last;  // the body's bytes, inclusive; first > last: empty
        std::string contentRange;
    };
    // A suffix longer than the file covers all of it but stays a 206, while a start at 18 or a
    // suffix of 0 selects no byte and gets 416. Several ranges, an unknown unit or a reversed
    // range are ignored, and the whole file comes with 200. If-None-Match takes a list and also
    // matches the weak form of the tag; If-Range with another tag drops the range, so that a
    // client never joins parts of two versions.
    const Case cases[] = {
        {{{"Range", "bytes=2-5"}}, 206, 2, 5, "bytes 2-5/18"},
        {{{"Range", "bytes=-3"}}, 206, 15, 17, "bytes 15-17/18"},
        {{{"Range", "bytes=10-"}}, 206, 10, 17, "bytes 10-17/18"},
        {{{"Range", "bytes=16-100"}}, 206, 16, 17, "bytes 16-17/18"},
        {{{"Range", "bytes=-100"}}, 206, 0, 17, "bytes 0-17/18"},
        {{{"Range", "bytes=18-"}}, 416, 1, 0, "bytes */18"},
        {{{"Range", "bytes=-0"}}, 416, 1, 0, "bytes */18"},
        {{{"Range", "bytes=0-1,4-5"}}, 200, 0, n - 1, ""},
        {{{"Range", "lines=0-1"}}, 200, 0, n - 1, ""},
        {{{"Range", "bytes=5-2"}}, 200, 0, n - 1, ""},
        {{{"If-None-Match", etag}}, 304, 1, 0, ""},
        {{{"If-None-Match", "\"other\", W/" + etag}}, 304, 1, 0, ""},
        {{{"If-None-Match", "\"other\""}}, 200, 0, n - 1, ""},
        {{{"Range", "bytes=2-5"}, {"If-Range", etag}}, 206, 2, 5, "bytes 2-5/18"},
        {{{"Range", "bytes=2-5"}, {"If-Range", "\"older\""}}, 200, 0, n - 1, ""},
    };
    for (const Case& c : cases) {
        std::string what = c.headers.begin()->first + ": " + c.headers.begin()->second;
        auto r = client->Get(link.c_str(), c.headers);
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(r->status, c.status) << what;
        // Both ends are inclusive, hence the + 1: 2-5 takes four bytes from offset 2.
        std::string want = c.first <= c.last ? bytes.substr(c.first, c.last - c.first + 1) : "";
        if (c.status != 416) {
            EXPECT_EQ(r->body, want) << what;
        }
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange) << what;
    }
    auto head = client->Head(link.c_str());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD must announce the length that a GET would send, 18, though its own body is empty.
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(n));
    EXPECT_TRUE(head->body.empty());
}

}  // namespace
}  // namespace gstest
