/*
 * Lets the player pick a picture through whichever desktop file chooser works, and hands listeners
 * the game's own copy of it. Show opens a Session, which tries the choosers in order; their GLib
 * callbacks leave an answer in the session. Nothing arrives unless Poll is called regularly,
 * because TakeAnswer runs those callbacks by pumping the default main context. Poll then copies
 * the chosen file through Deliver, or announces the other outcome as it is.
 */
#include "services/picker.h"

#include <gio/gio.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "services/photo_copy.h"

namespace services {
namespace {

std::unique_ptr<GalleryPicker>& installed() {
    static std::unique_ptr<GalleryPicker> picker;
    return picker;
}

bool IsPictureName(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    // The unsigned char parameter matters: tolower is undefined for the negative values that bytes
    // of a non-ASCII name can have as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// The callbacks ask this before they touch their data pointer, since a cancelled call may belong
// to a Session that is being destroyed.
bool Cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// A session bus we may use without GLib starting one of its own (dbus-launch on X11).
bool SessionBusReachable() {
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    return runtime && engine::Files::Exists(std::string(runtime) + "/bus");
}

bool HasDisplay() {
    return g_getenv("DISPLAY") || g_getenv("WAYLAND_DISPLAY");
}

// Both letter cases are listed because glob patterns can be matched by exact case.
constexpr const char* kPatterns = "*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG";
// How long the portal may take to answer that it opened its chooser (it may have to start).
constexpr int kPortalCallTimeoutMs = 5000;

}  // namespace

// ---- GalleryPicker ----

bool GalleryPicker::Show(const PickRequest& request) {
    // One chooser at a time: a second call changes nothing, and the request of the open one stays
    // in force.
    if (open_) return false;
    request_ = request;
    open_ = Open(request);
    return open_;
}

void GalleryPicker::Poll() {
    if (!open_) return;
    std::optional<ChooserAnswer> answer = TakeAnswer();
    if (!answer) return;
    // Cleared before anything is announced, so a listener can call Show() again from inside its
    // own call.
    open_ = false;
    if (answer->outcome == PickOutcome::Chosen) {
        Deliver(answer->file, request_);
        return;
    }
    PickResult result;
    result.outcome = answer->outcome;
    announce(result);
}

PickResult GalleryPicker::Deliver(const std::string& file, const PickRequest& request) {
    // Poll passes request_ itself here, so this may be a self-assignment. After announce() the
    // request must not be read again, because a listener that calls Show() overwrites it.
    request_ = request;
    PickResult result;
    const PhotoCopy copy = CopyPhoto(file, request.fileName, request.maxSize);
    if (copy) {
        result.outcome = PickOutcome::Chosen;
        result.path = copy.path;
    } else {
        result.outcome = PickOutcome::Failed;
        result.error = copy.error;
    }
    announce(result);
    return result;
}

void GalleryPicker::announce(const PickResult& result) {
    // A listener may add or remove listeners; the ones present now hear this result.
    const std::map<int, Listener> now = listeners_;
    // The count() check skips a listener that an earlier one removed during this round. If 1
    // removes 2 and adds 3, then 2 is not called and 3 waits for the next result.
    for (const auto& [id, listener] : now)
        if (listeners_.count(id) && listener) listener(result);
}

int GalleryPicker::AddListener(Listener listener) {
    // Ids only count up, so a late RemoveListener() with an old id cannot remove a newer listener.
    const int id = nextId_++;
    listeners_[id] = std::move(listener);
    return id;
}

void GalleryPicker::RemoveListener(int id) {
    listeners_.erase(id);
}

GalleryPicker& GalleryPicker::Current() {
    // The desktop picker is made on first use, and again after Set() was given null.
    if (!installed()) installed() = std::make_unique<DesktopGalleryPicker>();
    return *installed();
}

void GalleryPicker::Set(std::unique_ptr<GalleryPicker> picker) {
    // The previous picker is destroyed here, so references obtained from Current() must not be
    // kept across this call.
    installed() = std::move(picker);
}

// ---- DesktopGalleryPicker ----

// One open chooser. The GLib callbacks run inside TakeAnswer's pumping of the default main
// context; a session that goes away first cancels them (a cancelled callback touches nothing).
struct DesktopGalleryPicker::Session {
    // The choosers not tried yet, in order.
    std::vector<ChooserKind> remaining;
    PickRequest request;
    // One cancellable serves the portal call and the program alike, so the destructor stops
    // whichever is pending.
    GCancellable* cancel = g_cancellable_new();
    GDBusConnection* bus = nullptr;
    // 0 means there is no subscription.
    guint signal = 0;
    GSubprocess* process = nullptr;
    // Once set, the pick is over and TakeAnswer() closes the session.
    std::optional<ChooserAnswer> answer;

