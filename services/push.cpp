/*
 * Keeps the process's one push service and hands out a silent substitute until one is set, plus an
 * in-memory service that a test drives by hand. Both queue their dependency checks and answer them
 * from Update, so a callback runs in a later step than the call that asked for it. Whatever is set
 * here is what Current returns from then on.
 */
#include "services/push.h"

#include <utility>

namespace services {
namespace {

// Before the app installs a service nothing is sent anywhere, and InitPush hears so.
class AbsentPushService : public PushService {
  public:
    void CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) override {
        checks_.push_back(std::move(done));
    }
    void RequestPermission() override {}
    void Subscribe(const std::string&) override {}
    void Unsubscribe(const std::string&) override {}
    void Update() override {
        // The list is emptied before the callbacks run, so one that asks again waits for the next
        // Update instead of growing the vector under this loop.
        for (auto& check : std::exchange(checks_, {})) {
            if (check) check(PushDependencyStatus::UnavailableMissing);
        }
    }

  private:
    std::vector<std::function<void(PushDependencyStatus)>> checks_;
};

std::unique_ptr<PushService>& installed() {
    static std::unique_ptr<PushService> service;
    return service;
}

}  // namespace

std::string_view DependencyStatusName(PushDependencyStatus status) {
    switch (status) {
        case PushDependencyStatus::Available:
            return "Available";
        case PushDependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case PushDependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case PushDependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case PushDependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case PushDependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdaterequired";
        case PushDependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case PushDependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

PushService& PushService::Current() {
    if (installed()) return *installed();
    static AbsentPushService absent;
    return absent;
}

bool PushService::IsInstalled() {
    return installed() != nullptr;
}

// Destroys the service installed before, which ends any reference Current gave to it; null brings
// the absent service back.
void PushService::Set(std::unique_ptr<PushService> service) {
    installed() = std::move(service);
}

void ScriptedPushService::CheckAndFixDependencies(std::function<void(PushDependencyStatus)> done) {
    checks_.push_back(std::move(done));
}

void ScriptedPushService::Subscribe(const std::string& topic) {
    topics.insert(topic);
    topicChanges.push_back("+" + topic);
}

void ScriptedPushService::Unsubscribe(const std::string& topic) {
    topics.erase(topic);
    topicChanges.push_back("-" + topic);
}

void ScriptedPushService::Send(const std::string& topic, const std::string& text) {
    PushMessage m;
    m.id = nextId_++;
    m.topic = topic;
    m.from = "/topics/" + topic;
    m.text = text;
    outbox_.push_back(std::move(m));
}

void ScriptedPushService::Update() {
    for (auto& check : std::exchange(checks_, {})) {
        if (check) check(status);
    }
    // The flag is set before the handler runs and is not cleared here, so the token is announced
    // once; it waits until a handler is set and the status is Available.
    if (!tokenSent_ && onTokenReceived && status == PushDependencyStatus::Available) {
        tokenSent_ = true;
        onTokenReceived(registrationToken);
    }
    // Membership is tested now, not in Send: a message queued before its topic was joined still
    // arrives, and one whose topic has been left is dropped.
    for (const auto& m : std::exchange(outbox_, {})) {
        if (topics.count(m.topic) && onMessageReceived) onMessageReceived(m);
    }
}

}  // namespace services
