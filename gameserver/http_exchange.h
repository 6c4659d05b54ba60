#pragma once
// One request as the handlers see it and the reply they give, free of the network library:
// the handlers run on the worker threads and in tests without a socket.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gs {

// Bytes of a reply that is streamed rather than held whole (pictures, music).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to n bytes from offset into out; 0 at the end or on a failure.
    virtual std::size_t read(std::uint64_t offset, char* out, std::size_t n) = 0;
    // A local file reads from the page cache in microseconds and is read on the connection's
    // thread: through the workers, a few large downloads would queue ahead of every API
    // request. A source that waits on a network (a database) says false and is read on the
    // workers.
    virtual bool readsQuickly() const { return false; }
};

struct HttpRequest {
    std::string method;  // "GET", "POST", "HEAD", ...
    std::string path;    // percent-decoded, without the query
    std::string query;   // as sent, after "?"
    std::string body;
    std::string peerAddress;    // the socket's peer
    std::string clientAddress;  // the player: the peer, or what a trusted proxy forwarded
    // The conditional and range fields the file replies honour.
    std::string range;
    std::string ifRange;
    std::string ifNoneMatch;
};

struct HttpReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the body is `length` bytes of `source` from `offset` instead of `body`.
    std::shared_ptr<ByteSource> source;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // A HEAD reply: the header of the full reply, no body bytes.
    bool headOnly = false;
};

}  // namespace gs