    ~Session() {
        // Cancelling comes first, so that the callbacks run below see a cancelled call and return
        // without using this session.
        g_cancellable_cancel(cancel);
        dropPortal();
        if (process) {
            // Closes a chooser program that is still open when the session goes away.
            g_subprocess_force_exit(process);
            g_object_unref(process);
        }
        // Let the cancelled callbacks run now, while what they were given still exists as a
        // cancelled request (they return at once).
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        g_object_unref(cancel);
    }

    // Can be called repeatedly: it runs after a failed call, after a response and again in the
    // destructor, and the cleared fields make the later calls do nothing. The unsubscribe needs
    // the connection, so it comes before the unref.
    void dropPortal() {
        if (bus && signal) g_dbus_connection_signal_unsubscribe(bus, signal);
        signal = 0;
        if (bus) g_object_unref(bus);
        bus = nullptr;
    }

    // Starts the next chooser in line; with none left the answer is "no chooser".
    void next() {
        while (!remaining.empty()) {
            const ChooserKind kind = remaining.front();
            // Removed before it is started, so a chooser that fails later and calls next() again
            // is not retried.
            remaining.erase(remaining.begin());
            // A false return means it could not start, and the loop goes on. True means it is
            // under way, and its callback sets the answer or calls next().
            if (kind == ChooserKind::Portal ? startPortal() : startProgram(kind)) return;
        }
        answer = ChooserAnswer{PickOutcome::NoChooser, {}};
    }

    // Returns true once the call is sent. onOpened then hears whether the portal accepted it, and
    // the player's choice comes separately through onResponse.
    bool startPortal() {
        if (!SessionBusReachable()) return false;
        GError* error = nullptr;
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            engine::Log::Info(std::string("No session bus for the file chooser: ") +
                              error->message);
            g_error_free(error);
            return false;
        }
        // The portal answers on a request object whose path it derives from our bus name and
        // our token; listening before the call cannot miss a quick answer.
        static int counter = 0;
        // The counter is static, so each request of this process has its own path and a late
        // response to an old one is not taken for the new one.
        const std::string token = "tessellar" + std::to_string(++counter);
        std::string sender = g_dbus_connection_get_unique_name(bus);
        // The path has the bus name without its colon and with dots replaced: ":1.42" and the
        // first token give ".../request/1_42/tessellar1".
        if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
        std::replace(sender.begin(), sender.end(), '.', '_');
        const std::string handle =
            "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        signal = g_dbus_connection_signal_subscribe(
            bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request", "Response",
            handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Session::onResponse, this, nullptr);

        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
        g_variant_builder_add(
            &options, "{sv}", "filters",
            g_variant_new_parsed("[('Pictures', [(uint32 1, 'image/jpeg'), (uint32 1, "
                                 "'image/png')])]"));
        // g_variant_new uses up the options builder and the call takes over the resulting floating
        // variant, so neither is freed here. The timeout covers only this reply, not the time the
        // player spends choosing.
        g_dbus_connection_call(
            bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "org.freedesktop.portal.FileChooser", "OpenFile",
            g_variant_new("(ssa{sv})", "", request.title.c_str(), &options), G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NONE, kPortalCallTimeoutMs, cancel, &Session::onOpened, this);
        return true;
    }

