// Recovery mail over SMTP, against a minimal SMTP server on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "server_fixture.h"

namespace gstest {
namespace {

// Accepts SMTP sessions and keeps the DATA of each; enough of the protocol for libcurl.
class FakeSmtp {
  public:
    // The port is left at zero, so the kernel picks a free one and getsockname reads it back. The
    // socket listens before the thread starts, so a client that connects early waits in the
    // backlog instead of being refused.
    FakeSmtp() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 8);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { loop(); });
    }
    // Shutting the socket down wakes the thread blocked in accept, which then fails and ends the
    // loop. The join waits for a session still open, which ends on QUIT or when the client
    // disconnects.
    ~FakeSmtp() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    // Returns a copy made under the lock, because the server thread may append while a test is
    // reading.
    std::vector<std::string> messages() {
        std::lock_guard lock(mu_);
        return messages_;
    }
    std::vector<std::string> commands() {
        std::lock_guard lock(mu_);
        return commands_;
    }

  private:
    // Sessions run one after another on this single thread; a second client waits until the first
    // is finished.
    void loop() {
        for (;;) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            session(c);
            close(c);
        }
    }
    static void say(int c, const std::string& s) { (void)!write(c, s.data(), s.size()); }
    // TCP keeps no command boundaries, so bytes gather in buf across reads. The inner loop takes
    // out every complete line or message and leaves a partial one for the next read.
    void session(int c) {
        say(c, "220 fake ESMTP\r\n");
        std::string buf, data;
        bool inData = false;
        char chunk[4096];
        for (;;) {
            ssize_t n = read(c, chunk, sizeof chunk);
            if (n <= 0) return;
            buf.append(chunk, static_cast<std::size_t>(n));
            for (;;) {
                if (inData) {
                    // A line holding only a dot ends the message. The five bytes of that marker
                    // are dropped along with the text before it.
                    auto end = buf.find("\r\n.\r\n");
                    if (end == std::string::npos) break;
                    data += buf.substr(0, end);
                    buf.erase(0, end + 5);
                    inData = false;
                    {
                        // Stored before the 250 reply goes out, so once the client has its answer
                        // the message is already visible to the test.
                        std::lock_guard lock(mu_);
                        messages_.push_back(data);
                    }
                    data.clear();
                    say(c, "250 queued\r\n");
                    continue;
                }
                auto eol = buf.find("\r\n");
                if (eol == std::string::npos) break;
                std::string line = buf.substr(0, eol);
                buf.erase(0, eol + 2);
                {
                    std::lock_guard lock(mu_);
                    commands_.push_back(line);
                }
                // Offers sign-in but no STARTTLS, as a relay seen through a man in the middle.
                if (line.rfind("EHLO", 0) == 0 || line.rfind("HELO", 0) == 0) {
                    // The hyphen after the first 250 tells the client that another reply line
                    // follows; the space in the second marks the last.
                    say(c, "250-fake\r\n250 AUTH PLAIN LOGIN\r\n");
                } else if (line.rfind("AUTH", 0) == 0) {
                    say(c, "235 accepted\r\n");
                } else if (line.rfind("DATA", 0) == 0) {
                    say(c, "354 go ahead\r\n");
                    // From here the bytes are message text, not commands, until the closing dot.
                    inData = true;
                } else if (line.rfind("QUIT", 0) == 0) {
                    say(c, "221 bye\r\n");
                    return;
                } else {
                    say(c, "250 ok\r\n");
                }
            }
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mu_;
    std::vector<std::string> messages_;
    std::vector<std::string> commands_;
};

class MailOverSmtp : public ServerFixture {
  protected:
    // Needs the port of smtp_, so it must run after that member is constructed; a call from the
    // base constructor would not reach this override.
    void configure() override {
        config.smtpUrl = "smtp://127.0.0.1:" + std::to_string(smtp_.port());
    }
    FakeSmtp smtp_;
};

TEST_F(MailOverSmtp, RecoveryCodeIsMailedAndMarkedSent) {
    registerPlayer("mail@example.com");
    Reply r = post("recovery", {{"email", "mail@example.com"}, {"languages", "en"}});
    ASSERT_EQ(r.result()["result"], true) << r.body;
    auto mails = smtp_.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("To: mail@example.com"), std::string::npos) << mails[0];
    auto at = mails[0].find("code is ");
    ASSERT_NE(at, std::string::npos);
    // The marker "code is " is 8 characters long, and the 4 after it are the code.
    std::string code = mails[0].substr(at + 8, 4);
    // The code may travel only by mail; a reply that held it would let anyone who knows the
    // address reset the password.
    EXPECT_EQ(r.body.find(code), std::string::npos);
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        EXPECT_FALSE(tx.one("SELECT sent_at FROM outbox")->isNull(0));
    });
    // Using the mailed code proves it is the one the server accepts, not merely text of the right
    // shape.
    EXPECT_EQ(post("changepassword", {{"email", "mail@example.com"},
                                      {"password", "new"},
                                      {"languages", "en"},
                                      {"code", code}})
                  .result()["result"],
              true);
}

class MailWithPassword : public MailOverSmtp {
  protected:
    // The base version runs first to keep the relay's address; the credentials are what make the
    // missing TLS matter.
    void configure() override {
        MailOverSmtp::configure();
        config.smtpUser = "mailer";
        config.smtpPassword = "relay-secret";
    }
};

TEST_F(MailWithPassword, IsNotSentToARelayWithoutTls) {
    registerPlayer("plain@example.com");
    Reply r = post("recovery", {{"email", "plain@example.com"}, {"languages", "en"}});
    EXPECT_EQ(r.result()["errorType"], "mail_not_sent") << r.body;
    EXPECT_TRUE(smtp_.messages().empty());
    // The mail is refused before sign-in: rfind with position 0 returns 0 only for a line that
    // begins with AUTH.
    for (const auto& line : smtp_.commands())
        EXPECT_NE(line.rfind("AUTH", 0), 0u) << "credentials sent in the clear: " << line;
}

class MailServerDown : public ServerFixture {
  protected:
    void configure() override {
        // A port that was free a moment ago: nothing listens there.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        // The port comes back in network byte order and must be converted before it is printed
        // into the URL.
        config.smtpUrl = "smtp://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    }
};

TEST_F(MailServerDown, RecoveryReportsMailNotSentAndKeepsTheMailInTheOutbox) {
    registerPlayer("down@example.com");
    Reply r = post("recovery", {{"email", "down@example.com"}, {"languages", "en"}});
    EXPECT_EQ(r.result()["result"], false);
    EXPECT_EQ(r.result()["errorType"], "mail_not_sent");
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        // The row must exist with sent_at still null, the opposite of the delivered case. The
        // ASSERT leaves the lambda if no row is found, so the next line never dereferences an
        // empty result.
        auto row = tx.one("SELECT sent_at FROM outbox WHERE recipient = 'down@example.com'");
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isNull(0));
    });
}

}  // namespace
}  // namespace gstest
