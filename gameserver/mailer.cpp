/*
 * Stores mails in the outbox table and sends them from there over SMTP with libcurl. queue adds a
 * row inside the caller's transaction and returns its id; deliver takes that id later, reads the
 * row back, sends it and marks it as sent. The network exchange runs between two short
 * transactions, so none stays open while a slow mail server answers.
 */
#include "mailer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "config.h"
#include "log.h"

namespace gs {
namespace {
// The message and how much of it libcurl has already taken; it must outlive the transfer.
struct Upload {
    std::string data;
    std::size_t pos = 0;
};
// libcurl calls this repeatedly for the next piece of at most size * n bytes. Once pos reaches the
// end len is 0, which tells libcurl that the message is complete.
size_t readPayload(char* out, size_t size, size_t n, void* user) {
    auto* u = static_cast<Upload*>(user);
    std::size_t len = std::min(size * n, u->data.size() - u->pos);
    std::memcpy(out, u->data.data() + u->pos, len);
    u->pos += len;
    return len;
}
}  // namespace

std::int64_t Mailer::queue(Tx& tx, const std::string& to, const std::string& subject,
                           const std::string& body, std::int64_t now, std::int64_t expiresAt) {
    // An expiry of 0 is stored as NULL, meaning none; negative values are raised to 0 first and
    // end up the same.
    auto row = tx.one(
        "INSERT INTO outbox (recipient, subject, body, created_at, expires_at) VALUES (?, ?, ?, "
        "?, NULLIF(CAST(? AS BIGINT), 0)) RETURNING id",
        {to, subject, body, now, std::max<std::int64_t>(expiresAt, 0)});
    return row ? row->integer(0) : 0;
}

bool Mailer::canDeliver() const {
    return !config_.smtpUrl.empty() || config_.outboxIsRead;
}

bool Mailer::hasTransport() const {
    return !config_.smtpUrl.empty();
}

bool Mailer::deliver(Database& db, std::int64_t id, std::int64_t now) {
    if (!canDeliver()) return false;
    // Without SMTP the row simply stays in the outbox for its reader, and sent_at is not set.
    if (config_.smtpUrl.empty()) return true;
    std::string to, subject, body;
    db.transaction(TxKind::Read, [&](Tx& tx) {
        if (auto r = tx.one("SELECT recipient, subject, body FROM outbox WHERE id = ?", {id})) {
            to = r->text(0);
            subject = r->text(1);
            body = r->text(2);
        }
    });
    // The recipient is still empty when no row has this id. A line break or angle bracket in it
    // would change the message headers or the SMTP envelope, so such a row is not sent.
    if (to.empty() || to.find_first_of("\r\n<>") != std::string::npos) return false;
    CURL* c = curl_easy_init();
    if (!c) return false;
    Upload up;
    // The empty line after the last header separates headers from body.
    up.data = "From: " + config_.smtpFrom + "\r\nTo: " + to + "\r\nSubject: " + subject +
              "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + to + ">").c_str());
    curl_easy_setopt(c, CURLOPT_URL, config_.smtpUrl.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + config_.smtpFrom + ">").c_str());
    // libcurl does not copy this list, so it is freed only after the transfer.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 15L);
    // Keeps libcurl from using signals for its timeouts, which do not work well in a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A relay without TLS is fine for mail alone, but a password is never sent in the clear:
    // with credentials, a server (or a man in the middle) that offers no STARTTLS gets nothing.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     static_cast<long>(config_.smtpUser.empty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!config_.smtpUser.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, config_.smtpUser.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, config_.smtpPassword.c_str());
    }
    CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) {
        logError("mail: outbox " + std::to_string(id) +
                 " not delivered: " + curl_easy_strerror(rc));
        return false;
    }
    // Marked only after the server accepted the mail; a failed attempt leaves the row unsent.
    db.transaction(TxKind::Write, [&](Tx& tx) {
        tx.exec("UPDATE outbox SET sent_at = ? WHERE id = ?", {now, id});
    });
    return true;
}

}  // namespace gs
