/*
 * Carries one client connection through its life: an optional TLS handshake, then header, body,
 * handler and reply, repeated while the connection is kept alive. Each step starts one
 * asynchronous operation whose completion starts the next, and the handler holds a shared pointer
 * that keeps the connection alive meanwhile. Socket work stays on the connection's loop; request
 * handlers and slow file reads run on worker pools and post their result back. Failures end in
 * refuse() when the client can still be told something and in abort() when it cannot.
 */
#include "http_session.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#include "http_files.h"
#include "log.h"

namespace gs {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using beast::error_code;

// Counts the connection and returns true, or leaves the count alone and returns false: with a
// limit of 2 the third open connection is refused. A limit of 0 or less caps nothing but still
// counts, so release() must follow each success.
bool AddressSlots::acquire(const std::string& address, int limit) {
    std::lock_guard lock(mu_);
    int& n = open_[address];
    if (limit > 0 && n >= limit) {
        if (n == 0) open_.erase(address);
        return false;
    }
    ++n;
    return true;
}

// Drops the entry when its count reaches zero, so the map holds addresses with open connections
// and does not grow with every client ever seen. An unknown address is ignored.
void AddressSlots::release(const std::string& address) {
    std::lock_guard lock(mu_);
    auto it = open_.find(address);
    if (it != open_.end() && --it->second <= 0) open_.erase(it);
}

namespace {

// Bytes read ahead of the parser; bodies go straight into the request, not through here.
constexpr std::size_t kReadBuffer = 32 * 1024;
// What a kept-alive connection sets aside for the next request while it waits: a game's
// request fits, and a thousand idle connections hold 4 MiB, not 32.
constexpr std::size_t kFirstRead = 4 * 1024;
// Pieces of a streamed file handed to the socket at a time.
constexpr std::size_t kChunk = 64 * 1024;
// After a refusal with the request's body still unread, what the client keeps sending is read
// and dropped for a moment, so it sees the refusal instead of a reset; a client that keeps
// sending is cut off at either bound.
constexpr std::size_t kDrainBytes = 1024 * 1024;
constexpr auto kDrainTime = std::chrono::seconds(2);

// Being thread-local, the cached text needs no lock. The reference is good until the next call on
// the same thread, which may rewrite it, so use it at once.
const std::string& dateField() {
    // One Date text per second per connection thread.
    thread_local std::time_t second = 0;
    thread_local std::string text;
    std::time_t now = std::time(nullptr);
    if (now != second) {
        second = now;
        text = httpDate(now);
    }
    return text;
}

bool iequals(beast::string_view a, beast::string_view b) {
    return beast::iequals(a, b);
}

}  // namespace

// Splits the target at the first '?' before decoding, so an encoded one stays in the path:
// "/f/a%3Fb?x=1" gives path "/f/a?b" and query "x=1". The query is left raw because queryValue()
// has to see the real separators.
HttpRequest requestOf(http::request<http::string_body>&& req, const std::string& peer,
                      const TrustedProxies& proxies) {
    HttpRequest r;
    r.method = std::string(req.method_string());
    std::string_view target(req.target().data(), req.target().size());
    auto q = target.find('?');
    r.path = percentDecode(target.substr(0, q), false);
    if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));
    r.peerAddress = peer;
    // These views point into the header fields of `req`, so the client address is worked out while
    // the request is still there. Without configured proxies the field is not even read, since any
    // client can send it.
    std::vector<std::string_view> forwarded;
    if (!proxies.empty())
        for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it)
            forwarded.emplace_back(it->value().data(), it->value().size());
    r.clientAddress = proxies.clientAddress(peer, forwarded);
    // A field the client did not send reads as an empty string.
    r.range = std::string(req[http::field::range]);
    r.ifRange = std::string(req[http::field::if_range]);
    r.ifNoneMatch = std::string(req[http::field::if_none_match]);
    r.body = std::move(req.body());
    return r;
}

