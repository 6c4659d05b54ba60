/*
 * Turns textual addresses into one comparable form and uses it to pick the client address of a
 * request. IPv4 is widened to IPv4-mapped IPv6, so both families share one 16-byte prefix
 * comparison. The operator's entries are parsed once into networks; later lookups only read them.
 * The client search starts at the socket's peer and moves through the forwarded hops for as long
 * as the current address is in a listed network.
 */
#include "client_address.h"

#include <boost/asio/ip/address.hpp>
#include <cstring>

namespace gs {
namespace {

namespace ip = boost::asio::ip;

std::optional<ip::address_v6> asV6(std::string_view text) {
    boost::system::error_code ec;
    auto a = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    if (a.is_v4()) return ip::make_address_v6(ip::v4_mapped, a.to_v4());
    return a.to_v6();
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> canonicalAddress(std::string_view text) {
    auto v6 = asV6(trim(text));
    if (!v6) return std::nullopt;
    if (v6->is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, *v6).to_string();
    return v6->to_string();
}

std::optional<TrustedProxies> TrustedProxies::parse(const std::vector<std::string>& entries,
                                                    std::string* error) {
    TrustedProxies out;
    for (const std::string& entry : entries) {
        std::string_view text = trim(entry);
        std::string_view addr = text;
        // -1 means no slash was given, -2 a malformed prefix. Once -2 is set, later digits leave
        // it alone, and the three-digit cap keeps the sum small.
        int prefix = -1;
        if (auto slash = text.find('/'); slash != std::string_view::npos) {
            addr = text.substr(0, slash);
            std::string_view bits = text.substr(slash + 1);
            prefix = 0;
            if (bits.empty() || bits.size() > 3) prefix = -2;
            for (char c : bits) {
                if (c < '0' || c > '9') prefix = -2;
                if (prefix >= 0) prefix = prefix * 10 + (c - '0');
            }
        }
        auto v6 = asV6(addr);
        bool isV4 = v6 && v6->is_v4_mapped() && addr.find(':') == std::string_view::npos;
        int maxBits = isV4 ? 32 : 128;
        if (!v6 || prefix == -2 || prefix > maxBits) {
            if (error) *error = "not an address or network: " + entry;
            return std::nullopt;
        }
        Network n{};
        auto bytes = v6->to_bytes();
        std::memcpy(n.bytes, bytes.data(), 16);
        n.prefix = prefix < 0 ? 128 : (isV4 ? 96 + prefix : prefix);
        out.networks_.push_back(n);
    }
    return out;
}

bool TrustedProxies::contains(std::string_view address) const {
    if (networks_.empty()) return false;
    auto v6 = asV6(trim(address));
    if (!v6) return false;
    auto bytes = v6->to_bytes();
    for (const Network& n : networks_) {
        int full = n.prefix / 8, rest = n.prefix % 8;
        if (std::memcmp(bytes.data(), n.bytes, static_cast<std::size_t>(full)) != 0) continue;
        // Besides ending whole-byte prefixes, this keeps a prefix of 128 from reading a byte past
        // the 16.
        if (rest == 0) return true;
        auto mask = static_cast<unsigned char>(0xff << (8 - rest));
        if ((bytes[static_cast<std::size_t>(full)] & mask) == (n.bytes[full] & mask)) return true;
    }
    return false;
}

std::string TrustedProxies::clientAddress(std::string_view peer,
                                          const std::vector<std::string_view>& forwardedFor) const {
    std::string client = canonicalAddress(peer).value_or(std::string(peer));
    if (!contains(client)) return client;
    // The header may come as several fields; together they are one list, oldest hop first.
    std::vector<std::string_view> hops;
    for (std::string_view field : forwardedFor) {
        std::size_t start = 0;
        // With <=, an empty field or a trailing comma still yields an empty hop, which ends the
        // walk below.
        while (start <= field.size()) {
            std::size_t comma = field.find(',', start);
            if (comma == std::string_view::npos) comma = field.size();
            hops.push_back(trim(field.substr(start, comma - start)));
            start = comma + 1;
        }
    }
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        auto hop = canonicalAddress(*it);
        // A hop that is no address cannot be told apart from a forgery: the last proxy that
        // did write a real address stays the client.
        if (!hop) return client;
        client = *hop;
        if (!contains(client)) return client;
    }
    // Every hop was a listed proxy, or there were none: the leftmost hop, or else the peer, is the
    // client.
    return client;
}

}  // namespace gs