    static void onOpened(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
            const bool cancelled = Cancelled(error);
            if (!cancelled)
                engine::Log::Info(std::string("No desktop portal file chooser: ") + error->message);
            g_error_free(error);
            // Must stay ahead of any use of data, because the session may be going away.
            if (cancelled) return;
            auto* self = static_cast<Session*>(data);
            // The subscription is dropped before the next chooser starts, so the portal can no
            // longer answer for it.
            self->dropPortal();
            self->next();
            return;
        }
        // The reply only confirms that the request was made; the subscription stays in place for
        // the response.
        g_variant_unref(reply);
    }

    static void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer data) {
        auto* self = static_cast<Session*>(data);
        // The first response decides; a repeated one is ignored.
        if (self->answer) return;
        guint32 code = 2;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &code, &results);
        ChooserAnswer answer;  // cancelled unless a file came back
        const gchar** uris = nullptr;
        // "^a&s" allocates only the array, while its strings still belong to results. That is why
        // uris is freed with a plain g_free and results is released after the last use of uris[0].
        if (code == 0 && results && g_variant_lookup(results, "uris", "^a&s", &uris) && uris &&
            uris[0]) {
            gchar* file = g_filename_from_uri(uris[0], nullptr, nullptr);
            if (file) {
                answer = {PickOutcome::Chosen, file};
                g_free(file);
            } else {
                engine::Log::Warning(std::string("The chooser returned no local file: ") + uris[0]);
            }
        } else if (code == 2) {
            engine::Log::Warning("The desktop file chooser ended without an answer");
        }
        g_free(uris);
        if (results) g_variant_unref(results);
        // Every response ends the pick, whatever its code; the next chooser is tried only when the
        // portal could not be opened.
        self->answer = answer;
        self->dropPortal();
    }

    bool startProgram(ChooserKind kind) {
        // Both programs need a window, so without a display they are not even started.
        if (!HasDisplay()) return false;
        const char* program = kind == ChooserKind::Zenity ? "zenity" : "kdialog";
        gchar* found = g_find_program_in_path(program);
        if (!found) return false;
        // The program is given its words one by one: no shell ever reads them.
        std::vector<std::string> args;
        if (kind == ChooserKind::Zenity) {
            args = {found, "--file-selection", "--title=" + request.title,
                    std::string("--file-filter=Pictures | ") + kPatterns};
        } else {
            args = {found,
                    "--title",
                    request.title,
                    "--getopenfilename",
                    PicturesFolder(),
                    std::string(kPatterns) + "|Pictures"};
        }
        g_free(found);
        // argv borrows the strings of args, so args must not change until the program has started.
        // The null entry marks the end of the list.
        std::vector<const gchar*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        GError* error = nullptr;
        // The chosen path comes back on standard output, so that is piped, while the program's own
        // error messages are discarded.
        process =
            g_subprocess_newv(argv.data(),
                              static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                            G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                              &error);
        if (!process) {
            engine::Log::Warning(std::string("Cannot start ") + program + ": " + error->message);
            g_error_free(error);
            return false;
        }
        g_subprocess_communicate_utf8_async(process, nullptr, cancel, &Session::onProgramDone,
                                            this);
        return true;
    }

    static void onProgramDone(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        gchar* out = nullptr;
        const gboolean ok = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out,
                                                                 nullptr, &error);
        if (!ok) {
            const bool cancelled = Cancelled(error);
            if (!cancelled)
                engine::Log::Warning(std::string("The file chooser failed: ") + error->message);
            g_error_free(error);
            if (cancelled) return;
            static_cast<Session*>(data)->next();
            return;
        }
        auto* self = static_cast<Session*>(data);
        GSubprocess* process = G_SUBPROCESS(source);
        // The exit status may be asked for only after a normal exit; a program killed by a signal
        // gets -1 and so falls through to the next chooser.
        const int status =
            g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process) : -1;
        std::string file = out ? out : "";
        g_free(out);
        // Keeps the first line without its line end: "/home/a/cat.png\n" becomes
        // "/home/a/cat.png". Output with no line end is kept whole.
        file = file.substr(0, file.find('\n'));
        // Released before next() can run, since that may store another process in this field.
        g_object_unref(self->process);
        self->process = nullptr;
        if (status == 0 && !file.empty()) {
            self->answer = ChooserAnswer{PickOutcome::Chosen, file};
        } else if (status == 1 || status == 0) {
            self->answer = ChooserAnswer{PickOutcome::Cancelled, {}};
        } else {
            // Neither a choice nor a cancel (no display it could open, a crash): the next one.
            engine::Log::Warning("The file chooser ended with status " + std::to_string(status));
            self->next();
        }
    }
};