namespace {

// One operation is outstanding at a time, and control passes between the loop and a worker by
// posting, so the members need no lock. A worker touches reply_ and chunk_ while the loop has
// nothing pending for this connection. When no handler holds the shared pointer any more, the
// connection destroys itself.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
  public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    Connection(SessionShared& shared, std::string peer, std::string slotAddress,
               tcp::socket socket) requires(!kTls)
        : shared_(shared),
          stream_(std::move(socket)),
          buffer_(kReadBuffer),
          peer_(std::move(peer)),
          slotAddress_(std::move(slotAddress)) {}
    // The session keeps the context it was made with: a certificate reload swaps the server's
    // context for new connections while this one goes on with the old.
    Connection(SessionShared& shared, std::string peer, std::string slotAddress, tcp::socket socket,
               std::shared_ptr<net::ssl::context> tls) requires(kTls)
        : shared_(shared),
          tls_(std::move(tls)),
          stream_(std::move(socket), *tls_),
          buffer_(kReadBuffer),
          peer_(std::move(peer)),
          slotAddress_(std::move(slotAddress)) {}
    // The one place where the slot is given back, so every way a session can end returns it
    // exactly once. shared_ must outlive the connection for this.
    ~Connection() {
        if (!slotAddress_.empty()) shared_.slots.release(slotAddress_);
    }

    // Separate from the constructor because shared_from_this() works only once a shared pointer
    // owns the object. The TLS handshake gets the header deadline for itself, and the first header
    // then gets a fresh one.
    void start() {
        if constexpr (kTls) {
            lowest().expires_after(seconds(shared_.config.headerTimeoutSec));
            stream_.async_handshake(net::ssl::stream_base::server,
                                    [self = this->shared_from_this()](error_code ec) {
                                        if (ec) return self->abort();
                                        self->readHeader(self->shared_.config.headerTimeoutSec);
                                    });
        } else {
            readHeader(shared_.config.headerTimeoutSec);
        }
    }

  private:
    // A setting of 0 or less becomes one second; a deadline of zero would expire before the
    // operation could finish.
    static std::chrono::seconds seconds(int s) { return std::chrono::seconds(std::max(s, 1)); }
    // Deadlines and the raw socket belong to the TCP layer, which lies beneath the TLS stream when
    // there is one.
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    // Between requests the connection may idle for the keep-alive time; once a byte of the next
    // request arrives, its header has the full header deadline.
    void awaitNextRequest() {
        // A client may send its next request without waiting for the reply; those bytes were read
        // along with the previous request. Waiting for more here could stall until the keep-alive
        // time ran out.
        if (buffer_.size() > 0) return readHeader(shared_.config.headerTimeoutSec);
        lowest().expires_after(seconds(shared_.config.keepAliveTimeoutSec));
        stream_.async_read_some(buffer_.prepare(kFirstRead),
                                [self = this->shared_from_this()](error_code ec, std::size_t n) {
                                    if (ec) return self->abort();
                                    self->buffer_.commit(n);
                                    self->readHeader(self->shared_.config.headerTimeoutSec);
                                });
    }

