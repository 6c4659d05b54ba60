/*
 * Talks to the push server from one worker thread and exchanges work with the main thread through
 * fields guarded by mutex_. Subscribe and Unsubscribe append to a queue and wake the worker; Run
 * registers the device if needed, sends the queued changes one at a time in order, and long-polls
 * for messages once a topic is confirmed. Messages, log notes and a new device token collect until
 * Update swaps them out under the lock and delivers them after releasing it. Failed requests are
 * spaced out by Backoff, which a new topic change or the destructor cuts short.
 */
#include "services/push_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"

namespace services {
namespace {

constexpr const char* kRegister = "pushRegister";
constexpr const char* kSubscribe = "pushSubscribe";
constexpr const char* kUnsubscribe = "pushUnsubscribe";
constexpr const char* kPoll = "pushPoll";
// A push answer is a few messages of at most 2000 bytes each.
constexpr size_t kMaxAnswerBytes = size_t{1} << 20;

// Returning less than was offered makes curl fail the transfer, so an answer over 1 MiB looks to
// Run like no answer at all.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() + n > kMaxAnswerBytes) return 0;  // ends the transfer
    body->append(data, n);
    return n;
}

}  // namespace

// A refusal by the server still counts as reached: the envelope's "result" is an object with a
// "result" flag of its own, and an "errorType" when that flag is false. A curl error, a status
// other than 200 or a body without "result" leaves reached false.
struct ServerPushService::Answer {
    bool reached = false;  // the server answered with JSON
    engine::Json payload;  // the envelope's "result"
    bool interrupted = false;
};

ServerPushService::ServerPushService(PushServerEndpoint endpoint)
    : authToken_(std::move(endpoint.authToken)),
      wakeLoop_(std::move(endpoint.wake)),
      pollWait_(endpoint.pollWaitSeconds) {
    // All four keys are inserted here, so the worker's later lookups with operator[] only read the
    // map and need no lock beside Update. An empty address switches an action off: Post returns at
    // once and Update reports UnavailableInvalid.
    for (const char* action : {kRegister, kSubscribe, kUnsubscribe, kPoll}) {
        const std::string url = endpoint.requestUrl ? endpoint.requestUrl(action) : std::string();
        // The device token travels in every body: only over TLS or to this machine.
        urls_[action] = engine::WebRequest::IsSecureOrLocal(url) ? url : std::string();
    }
    device_ = engine::Prefs::GetString(kDevicePreference);
    authForRegister_ = authToken_ ? authToken_() : std::string("token");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    // The thread starts last because Run uses the addresses, the device and the curl handle from
    // its first step.
    worker_ = std::thread([this] { Run(); });
}

// Setting the flag under the mutex keeps the worker from missing it between testing its condition
// and going to sleep. The multi handle is freed after the join, since Post uses it until then.
ServerPushService::~ServerPushService() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        Wake();
    }
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void ServerPushService::Wake() {
    // With mutex_ held; curl_multi_wakeup itself is safe from any thread.
    wakeUp_ = true;
    // The worker sleeps either on the condition variable or inside curl_multi_poll, so both are
    // woken.
    changed_.notify_all();
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void ServerPushService::CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) {
    checks_.push_back(std::move(done));
}

// Only queues the change; topics_ follows when the server confirms it. Joining and then leaving a
// topic sends both requests in that order.
void ServerPushService::Subscribe(const std::string& topic) {
    std::lock_guard lock(mutex_);
    ops_.push_back({true, topic});
    Wake();
}

void ServerPushService::Unsubscribe(const std::string& topic) {
    std::lock_guard lock(mutex_);
    ops_.push_back({false, topic});
    Wake();
}

std::set<std::string> ServerPushService::confirmedTopics() const {
    std::lock_guard lock(mutex_);
    return topics_;
}

bool ServerPushService::polling() const {
    std::lock_guard lock(mutex_);
    return polling_;
}

