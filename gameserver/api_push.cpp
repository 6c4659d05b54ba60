// The push service: a device registers and gets a registration token, joins and leaves
// topics, and collects the messages of its topics with a long poll. Messages are rows the
// operator's "push" command writes, possibly from another process or host, so waiting polls
// learn of news from the database: one look per second per server, whatever the number of
// waiting devices.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "api.h"
#include "log.h"
#include "messages.h"
#include "rate_limiter.h"

namespace gs {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

class PushHub {
  public:
    explicit PushHub(int pollsPerMinute) : pollsPerMinute_(pollsPerMinute) {}

    // Counted in the process, not the database: polls are frequent by design, and the limit
    // only keeps one device from keeping this host busy.
    bool admitPoll(std::int64_t device) {
        std::lock_guard lock(mu_);
        auto t = Clock::now();
        if (polls_.size() > 100000) {
            for (auto it = polls_.begin(); it != polls_.end();)
                it = t - it->second.first > std::chrono::minutes(1) ? polls_.erase(it) : ++it;
        }
        auto& [start, count] = polls_[device];
        if (t - start > std::chrono::minutes(1)) {
            start = t;
            count = 0;
        }
        return ++count <= pollsPerMinute_;
    }

    // A device polls once at a time: a new poll (the old connection may be gone without the
    // server noticing) ends the one still waiting.
    std::uint64_t begin(std::int64_t device) {
        std::lock_guard lock(mu_);
        std::uint64_t g = ++nextGeneration_;
        current_[device] = g;
        cv_.notify_all();
        return g;
    }
    void end(std::int64_t device, std::uint64_t generation) {
        std::lock_guard lock(mu_);
        auto it = current_.find(device);
        if (it != current_.end() && it->second == generation) current_.erase(it);
    }

    std::int64_t newest() {
        std::lock_guard lock(mu_);
        return newest_;
    }

    // Returns when a message newer than `seen` may exist, the poll was superseded or the
    // server stops (false for the last two), or at the deadline.
    bool waitForNews(Database& db, std::int64_t device, std::uint64_t generation, std::int64_t seen,
                     Clock::time_point deadline) {
        std::unique_lock lock(mu_);
        for (;;) {
            if (stopping_ || current_[device] != generation) return false;
            if (newest_ > seen) return true;
            auto t = Clock::now();
            if (t >= deadline) return true;
            if (!checking_ && t - checkedAt_ >= std::chrono::seconds(1)) {
                checking_ = true;
                lock.unlock();
                std::int64_t found = 0;
                try {
                    db.transaction(TxKind::Read, [&](Tx& tx) {
                        found =
                            tx.one("SELECT COALESCE(MAX(id), 0) FROM push_messages")->integer(0);
                    });
                } catch (const std::exception& e) {
                    logError(std::string("push: cannot look for messages: ") + e.what());
                }
                lock.lock();
                checking_ = false;
                checkedAt_ = Clock::now();
                if (found > newest_) newest_ = found;
                cv_.notify_all();
                continue;
            }
            cv_.wait_until(lock, std::min(deadline, checkedAt_ + std::chrono::seconds(1)));
        }
    }

    void stop() {
        std::lock_guard lock(mu_);
        stopping_ = true;
        cv_.notify_all();
    }

  private:
    const int pollsPerMinute_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::int64_t newest_ = 0;
    bool checking_ = false;
    bool stopping_ = false;
    Clock::time_point checkedAt_{};
    std::uint64_t nextGeneration_ = 0;
    std::unordered_map<std::int64_t, std::uint64_t> current_;
    std::unordered_map<std::int64_t, std::pair<Clock::time_point, int>> polls_;
};

namespace {

std::string member(const Json& b, const char* name) {
    if (!b.is_object() || !b.contains(name) || !b[name].is_string()) return {};
    return b[name].get<std::string>();
}

std::string language(const Json& b) {
    std::string l = member(b, "languages");
    return l.empty() || l.size() > 8 ? "en" : l;
}

std::optional<std::int64_t> wholeNumber(const Json& b, const char* name) {
    if (!b.is_object() || !b.contains(name) || !b[name].is_number_integer()) return std::nullopt;
    return b[name].get<std::int64_t>();
}

// Device tokens are made like auth tokens: 64 hexadecimal digits.
bool plausibleDeviceToken(const std::string& t) {
    return t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

constexpr std::int64_t kDeviceTouchSeconds = 3600;
constexpr std::size_t kMessagesPerAnswer = 20;

}  // namespace

bool plainTopicName(const std::string& topic) {
    if (topic.empty() || topic.size() > 64) return false;
    return std::all_of(topic.begin(), topic.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

void Api::initPush() {
    push_ = std::make_shared<PushHub>(config_.pushPollsPerMinute);
}

Api::~Api() {
    stopWaiting();
}

void Api::stopWaiting() {
    if (push_) push_->stop();
}

std::optional<Api::PushDevice> Api::findDevice(Tx& tx, const Json& b) {
    std::string token = member(b, "device");
    if (!plausibleDeviceToken(token)) return std::nullopt;
    auto r = tx.one("SELECT id, acked_id, last_seen FROM push_devices WHERE token_hash = ?",
                    {Secrets::sha256Hex(token)});
    if (!r) return std::nullopt;
    return PushDevice{r->integer(0), r->integer(1), r->integer(2)};
}

Json Api::pushRegister(const Json& b, const ApiRequest& req) {
    const std::string l = language(b);
    std::string device = member(b, "device");
    std::int64_t t = now();
    // The player's account, when signed in, so that deleting the account removes the device.
    std::optional<std::int64_t> owner;
    bool known = false;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        owner.reset();
        if (auto s = findSession(tx, member(b, "token"))) owner = s->userId;
        auto d = findDevice(tx, b);
        known = d.has_value();
        if (!d) return;
        tx.exec(
            "UPDATE push_devices SET user_id = NULLIF(CAST(? AS BIGINT), 0), last_seen = ? WHERE "
            "id = ?",
            {owner.value_or(0), t, d->id});
    });
    if (known) return Json{{"result", true}, {"value", device}};
    bool allowed = false;
    db_.transaction(TxKind::Counter, [&](Tx& tx) {
        allowed = RateLimiter::take(tx, "push-register:" + clientAddress(req),
                                    config_.pushRegistrationsPerAddressPerHour, 3600, t);
    });
    if (!allowed) return failure("too_many_requests", message(Msg::TooManyRequests, l));
    device = Secrets::newAuthToken();
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        tx.exec(
            "INSERT INTO push_devices (token_hash, user_id, created_at, last_seen) VALUES (?, "
            "NULLIF(CAST(? AS BIGINT), 0), ?, ?)",
            {Secrets::sha256Hex(device), owner.value_or(0), t, t});
    });
    return Json{{"result", true}, {"value", device}};
}

