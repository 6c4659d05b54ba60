/*
 * Shows desktop notifications without making the game wait for the daemon. Notify queues a job,
 * the worker thread in Run sends it through libnotify, and Update hands the finished jobs to their
 * callbacks on the thread that calls it. One mutex guards both queues and the stop flag.
 */
#include "services/desktop_notify.h"

#include <libnotify/notify.h>

#include "engine/core/log.h"

namespace services {
namespace {

std::unique_ptr<DesktopNotifier>& installed() {
    static std::unique_ptr<DesktopNotifier> notifier;
    return notifier;
}

}  // namespace

std::string EscapeNotificationMarkup(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

DesktopNotifier& DesktopNotifier::Current() {
    if (!installed()) installed() = std::make_unique<LibnotifyNotifier>();
    return *installed();
}

void DesktopNotifier::Set(std::unique_ptr<DesktopNotifier> notifier) {
    installed() = std::move(notifier);
}

// The thread starts inside this initialiser and uses the mutex and queues at once, so worker_ must
// stay the last member declared.
LibnotifyNotifier::LibnotifyNotifier() : worker_([this] { Run(); }) {}

LibnotifyNotifier::~LibnotifyNotifier() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void LibnotifyNotifier::Notify(const std::string& title, const std::string& body, Shown shown) {
    {
        std::lock_guard lock(mutex_);
        todo_.push_back({title, body, std::move(shown), false, {}});
    }
    wake_.notify_all();
}

void LibnotifyNotifier::Update() {
    std::vector<Job> done;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list under the lock lets the callbacks run without it, so a callback
        // may call Notify without deadlock.
        done.swap(done_);
    }
    for (auto& job : done) {
        // Logged here: the log belongs to the main thread.
        if (!job.why.empty()) engine::Log::Info("No desktop notification: " + job.why);
        if (job.shown) job.shown(job.result);
    }
}

void LibnotifyNotifier::Run() {
    bool initialised = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
        // Tested before the queue, so shutdown waits at most for the job in progress, not for
        // those still queued.
        if (stopping_) break;
        Job job = std::move(todo_.front());
        todo_.pop_front();
        // The daemon call runs unlocked; otherwise Notify and Update would block for as long as it
        // takes.
        lock.unlock();
        // A failed initialisation is tried again with the next job. The current one then goes back
        // with result false and no reason, so nothing is logged for it.
        if (!initialised) initialised = notify_init("Tessellar");
        if (initialised) {
            NotifyNotification* n =
                notify_notification_new(EscapeNotificationMarkup(job.title).c_str(),
                                        EscapeNotificationMarkup(job.body).c_str(), nullptr);
            GError* error = nullptr;
            job.result = notify_notification_show(n, &error);
            if (error) {
                job.why = error->message;
                g_error_free(error);
            }
            g_object_unref(G_OBJECT(n));
        }
        lock.lock();
        done_.push_back(std::move(job));
    }
    lock.unlock();
    if (initialised) notify_uninit();
}

}  // namespace services
