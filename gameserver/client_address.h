#pragma once
// Which address a request comes from. Behind a TLS proxy every socket's peer is the proxy, so
// per-address limits would count all players as one; the proxy names the player in
// X-Forwarded-For. Anyone can send that header, so it is read only when the socket's peer is a
// proxy the operator listed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gs {

class TrustedProxies {
  public:
    // Entries are addresses ("10.0.0.5", "::1") or networks ("10.0.0.0/8", "fd00::/8").
    // Nothing when an entry is neither; `error` then names it.
    static std::optional<TrustedProxies> parse(const std::vector<std::string>& entries,
                                               std::string* error = nullptr);

    bool empty() const { return networks_.empty(); }
    bool contains(std::string_view address) const;

    // The client of a request whose socket peer is `peer`, given the X-Forwarded-For values
    // in the order they arrived. From a listed proxy the list is read from the right, each
    // listed proxy in it skipped, and the first other address is the client: what lies left of
    // it was written by the client itself and proves nothing. Any other peer is the client.
    std::string clientAddress(std::string_view peer,
                              const std::vector<std::string_view>& forwardedFor) const;

  private:
    struct Network {
        unsigned char bytes[16];  // IPv4 as IPv4-mapped IPv6
        int prefix;               // bits, counted in the 128-bit form
    };
    std::vector<Network> networks_;
};

// The canonical text of an address: "::ffff:1.2.3.4" becomes "1.2.3.4" (a dual-stack socket
// reports IPv4 peers that way), IPv6 in its shortest form. Nothing when it is not an address.
std::optional<std::string> canonicalAddress(std::string_view text);

}  // namespace gs