Json Api::pushTopic(const Json& b, bool join) {
    const std::string l = language(b);
    const std::string topic = member(b, "topic");
    if (!plainTopicName(topic)) return failure("topic_is_incorrect", message(Msg::TopicInvalid, l));
    std::optional<PushDevice> d;
    db_.transaction(TxKind::Read, [&](Tx& tx) { d = findDevice(tx, b); });
    if (!d) return failure("device_is_unknown", message(Msg::DeviceUnknown, l));
    bool allowed = false;
    db_.transaction(TxKind::Counter, [&](Tx& tx) {
        allowed = RateLimiter::take(tx, "push-topic:" + std::to_string(d->id),
                                    config_.pushTopicChangesPerHour, 3600, now());
    });
    if (!allowed) return failure("too_many_requests", message(Msg::TooManyRequests, l));
    bool full = false;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        full = false;
        if (!join) {
            tx.exec("DELETE FROM push_subscriptions WHERE device_id = ? AND topic = ?",
                    {d->id, topic});
            return;
        }
        if (tx.one("SELECT 1 FROM push_subscriptions WHERE device_id = ? AND topic = ?",
                   {d->id, topic}))
            return;
        auto n = tx.one("SELECT COUNT(*) FROM push_subscriptions WHERE device_id = ?", {d->id});
        if (n && n->integer(0) >= config_.pushTopicsPerDevice) {
            full = true;
            return;
        }
        // Joining is not a way to read what the topic said before.
        tx.exec(
            "INSERT INTO push_subscriptions (device_id, topic, since_id) VALUES (?, ?, (SELECT "
            "COALESCE(MAX(id), 0) FROM push_messages))",
            {d->id, topic});
    });
    if (full) return failure("too_many_topics", message(Msg::TooManyRequests, l));
    return Json{{"result", true}};
}

Json Api::pushPoll(const Json& b) {
    const std::string l = language(b);
    std::optional<PushDevice> d;
    db_.transaction(TxKind::Read, [&](Tx& tx) { d = findDevice(tx, b); });
    if (!d) return failure("device_is_unknown", message(Msg::DeviceUnknown, l));
    if (!push_->admitPoll(d->id))
        return failure("too_many_requests", message(Msg::TooManyRequests, l));
    // "after": the last message id the device has; what it acknowledges is not sent again.
    std::int64_t after = std::max<std::int64_t>(d->acked, wholeNumber(b, "after").value_or(0));
    std::int64_t wait = std::clamp<std::int64_t>(wholeNumber(b, "wait").value_or(20), 0,
                                                 config_.pushMaxWaitSeconds);
    if (after > d->acked || now() - d->lastSeen >= kDeviceTouchSeconds) {
        db_.transaction(TxKind::Write, [&](Tx& tx) {
            auto newest = tx.one("SELECT COALESCE(MAX(id), 0) FROM push_messages")->integer(0);
            // An id past the newest would skip messages not sent yet.
            std::int64_t acked = std::min(after, newest);
            tx.exec(
                "UPDATE push_devices SET acked_id = CASE WHEN acked_id > ? THEN acked_id ELSE ? "
                "END, last_seen = ? WHERE id = ?",
                {acked, acked, now(), d->id});
        });
    }
    const auto deadline = Clock::now() + std::chrono::seconds(wait);
    const std::uint64_t generation = push_->begin(d->id);
    Json messages = Json::array();
    for (;;) {
        std::int64_t seen = push_->newest();
        db_.transaction(TxKind::Read, [&](Tx& tx) {
            messages = Json::array();
            // Only topics the device is in now, and only what was sent after it joined.
            auto rows = tx.query(
                "SELECT m.id, m.topic, m.body, m.created_at FROM push_messages m "
                "JOIN push_subscriptions s ON s.topic = m.topic AND s.device_id = ? "
                "WHERE m.id > s.since_id AND m.id > ? AND m.expires_at > ? ORDER BY m.id LIMIT " +
                    std::to_string(kMessagesPerAnswer),
                {d->id, after, now()});
            for (const auto& r : rows)
                messages.push_back(Json{{"id", r.integer(0)},
                                        {"topic", r.text(1)},
                                        {"text", r.text(2)},
                                        {"sent", r.integer(3)}});
        });
        if (!messages.empty() || Clock::now() >= deadline) break;
        if (!push_->waitForNews(db_, d->id, generation, seen, deadline)) break;
    }
    push_->end(d->id, generation);
    return Json{{"result", true}, {"messages", messages}};
}

}  // namespace gs
