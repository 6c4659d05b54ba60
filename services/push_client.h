#pragma once
// The game server as the push service ("pushRegister", "pushSubscribe", "pushUnsubscribe",
// "pushPoll"). Every request runs on a worker thread of its own: the long poll waits up to
// 20 s at the server, and a web request the main loop drives would keep the frame pacer awake
// for all that time. Results wait in an inbox until Update hands them over on the main thread.
//
// The device's registration token is kept in the preference "PushDevice" so a device keeps its
// topics from one run to the next; it is never logged.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/push.h"

namespace services {

struct PushServerEndpoint {
    // The full request address of an action (address, action and app token), e.g. from
    // Server::ServerTalker::RequestUrl. Called on the main thread only.
    std::function<std::string(const std::string& action)> requestUrl;
    // The player's auth token, for linking the device to the account ("token" for a guest).
    std::function<std::string()> authToken;
    int pollWaitSeconds = 20;
    // Called on the worker when something waits for Update, to wake a loop sleeping through a
    // still screen (Application::RequestFrame).
    std::function<void()> wake;
};

class ServerPushService : public PushService {
  public:
    static constexpr const char* kDevicePreference = "PushDevice";

    explicit ServerPushService(PushServerEndpoint endpoint);
    // Ends a poll in flight at once and joins the worker.
    ~ServerPushService() override;
    ServerPushService(const ServerPushService&) = delete;
    ServerPushService& operator=(const ServerPushService&) = delete;

    void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) override;
    void RequestPermission() override {}  // a desktop shows notifications without asking
    void Subscribe(const std::string& topic) override;
    void Unsubscribe(const std::string& topic) override;
    void Update() override;

    // For tests: the topics the server confirmed, and whether a poll is waiting at the server.
    std::set<std::string> confirmedTopics() const;
    bool polling() const;

  private:
    struct Op {
        bool join;
        std::string topic;
    };
    struct Answer;
    void Run();
    Answer Post(const std::string& url, const std::string& body, bool interruptible);
    bool EnsureDevice(std::unique_lock<std::mutex>& lock);
    void Backoff(std::unique_lock<std::mutex>& lock);
    void Wake();

    std::map<std::string, std::string> urls_;  // action -> request address
    std::function<std::string()> authToken_;
    std::function<void()> wakeLoop_;
    int pollWait_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::deque<Op> ops_;
    std::set<std::string> topics_;  // confirmed by the server
    std::string device_, authForRegister_;
    bool stopping_ = false, polling_ = false, wakeUp_ = false;
    int failures_ = 0;
    std::int64_t lastId_ = 0;
    std::vector<PushMessage> inbox_;
    std::string newDevice_;           // to store and announce on the main thread
    std::vector<std::string> notes_;  // for the log, which only the main thread writes
    void* multi_ = nullptr;           // the worker's curl multi handle, woken by Wake()

    std::vector<std::function<void(PushDependencyStatus)>> checks_;
    std::thread worker_;
};

}  // namespace services
