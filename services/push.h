#pragma once
// The push messaging service: a device registration token, topics to join and leave, and the
// messages sent to them. Like the other services it reports only from Update(), pumped once a
// frame on the main thread, so handlers never run on a worker or inside the call that caused
// them.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace services {

enum class PushDependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
std::string_view DependencyStatusName(PushDependencyStatus status);

struct PushMessage {
    std::int64_t id = 0;
    std::string from;  // who sent it: the topic's address ("/topics/pushEnabled")
    std::string topic;
    std::string text;
    std::int64_t sent = 0;  // seconds since 1970
};

class PushService {
  public:
    using TokenReceived = std::function<void(const std::string& registrationToken)>;
    using MessageReceived = std::function<void(const PushMessage& message)>;
    virtual ~PushService() = default;

    // `done` runs once, from a later Update.
    virtual void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) = 0;
    TokenReceived onTokenReceived;
    MessageReceived onMessageReceived;
    virtual void RequestPermission() = 0;
    virtual void Subscribe(const std::string& topic) = 0;
    virtual void Unsubscribe(const std::string& topic) = 0;
    virtual void Update() = 0;

    // The installed service; until one is installed (the app installs the server's), the
    // scripted double's "unavailable" form, so nothing reaches a network by accident.
    static PushService& Current();
    static void Set(std::unique_ptr<PushService> service);
    static bool IsInstalled();
};

// For tests: topics kept in memory, messages delivered when the test says.
class ScriptedPushService : public PushService {
  public:
    PushDependencyStatus status = PushDependencyStatus::Available;
    std::string registrationToken = "scripted-device";
    std::set<std::string> topics;           // what the device is in now
    std::vector<std::string> topicChanges;  // "+topic" / "-topic", in order
    int permissionRequests = 0;

    void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) override;
    void RequestPermission() override { ++permissionRequests; }
    void Subscribe(const std::string& topic) override;
    void Unsubscribe(const std::string& topic) override;
    void Update() override;
    // Queues `text` on `topic`: delivered at the next Update only while the device is in it.
    void Send(const std::string& topic, const std::string& text);

  private:
    std::vector<std::function<void(PushDependencyStatus)>> checks_;
    std::vector<PushMessage> outbox_;
    bool tokenSent_ = false;
    std::int64_t nextId_ = 1;
};

}  // namespace services
