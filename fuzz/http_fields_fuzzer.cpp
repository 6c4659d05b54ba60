// The request fields the game server reads by hand rather than through its HTTP parser: the
// Range and If-None-Match fields, the query string, and X-Forwarded-For behind a trusted proxy.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client_address.h"
#include "http_files.h"
#include "http_routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::uint64_t fileSize = in.ConsumeIntegralInRange<std::uint64_t>(0, 1ull << 40);
    const std::string range = in.ConsumeRandomLengthString(64);
    const std::string etag = in.ConsumeRandomLengthString(32);
    const std::string ifNoneMatch = in.ConsumeRandomLengthString(64);
    const std::string query = in.ConsumeRandomLengthString(128);
    const std::string proxies = in.ConsumeRandomLengthString(64);
    const std::string peer = in.ConsumeRandomLengthString(40);
    std::vector<std::string> forwarded;
    while (in.remaining_bytes() > 0) forwarded.push_back(in.ConsumeRandomLengthString(64));

    const gs::ByteRange r = gs::parseRange(range, fileSize);
    if (r.kind == gs::ByteRange::Part) {
        // A part is cut from the file: it must lie inside it, first byte before last.
        if (!(r.first <= r.last && r.last < fileSize)) std::abort();
    }
    (void)gs::etagMatches(ifNoneMatch, etag);

    for (const char* name : {"action", "token", ""}) (void)gs::queryValue(query, name);
    const std::string decoded = gs::percentDecode(query, true);
    if (decoded.size() > query.size()) std::abort();

    std::vector<std::string> entries;
    for (size_t start = 0; start <= proxies.size();) {
        size_t comma = proxies.find(',', start);
        if (comma == std::string::npos) comma = proxies.size();
        entries.push_back(proxies.substr(start, comma - start));
        start = comma + 1;
    }
    std::string error;
    if (auto trusted = gs::TrustedProxies::parse(entries, &error)) {
        const std::vector<std::string_view> views(forwarded.begin(), forwarded.end());
        const std::string client = trusted->clientAddress(peer, views);
        // Each forwarded hop costs one address read: the result is never longer than its source.
        size_t longest = peer.size();
        for (const auto& f : forwarded) longest = std::max(longest, f.size());
        if (client.size() > std::max<size_t>(longest, 45)) std::abort();
    }
    return 0;
}