    // Makes a new parser for each request, since one parser reads one message. Both limits are set
    // before the first read, so they hold from the first byte.
    void readHeader(int deadlineSec) {
        parser_.emplace();
        parser_->header_limit(kRequestHeaderLimit);
        parser_->body_limit(shared_.config.payloadLimit);
        lowest().expires_after(seconds(deadlineSec));
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](error_code ec, std::size_t) { self->onHeader(ec); });
    }

    // Sorts the outcome in order: exceeded limits get their own status, a lost or timed-out
    // connection is closed without a reply, and other parse errors are a 400. The body checks
    // follow while nothing of the body has been asked for.
    void onHeader(error_code ec) {
        if (ec == http::error::header_limit) return refuse(431, "request header too large");
        if (ec == http::error::body_limit) return refuse(413, "request body too large");
        if (ec == http::error::bad_transfer_encoding) return refuse(400, "malformed request");
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::operation_aborted || ec == net::error::connection_reset ||
            ec == net::error::eof || ec == net::ssl::error::stream_truncated)
            return abort();
        if (ec) return refuse(400, "malformed request");
        auto& req = parser_->get();
        // The game never compresses what it sends, and a compressed body is where a small
        // request turns into gigabytes: refused before a byte of it is read.
        if (auto enc = req[http::field::content_encoding];
            !enc.empty() && !iequals(enc, "identity"))
            return refuse(415, "compressed request bodies are not accepted");
        // Chunked is the one coding accepted, in any letter case; a list such as "gzip, chunked"
        // does not compare equal and gets the 501.
        if (auto te = req[http::field::transfer_encoding]; !te.empty() && !iequals(te, "chunked"))
            return refuse(501, "transfer coding not supported");
        // A request without a body, such as a plain GET, is complete with its header and skips the
        // body read.
        if (parser_->is_done()) return dispatch();
        if (iequals(req[http::field::expect], "100-continue") && req.version() >= 11) {
            // Without this, clients that ask first wait a second before they send the body.
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            // The text is static because the buffer refers to it until the write completes, after
            // this function has returned.
            lowest().expires_after(seconds(shared_.config.writeTimeoutSec));
            net::async_write(stream_, net::buffer(kContinue),
                             [self = this->shared_from_this()](error_code ec, std::size_t) {
                                 if (ec) return self->abort();
                                 self->readBody();
                             });
            return;
        }
        readBody();
    }

    // The deadline is set once for the whole body, not renewed as bytes arrive, so a client cannot
    // hold the connection by trickling.
    void readBody() {
        lowest().expires_after(seconds(shared_.config.bodyTimeoutSec));
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](error_code ec, std::size_t) {
                             // A chunked body announces no total length, so passing the limit can
                             // show up here, after the header was accepted.
                             if (ec == http::error::body_limit)
                                 return self->refuse(413, "request body too large");
                             if (ec == beast::error::timeout || ec == http::error::end_of_stream ||
                                 ec == net::error::eof || ec == net::error::connection_reset ||
                                 ec == net::error::operation_aborted)
                                 return self->abort();
                             if (ec) return self->refuse(400, "malformed request");
                             self->dispatch();
                         });
    }

    // Takes what the reply needs from the parsed message, then drops the parser, so its memory is
    // not held while the handler waits or runs.
    void dispatch() {
        auto& req = parser_->get();
        keepAlive_ = req.keep_alive();
        version_ = req.version();
        HttpRequest r = requestOf(std::move(req), peer_, shared_.proxies);
        parser_.reset();
        // Polls that wait and sign-ins that hash have their own pools; in the general one a few of
        // them could occupy all threads and hold up quick requests.
        auto& pool = shared_.routes.waits(r)       ? shared_.pushWorkers
                     : shared_.routes.takesLong(r) ? shared_.signInWorkers
                                                   : shared_.workers;
        net::post(pool, [self = this->shared_from_this(), r = std::move(r)]() mutable {
            HttpReply reply;
            // An exception leaving a pool thread would end the process. Here it costs one request,
            // which gets a 500, and the connection may go on.
            try {
                reply = self->shared_.routes.handle(r);
            } catch (const std::exception& e) {
                logError(std::string("request failed: ") + e.what());
                reply = errorReply(500, "server error");
            }
            // The executor is copied out first because the next statement moves `self` away.
            // Writing has to happen on the connection's loop, not on this worker.
            auto ex = self->lowest().get_executor();
            net::post(ex, [self = std::move(self), reply = std::move(reply)]() mutable {
                self->write(std::move(reply));
            });
        });
    }

    // A refusal before the request was read whole: the rest of it is not read, so the
    // connection cannot carry another request.
    void refuse(int status, const char* text) {
        // Read by fillHeader(), which then announces the close to the client, and by finish(),
        // which carries it out.
        keepAlive_ = false;
        drain_ = true;
        // Must come before the parser is dropped: the refusal answers in the client's HTTP
        // version.
        if (parser_) version_ = parser_->get().version();
        parser_.reset();
        write(errorReply(status, text));
    }

    // Fills status, fields and length for both reply forms and settles whether the connection
    // stays open. `length` is the size a GET would send, so a HEAD reply can state it without a
    // body.
    template <class Message>
    void fillHeader(Message& m, const HttpReply& reply, std::uint64_t length) {
        m.result(static_cast<unsigned>(reply.status));
        m.version(version_ == 10 ? 10 : 11);
        m.set(http::field::date, dateField());
        if (!reply.contentType.empty()) m.set(http::field::content_type, reply.contentType);
        // set() replaces a field of the same name, so a handler's own header overrides the date or
        // content type above, and of two equal names the last one stays.
        for (const auto& [name, value] : reply.headers) m.set(name, value);
        if (reply.status != 304 && reply.status != 204) m.content_length(length);
        // The reply being built is counted before the test: with keepAliveMax at 100, replies 1 to
        // 99 keep the connection and the 100th says close.
        ++served_;
        bool keep = keepAlive_ && served_ < shared_.config.keepAliveMax;
        m.keep_alive(keep);
        keepAlive_ = keep;
    }

    // Sends the reply in one of two ways: with a source, the header goes first and the file
    // follows in pieces; otherwise header and body go out as one message. The reply moves into a
    // member because the asynchronous writes outlive this call.
    void write(HttpReply reply) {
        reply_ = std::move(reply);
        lowest().expires_after(seconds(shared_.config.writeTimeoutSec));
        if (reply_.source) {
            streamed_.emplace();
            // The length must be taken now, as writePiece() counts reply_.length down while the
            // file goes out.
            fillHeader(*streamed_, reply_, reply_.length);
            streamedWriter_.emplace(*streamed_);
            http::async_write_header(stream_, *streamedWriter_,
                                     [self = this->shared_from_this()](error_code ec, std::size_t) {
                                         if (ec) return self->abort();
                                         if (self->reply_.headOnly) return self->finish();
                                         self->streamBody();
                                     });
            return;
        }
        whole_.emplace();
        // Has to precede the next line, which moves the body away and would leave a length of 0.
        // For HEAD the body stays behind but its size is still declared.
        fillHeader(*whole_, reply_, reply_.body.size());
        if (!reply_.headOnly) whole_->body() = std::move(reply_.body);
        http::async_write(stream_, *whole_,
                          [self = this->shared_from_this()](error_code ec, std::size_t) {
                              if (ec) return self->abort();
                              self->finish();
                          });
    }

    // A piece at a time, each written before the next is read, so a client that reads slowly
    // holds one piece of memory, not the file.
    void streamBody() {
        // This and writePiece() call each other until nothing is left: 150000 bytes go as 65536,
        // 65536 and 18928 when the reads are full. An empty file finishes right after its header.
        if (reply_.length == 0) return finish();
        chunk_.resize(std::min<std::uint64_t>(kChunk, reply_.length));
        // A quick source is read right here on the loop. Others go to a worker, since a slow read
        // would hold up all connections that share this loop.
        if (reply_.source->readsQuickly()) return writePiece(readPiece());
        net::post(shared_.workers, [self = this->shared_from_this()]() mutable {
            std::size_t n = self->readPiece();
            auto ex = self->lowest().get_executor();
            net::post(ex, [self = std::move(self), n] { self->writePiece(n); });
        });
    }

    // Returns how many bytes were read, which may be less than asked. An exception becomes 0, the
    // same as an early end, because the header is already out and no error status can follow.
    std::size_t readPiece() {
        try {
            return reply_.source->read(reply_.offset, chunk_.data(), chunk_.size());
        } catch (const std::exception& e) {
            logError(std::string("file read failed: ") + e.what());
            return 0;
        }
    }

    void writePiece(std::size_t n) {
        // A file that ended early leaves the client short of the length it was told: closing
        // is the only honest signal left.
        if (n == 0) return abort();
        // Renewed for each piece, so a large file may take far longer than one write timeout as
        // long as the client keeps taking pieces.
        lowest().expires_after(seconds(shared_.config.writeTimeoutSec));
        net::async_write(stream_, net::buffer(chunk_.data(), n),
                         [self = this->shared_from_this()](error_code ec, std::size_t written) {
                             if (ec) return self->abort();
                             // Advances by what was written, not by the chunk size, so a short
                             // read just makes the next piece start earlier.
                             self->reply_.offset += written;
                             self->reply_.length -= written;
                             self->streamBody();
                         });
    }

    // Clears the finished exchange before the connection idles or closes. The writer refers to the
    // streamed header, so it goes first.
    void finish() {
        whole_.reset();
        streamedWriter_.reset();
        streamed_.reset();
        // Lets go of the file's source and any body text, so an idle connection does not hold
        // them.
        reply_ = HttpReply{};
        chunk_.clear();
        // clear() alone would keep the 64 KiB reserved for as long as the connection idles.
        chunk_.shrink_to_fit();
        if (keepAlive_) return awaitNextRequest();
        closeGracefully();
    }

    // Over TLS the closing exchange gets a bounded time, and the socket is then closed whatever
    // came of it. On a plain connection the sending side is shut first, so the client sees the end
    // of the reply, and reading goes on only after a refusal.
    void closeGracefully() {
        if constexpr (kTls) {
            lowest().expires_after(kDrainTime);
            stream_.async_shutdown(
                [self = this->shared_from_this()](error_code) { self->abort(); });
        } else {
            error_code ec;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
            if (!drain_ || ec) return abort();
            // Set once for the whole drain and not renewed in drainSome(), so many small reads
            // together still end after two seconds.
            lowest().expires_after(kDrainTime);
            drainSome();
        }
    }

    // Reuses the same buffer for every read and keeps nothing. Full reads of 32 KiB reach the 1
    // MiB bound after 32 rounds.
    void drainSome() {
        buffer_.clear();
        lowest().async_read_some(buffer_.prepare(kReadBuffer),
                                 [self = this->shared_from_this()](error_code ec, std::size_t n) {
                                     self->drained_ += n;
                                     if (ec || self->drained_ >= kDrainBytes) return self->abort();
                                     self->drainSome();
                                 });
    }

    // Closes the socket without a word to the client. As nothing new is started, the last handler
    // soon lets go of the connection and the destructor runs; an error from closing changes
    // nothing.
    void abort() {
        error_code ec;
        lowest().socket().close(ec);
    }

    SessionShared& shared_;
    // Declared before stream_, which is constructed from it and must be destroyed first. Stays
    // null on a plain connection.
    std::shared_ptr<net::ssl::context> tls_;
    Stream stream_;
    // Keeps its contents between requests, because a read may bring in the beginning of the next
    // one.
    beast::flat_buffer buffer_;
    std::string peer_;
    std::string slotAddress_;
    // Holds a value from readHeader() until dispatch() or refuse() and is empty while a handler
    // runs.
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::string_body>> whole_;
    std::optional<http::response<http::empty_body>> streamed_;
    std::optional<http::response_serializer<http::empty_body>> streamedWriter_;
    HttpReply reply_;
    std::vector<char> chunk_;
    unsigned version_ = 11;
    // Starts as the client's wish in dispatch(), is narrowed by fillHeader() and decides in
    // finish() between waiting for another request and closing.
    bool keepAlive_ = false;
    bool drain_ = false;
    std::size_t drained_ = 0;
    int served_ = 0;
};

}  // namespace

// The shared pointer made here is temporary; the pending handler started by start() is what keeps
// the session alive. Call it on the socket's own loop, as the server does by posting.
void startPlainSession(SessionShared& shared, tcp::socket socket, std::string peer,
                       std::string slotAddress) {
    std::make_shared<Connection<beast::tcp_stream>>(shared, std::move(peer), std::move(slotAddress),
                                                    std::move(socket))
        ->start();
}

// The session keeps its own share of `tls`, so the caller may switch to another context at any
// time.
void startTlsSession(SessionShared& shared, tcp::socket socket,
                     std::shared_ptr<net::ssl::context> tls, std::string peer,
                     std::string slotAddress) {
    std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
        shared, std::move(peer), std::move(slotAddress), std::move(socket), std::move(tls))
        ->start();
}

}  // namespace gs
