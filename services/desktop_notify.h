#pragma once
// Notifications outside the game window, through the desktop's notification daemon
// (libnotify). Asking the daemon is a D-Bus round trip that can take seconds when no daemon
// answers, so it happens on a worker thread; whether the daemon took the notification comes
// back from Update on the main thread, so the caller can show it in the game instead.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace services {

// Notification daemons read a body as markup (<b>, <a href>, <img>): text from a server is
// escaped so it shows as written and cannot link or load anything.
std::string EscapeNotificationMarkup(std::string_view text);

class DesktopNotifier {
  public:
    using Shown = std::function<void(bool shown)>;
    virtual ~DesktopNotifier() = default;
    // `title` and `body` are plain text. `shown` runs once, from a later Update.
    virtual void Notify(const std::string& title, const std::string& body, Shown shown) = 0;
    virtual void Update() = 0;

    static DesktopNotifier& Current();
    static void Set(std::unique_ptr<DesktopNotifier> notifier);
};

class LibnotifyNotifier : public DesktopNotifier {
  public:
    LibnotifyNotifier();
    ~LibnotifyNotifier() override;
    void Notify(const std::string& title, const std::string& body, Shown shown) override;
    void Update() override;

  private:
    struct Job {
        std::string title, body;
        Shown shown;
        bool result = false;
        std::string why;  // the daemon's refusal, for the log
    };
    void Run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> todo_;
    std::vector<Job> done_;
    bool stopping_ = false;
    std::thread worker_;
};

class ScriptedNotifier : public DesktopNotifier {
  public:
    bool daemonAnswers = true;
    std::vector<std::pair<std::string, std::string>> shown;  // title, body as passed

    void Notify(const std::string& title, const std::string& body, Shown done) override {
        if (daemonAnswers) shown.emplace_back(title, body);
        pending_.emplace_back(std::move(done), daemonAnswers);
    }
    void Update() override {
        for (auto& [done, ok] : std::exchange(pending_, {}))
            if (done) done(ok);
    }

  private:
    std::vector<std::pair<Shown, bool>> pending_;
};

}  // namespace services