void ServerPushService::Update() {
    for (auto& check : std::exchange(checks_, {})) {
        const bool configured = std::all_of(urls_.begin(), urls_.end(),
                                            [](const auto& u) { return !u.second.empty(); });
        if (!configured) {
            engine::Log::Warning(
                "Push messages are off: the server address is neither https:// nor this machine");
        }
        if (check) {
            check(configured ? PushDependencyStatus::Available
                             : PushDependencyStatus::UnavailableInvalid);
        }
    }
    std::vector<PushMessage> messages;
    std::vector<std::string> notes;
    std::string device;
    {
        // The lock covers just the swaps: a handler may then call Subscribe, which takes the same
        // non-recursive mutex, without a deadlock.
        std::lock_guard lock(mutex_);
        messages.swap(inbox_);
        notes.swap(notes_);
        device.swap(newDevice_);
    }
    for (const auto& note : notes) engine::Log::Warning(note);
    if (!device.empty()) {
        engine::Prefs::SetString(kDevicePreference, device);
        engine::Prefs::Save();
        if (onTokenReceived) onTokenReceived(device);
    }
    for (const auto& m : messages) {
        if (onMessageReceived) onMessageReceived(m);
    }
}

// Called by the worker with mutex_ released, because the loop below takes it for each look at
// stopping_ and ops_.
ServerPushService::Answer ServerPushService::Post(const std::string& url, const std::string& body,
                                                  bool interruptible) {
    Answer answer;
    if (url.empty()) return answer;
    CURL* e = curl_easy_init();
    if (!e) return answer;
    std::string received;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // An empty Expect header stops curl from adding "Expect: 100-continue" and holding back the
    // body for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its timeouts, which does not work well in a process with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // the device token goes nowhere else
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Tessellar");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // curl keeps this pointer without copying the bytes, so the body must live until the transfer
    // ends; the caller's string does.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 10L);
    // Longer than the server may hold a poll: with a wait of 20 s the limit is 35 s, so a quiet
    // poll ends with the server's answer and not as a failure.
    curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(pollWait_ + 15));
    CURLM* m = static_cast<CURLM*>(multi_);
    curl_multi_add_handle(m, e);
    bool done = false;
    CURLcode result = CURLE_OK;
    while (!done) {
        int running = 0;
        curl_multi_perform(m, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                done = true;
                result = msg->data.result;
            }
        }
        if (done) break;
        {
            std::lock_guard lock(mutex_);
            // A topic change or the end of the service cuts a waiting poll short. A topic
            // change itself is never cut: the server may still carry out a request the client
            // gave up, after the one sent next, and leave the device out of a topic it believes
            // it joined.
            if (stopping_ || (interruptible && wakeUp_ && !ops_.empty())) {
                answer.interrupted = true;
                break;
            }
        }
        // Sleeps for up to a second, but returns early on network activity or on Wake, and then
        // the stop conditions are tested again.
        curl_multi_poll(m, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(m, e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // The easy handle goes before the header list, which it refers to without owning.
    curl_easy_cleanup(e);
    curl_slist_free_all(headers);
    if (answer.interrupted || result != CURLE_OK || status != 200) return answer;
    const auto json = engine::ParseJson(received);
    if (!json || !json->is_object() || !json->contains("result")) return answer;
    answer.reached = true;
    answer.payload = (*json)["result"];
    return answer;
}

// Needs the lock held, and holds it again on return; the wait releases it so that the main thread
// can queue work meanwhile.
void ServerPushService::Backoff(std::unique_lock<std::mutex>& lock) {
    // 2, 4, 8 ... 60 s: a server that is down or refusing is not asked 30 times a minute.
    failures_ = std::min(failures_ + 1, 6);
    // The first failure waits 1 << 1 = 2 s and the fifth 32 s; the sixth gives 64, cut to 60, and
    // the count stays at 6 so the shift cannot grow further.
    const auto wait = std::chrono::seconds(std::min(60, 1 << failures_));
    // Cleared first so that only a wake arriving during the wait ends it. The failure count is
    // kept, so if the early retry fails too the next wait is still longer, up to the limit.
    wakeUp_ = false;
    changed_.wait_for(lock, wait, [&] { return stopping_ || wakeUp_; });
}

// Enters and leaves with the lock held but releases it during the request. On false the queued
// change is still at the front, and Run tries again from the top of its loop.
bool ServerPushService::EnsureDevice(std::unique_lock<std::mutex>& lock) {
    if (!device_.empty()) return true;
    engine::Json body = {{"token", authForRegister_}};
    lock.unlock();
    Answer a = Post(urls_[kRegister], body.dump(), false);
    lock.lock();
    const engine::Json& p = a.payload;
    if (a.reached && p.is_object() && p.value("result", false) && p.contains("value") &&
        p["value"].is_string() && !p["value"].get<std::string>().empty()) {
        device_ = p["value"].get<std::string>();
        newDevice_ = device_;
        failures_ = 0;
        // Runs with mutex_ held, here and in Run, so the wake callback must not call a method of
        // this object that locks.
        if (wakeLoop_) wakeLoop_();
        return true;
    }
    if (!a.interrupted) {
        notes_.push_back("Push: the server did not register this device; trying later");
        Backoff(lock);
    }
    return false;
}

// Topic changes come before polling, so the poll that follows is sent with them settled. The lock
// is released only around requests and waits.
void ServerPushService::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Cleared under the same lock that guards the queue: a change added after the test below
        // sets it again and cuts the poll or the wait short.
        wakeUp_ = false;
        if (!ops_.empty()) {
            if (!EnsureDevice(lock)) continue;
            // The change stays in the queue until the server has answered it, so a failed request
            // is repeated before any later one. Only this thread removes entries.
            const Op op = ops_.front();
            engine::Json body = {{"device", device_}, {"topic", op.topic}};
            lock.unlock();
            Answer a = Post(urls_[op.join ? kSubscribe : kUnsubscribe], body.dump(), false);
            lock.lock();
            if (a.interrupted) continue;
            const engine::Json& p = a.payload;
            if (a.reached && p.is_object() && p.value("result", false)) {
                if (!ops_.empty()) ops_.pop_front();
                if (op.join) {
                    topics_.insert(op.topic);
                } else {
                    topics_.erase(op.topic);
                }
                failures_ = 0;
            } else if (a.reached && p.is_object() &&
                       p.value("errorType", "") == "device_is_unknown") {
                device_.clear();  // pruned at the server: register again, then retry
            } else if (a.reached && p.is_object() &&
                       p.value("errorType", "") == "topic_is_incorrect") {
                notes_.push_back("Push: the server refused the topic \"" + op.topic + "\"");
                // Dropped and not retried, or a topic the server refuses would block every change
                // queued behind it.
                if (!ops_.empty()) ops_.pop_front();
            } else {
                Backoff(lock);
            }
            continue;
        }
        if (topics_.empty() || device_.empty()) {
            // Without a confirmed topic there is nothing to poll for, so this sleeps with no time
            // limit until Subscribe, Unsubscribe or the destructor wakes it.
            changed_.wait(lock, [&] { return stopping_ || wakeUp_; });
            continue;
        }
        engine::Json body = {{"device", device_}, {"after", lastId_}, {"wait", pollWait_}};
        polling_ = true;
        lock.unlock();
        Answer a = Post(urls_[kPoll], body.dump(), true);
        lock.lock();
        polling_ = false;
        if (a.interrupted) continue;
        const engine::Json& p = a.payload;
        if (a.reached && p.is_object() && p.value("result", false) && p.contains("messages") &&
            p["messages"].is_array()) {
            failures_ = 0;
            for (const auto& m : p["messages"]) {
                // One malformed entry is skipped and the others kept; without an integer id it
                // could not move lastId_ forward.
                if (!m.is_object() || !m.contains("id") || !m["id"].is_number_integer()) continue;
                PushMessage msg;
                msg.id = m["id"].get<std::int64_t>();
                msg.topic = m.value("topic", "");
                msg.text = m.value("text", "");
                msg.sent = m.contains("sent") && m["sent"].is_number_integer()
                               ? m["sent"].get<std::int64_t>()
                               : 0;
                msg.from = "/topics/" + msg.topic;
                // Raised even for a message dropped below, so the next poll's "after" is already
                // past it. The maximum copes with any order: ids 7 then 5 leave 7.
                lastId_ = std::max(lastId_, msg.id);
                // A message of a topic left while the poll was on its way is not shown.
                if (topics_.count(msg.topic)) inbox_.push_back(std::move(msg));
            }
            if (!inbox_.empty() && wakeLoop_) wakeLoop_();
        } else if (a.reached && p.is_object() && p.value("errorType", "") == "device_is_unknown") {
            // Pruned at the server: a new device must join its topics again.
            device_.clear();
            // Every confirmed topic becomes a queued join again; the next pass finds no device,
            // registers one, and each topic returns to topics_ as the server confirms it.
            for (const auto& t : topics_) ops_.push_back({true, t});
            topics_.clear();
        } else {
            notes_.push_back("Push: the server did not answer the poll (" +
                             (a.reached && p.is_object() ? p.value("errorType", "no type")
                                                         : std::string("no answer")) +
                             "); asking again later");
            Backoff(lock);
        }
    }
}

}  // namespace services