DesktopGalleryPicker::DesktopGalleryPicker(std::vector<ChooserKind> order)
    : order_(std::move(order)) {}

// Defined here because the session's unique_ptr needs the complete Session type to destroy it.
DesktopGalleryPicker::~DesktopGalleryPicker() = default;

// Returns true even when no chooser could start. The NoChooser answer is then already in the
// session, and listeners hear it from the next Poll().
bool DesktopGalleryPicker::Open(const PickRequest& request) {
    session_ = std::make_unique<Session>();
    session_->remaining = order_;
    session_->request = request;
    session_->next();
    return true;
}

std::optional<ChooserAnswer> DesktopGalleryPicker::TakeAnswer() {
    // Without a session nothing could ever answer, so this reports a cancel and lets Poll() clear
    // its open flag.
    if (!session_) return ChooserAnswer{PickOutcome::Cancelled, {}};
    // Bounded, so a busy bus can never hold the frame.
    for (int i = 0; i < 64 && !session_->answer && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    if (!session_->answer) return std::nullopt;
    // Copied out first, because the answer lives in the session that is destroyed next.
    ChooserAnswer answer = *session_->answer;
    session_.reset();
    return answer;
}

// ---- the Pictures folder ----

std::string PicturesFolder() {
    // The configured folder may be unset or no longer exist, so it is checked before use; then
    // ~/Pictures is tried, and last the home folder itself.
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES))
        if (engine::Files::DirectoryExists(dir)) return dir;
    const std::string home = g_get_home_dir();
    if (engine::Files::DirectoryExists(home + "/Pictures")) return home + "/Pictures";
    return home;
}

std::vector<FolderEntry> ListPictureFolder(const std::string& folder) {
    std::vector<FolderEntry> folders, files;
    std::error_code ec;
    // The error_code forms report a failure instead of throwing. A folder that cannot be opened
    // gives an empty list, while an error partway keeps the entries read so far.
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return {};
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // Each entry has its own error code, so one that cannot be examined, such as a broken
        // link, is skipped without ending the listing.
        std::error_code kind;
        if (it->is_directory(kind))
            folders.push_back({name, it->path().string(), true});
        else if (it->is_regular_file(kind) && IsPictureName(name))
            files.push_back({name, it->path().string(), false});
    }
    // Compares bytes, so capitals sort before small letters: "Zoo" comes before "apple".
    const auto byName = [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

std::string PhotoFileName(double secondsSinceStart) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%m_%d_%y", &local);
    std::ostringstream name;
    // The stream's default format keeps six significant digits: on 9 March 2025, 1234.5678 gives
    // "03_09_25_1234.57". Names can therefore repeat, and CopyPhoto adds a number when one is
    // taken.
    name << date << "_" << secondsSinceStart;
    return name.str();
}

}  // namespace services
