// The HTTP layer's pure rules: whose address a request carries, and what a log line looks like.
#include <gtest/gtest.h>

#include "client_address.h"
#include "log.h"

namespace gstest {
namespace {

TEST(ClientAddress, ForwardedForCountsOnlyFromListedProxies) {
    auto proxies = gs::TrustedProxies::parse({"127.0.0.2", "10.0.0.0/8", "fd00::/8"});
    ASSERT_TRUE(proxies);
    // Each string in forwarded stands for one header field, which may itself hold a
    // comma-separated list, so both forms can be tested.
    struct Case {
        const char* what;
        const char* peer;
        std::vector<std::string_view> forwarded;
        const char* client;
    };
    const Case cases[] = {
        {"an unlisted peer's header is ignored", "198.51.100.4", {"203.0.113.7"}, "198.51.100.4"},
        {"a listed proxy names the client", "127.0.0.2", {"203.0.113.7"}, "203.0.113.7"},
        {"what the client wrote left of it proves nothing",
         "127.0.0.2",
         {"1.2.3.4, 203.0.113.7"},
         "203.0.113.7"},
        {"proxies in a chain are skipped from the right",
         "10.1.2.3",
         {"1.2.3.4, 203.0.113.7, 10.0.0.9"},
         "203.0.113.7"},
        {"several header fields read as one list",
         "127.0.0.2",
         {"1.2.3.4", "203.0.113.7"},
         "203.0.113.7"},
        {"a proxy that forwards nothing is the client", "127.0.0.2", {}, "127.0.0.2"},
        {"a hop that is no address stops the walk",
         "127.0.0.2",
         {"203.0.113.7, unknown"},
         "127.0.0.2"},
        {"only proxies: the leftmost", "127.0.0.2", {"10.0.0.1, 10.0.0.2"}, "10.0.0.1"},
        {"a dual-stack peer is matched as IPv4",
         "::ffff:127.0.0.2",
         {"203.0.113.7"},
         "203.0.113.7"},
        {"an IPv4-mapped client is written as IPv4",
         "127.0.0.2",
         {"::ffff:203.0.113.9"},
         "203.0.113.9"},
        {"IPv6 networks", "fd12::1", {"2001:db8::7"}, "2001:db8::7"},
        {"an address beside a network is not in it", "11.0.0.1", {"203.0.113.7"}, "11.0.0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proxies->clientAddress(c.peer, c.forwarded), c.client) << c.what;

    // An empty list is valid and trusts nobody, so even a loopback peer's header is ignored.
    auto none = gs::TrustedProxies::parse({});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->clientAddress("127.0.0.2", {"203.0.113.7"}), "127.0.0.2");
}

TEST(ClientAddress, UnusableProxyEntriesAreNamed) {
    // Prefix lengths stop at the address width: 32 bits for IPv4, 128 for IPv6, so /33 and /129
    // are each one too long.
    for (const char* bad : {"proxy.example.com", "10.0.0.0/33", "fd00::/129", "10.0.0.1/x",
                            "10.0.0.1/", "", "1.2.3.4.5"}) {
        std::string error;
        // One good entry does not rescue the list: a single bad one makes the whole parse fail.
        EXPECT_FALSE(gs::TrustedProxies::parse({"127.0.0.1", bad}, &error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
    // Spaces around an entry are tolerated, and a prefix may span the full range, from one host
    // (/128) to every IPv4 address (/0).
    EXPECT_TRUE(gs::TrustedProxies::parse({" 10.0.0.0/8 ", "::1/128", "0.0.0.0/0"}));
}

TEST(Log, LinesCarryAnIsoTimestampAndALevelAndNoForgedLines) {
    using namespace std::chrono;
    // 2026-12-25 07:53:47.123 UTC
    system_clock::time_point t{milliseconds(1798185227123LL)};
    EXPECT_EQ(gs::formatLogLine(t, gs::LogLevel::Info, "POST login 200 5us"),
              "2026-12-25T07:53:47.123Z INFO POST login 200 5us");
    // Newline and carriage return each become one question mark, so text taken from a request
    // cannot start a log line of its own.
    EXPECT_EQ(gs::formatLogLine(t, gs::LogLevel::Warning, "a\nERROR b\r"),
              "2026-12-25T07:53:47.123Z WARN a?ERROR b?");
    // A time before the epoch must round down to the earlier second: -1 ms is second -1 plus 999
    // ms. Rounding towards zero would give second 0 and a negative fraction.
    EXPECT_EQ(
        gs::formatLogLine(system_clock::time_point{milliseconds(-1)}, gs::LogLevel::Error, "x"),
        "1969-12-31T23:59:59.999Z ERROR x");
}

}  // namespace
}  // namespace gstest
