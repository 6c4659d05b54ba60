// Operator commands of the push service and the outbox: the outbox is how an operator without
// a mail server hands a player a recovery code.
#include <ctime>

#include "admin.h"
#include "api.h"

namespace gs {
namespace {

std::string utcTime(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// UTF-8 text without control characters other than line breaks and tabs. The text reaches
// desktop notifications and in-game toasts as it is, and a byte sequence that is not UTF-8
// could not be written into a JSON answer: every poll of the topic would fail.
bool plainText(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) return false;
            ++i;
            continue;
        }
        int extra = c >= 0xc2 && c <= 0xdf   ? 1
                    : c >= 0xe0 && c <= 0xef ? 2
                    : c >= 0xf0 && c <= 0xf4 ? 3
                                             : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
        std::uint32_t cp = c & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past Unicode's end.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

void Admin::showOutbox(const std::string& recipient, std::int64_t now, std::ostream& out) {
    std::string to = recipient.empty() ? "" : normaliseEmail(recipient);
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        tx.exec("DELETE FROM outbox WHERE expires_at IS NOT NULL AND expires_at <= ?", {now});
        auto rows =
            to.empty()
                ? tx.query(
                      "SELECT id, recipient, subject, body, created_at, expires_at, sent_at FROM "
                      "outbox ORDER BY id")
                : tx.query(
                      "SELECT id, recipient, subject, body, created_at, expires_at, sent_at FROM "
                      "outbox WHERE recipient = ? ORDER BY id",
                      {to});
        if (rows.empty()) {
            out << (to.empty() ? "the outbox is empty\n" : "no mail for " + to + "\n");
            return;
        }
        for (const auto& r : rows) {
            out << "mail " << r.text(0) << " to " << r.text(1) << ", written "
                << utcTime(r.integer(4));
            if (!r.isNull(5)) out << ", of use until " << utcTime(r.integer(5));
            out << (r.isNull(6) ? ", not sent" : ", sent") << "\n";
            out << "  Subject: " << r.text(2) << "\n";
            std::string body = r.text(3);
            for (std::size_t b = 0; b <= body.size();) {
                std::size_t e = body.find('\n', b);
                if (e == std::string::npos) e = body.size();
                out << "  " << body.substr(b, e - b) << "\n";
                b = e + 1;
            }
        }
    });
}

Admin::PushSent Admin::pushMessage(const std::string& topic, const std::string& text,
                                   std::int64_t ttlSeconds, std::int64_t now) {
    if (!plainTopicName(topic))
        throw std::runtime_error("a topic is 1 to 64 letters, digits, \"-\" or \"_\"");
    if (text.empty() || text.size() > 2000 || !plainText(text))
        throw std::runtime_error(
            "a message is 1 to 2000 bytes of UTF-8 text (line breaks and tabs, no other control "
            "characters)");
    if (ttlSeconds <= 0 || ttlSeconds > std::int64_t{30} * 86400)
        throw std::runtime_error("a message is kept for 1 second to 30 days");
    PushSent sent;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        sent.id = tx.one(
                        "INSERT INTO push_messages (topic, body, created_at, expires_at) VALUES "
                        "(?, ?, ?, ?) RETURNING id",
                        {topic, text, now, now + ttlSeconds})
                      ->integer(0);
        sent.devices =
            tx.one("SELECT COUNT(*) FROM push_subscriptions WHERE topic = ?", {topic})->integer(0);
        // A device that polls rarely gets the newest messages, never an ever longer queue.
        auto cut = tx.one(
            "SELECT id FROM push_messages WHERE topic = ? ORDER BY id DESC LIMIT 1 "
            "OFFSET ?",
            {topic, static_cast<std::int64_t>(config_.pushMessagesPerTopic)});
        if (cut)
            tx.exec("DELETE FROM push_messages WHERE topic = ? AND id <= ?",
                    {topic, cut->integer(0)});
    });
    return sent;
}

}  // namespace gs
