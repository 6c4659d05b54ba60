/*
 * Saves pictures into the player's Pictures folder and passes them on to the desktop's folder
 * view, clipboard or mail program. Start checks that the file exists and lets the current sheet's
 * StartChecked do the rest; each way returns a ShareJob that the caller polls until it has an
 * outcome. StartProgram launches a child process and wraps it in a ProgramJob, which asks after it
 * without blocking. Children that outlive their job go into a shared list, cleared of finished
 * ones at the next launch.
 */
#include "services/share_sheet.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "services/url_opener.h"

extern char** environ;

namespace services {
namespace {

std::unique_ptr<ShareSheet>& installed() {
    static std::unique_ptr<ShareSheet> sheet;
    return sheet;
}

// For outcomes known at once, so that callers poll these the same way as a running program.
class Finished : public ShareJob {
  public:
    explicit Finished(bool worked) : worked_(worked) {}
    std::optional<bool> Poll() override { return worked_; }

  private:
    bool worked_;
};

// Programs still running when their job was dropped (a mail program left open): reaped
// whenever another program is started, so none stays a zombie for long.
std::vector<pid_t>& strays() {
    static std::vector<pid_t> list;
    return list;
}

void reapStrays() {
    auto& list = strays();
    std::erase_if(list, [](pid_t pid) {
        int status = 0;
        // With WNOHANG, 0 means still running and keeps the entry. The pid itself means the child
        // has now been reaped, and -1 that there is nothing to wait for, so both drop it.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

class ProgramJob : public ShareJob {
  public:
    ProgramJob(pid_t pid, std::string name, double launchedAfter)
        : pid_(pid),
          name_(std::move(name)),
          launchedAfter_(launchedAfter),
          started_(std::chrono::steady_clock::now()) {}
    ~ProgramJob() override {
        // Without an outcome the child has not been reaped yet and its pid must be passed on; with
        // one, Poll has already reaped it or passed it on.
        if (!outcome_) strays().push_back(pid_);
    }

    std::optional<bool> Poll() override {
        // The outcome is final and remembered: once a child is reaped its pid may belong to
        // another process, so it must not be waited for again.
        if (outcome_) return outcome_;
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            outcome_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!*outcome_)
                engine::Log::Warning(name_ + " failed (" +
                                     (WIFEXITED(status)
                                          ? "exit status " + std::to_string(WEXITSTATUS(status))
                                          : std::string("stopped by a signal")) +
                                     ")");
            return outcome_;
        }
        // The child's exit status cannot be learned any more, so the job counts as failed.
        if (r < 0) {
            outcome_ = false;
            return outcome_;
        }
        const std::chrono::duration<double> running = std::chrono::steady_clock::now() - started_;
        // A program still open after this many seconds counts as launched. With a limit of 5, a
        // poll at 5.1 s answers true, and an exit status that comes later is not reported.
        if (running.count() >= launchedAfter_) {
            strays().push_back(pid_);
            outcome_ = true;
        }
        return outcome_;
    }

  private:
    pid_t pid_;
    std::string name_;
    double launchedAfter_;
    std::chrono::steady_clock::time_point started_;
    std::optional<bool> outcome_;
};

// Accepts a name that stays inside its folder: no separators, no control characters, not "." or
// "..". The limit of 200 bytes leaves room for "-9999.png" under the 255 bytes common file systems
// allow.
bool IsPlainStem(std::string_view s) {
    if (s.empty() || s.size() > 200 || s == "." || s == "..") return false;
    // Read as unsigned, or on platforms with a signed char the bytes of UTF-8 letters would be
    // negative and fail the test against 0x20.
    for (unsigned char c : s)
        if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
    return true;
}

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback = {}) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

bool OnPath(const std::string& program) {
    const std::string path = EnvOr("PATH", "/usr/bin:/bin");
    size_t start = 0;
    // For "/usr/bin:/bin" the first colon is at 8, giving "/usr/bin"; the next round starts at 9,
    // finds no colon and takes "/bin" to the end. Empty entries are skipped.
    while (start <= path.size()) {
        const size_t end = path.find(':', start);
        const std::string dir =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string_view ShareTargetName(ShareTarget target) {
    switch (target) {
        case ShareTarget::ShowInFolder:
            return "folder";
        case ShareTarget::CopyImage:
            return "clipboard";
        case ShareTarget::Email:
            return "email";
    }
    return "unknown";
}

std::unique_ptr<ShareJob> FinishedShareJob(bool worked) {
    return std::make_unique<Finished>(worked);
}

// Takes the first usable line of the user-dirs file, else "Pictures" under the home folder. The
// folder itself may not exist yet, and an empty path means that neither source gave one.
std::filesystem::path UserPicturesFolder() {
    const std::string home = EnvOr("HOME");
    const std::string config = EnvOr("XDG_CONFIG_HOME", home.empty() ? "" : home + "/.config");
    if (!config.empty()) {
        // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures" (xdg-user-dirs writes only
        // "$HOME/..." or absolute paths between the quotes).
        std::ifstream in(std::filesystem::path(config) / "user-dirs.dirs");
        std::string line;
        while (std::getline(in, line)) {
            constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
            // Only a match at position 0 counts, which also passes over lines commented out with
            // "#".
            if (line.rfind(kKey, 0) != 0) continue;
            const size_t close = line.find('"', kKey.size());
            if (close == std::string::npos) continue;
            std::string value = line.substr(kKey.size(), close - kKey.size());
            if (value.rfind("$HOME", 0) == 0) {
                if (home.empty()) continue;
                // Skips the 5 characters of "$HOME": with HOME=/home/me, "$HOME/Bilder" becomes
                // "/home/me/Bilder".
                value = home + value.substr(5);
            }
            if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
        }
    }
    if (home.empty()) return {};
    return std::filesystem::path(home) / "Pictures";
}

std::filesystem::path ShareSheet::Folder() const {
    const std::filesystem::path pictures = UserPicturesFolder();
    if (pictures.empty()) return {};
    return pictures / "Tessellar";
}

// Returns the path written, or an empty path after logging the reason, so callers test for empty.
std::filesystem::path ShareSheet::SavePicture(std::span<const uint8_t> png, std::string_view stem) {
    const std::filesystem::path folder = Folder();
    if (folder.empty()) {
        engine::Log::Warning("The picture cannot be saved: no Pictures folder (HOME is not set)");
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        engine::Log::Warning("The picture cannot be saved: " + folder.string() + " cannot be made");
        return {};
    }
    // An unusable stem is replaced and not refused, so the picture is still saved.
    const std::string base = IsPlainStem(stem) ? std::string(stem) : std::string("Tessellar");
    std::filesystem::path file = folder / (base + ".png");
    // The plain name counts as the first, so numbering starts at 2: with "shot.png" and
    // "shot-2.png" present the result is "shot-3.png".
    for (int n = 2; std::filesystem::exists(file, ec) && n < 10000; ++n)
        file = folder / (base + "-" + std::to_string(n) + ".png");
    if (!engine::Files::WriteAll(file.string(), png.data(), png.size())) {
        engine::Log::Warning("The picture cannot be saved as " + file.string());
        return {};
    }
    return file;
}

// Holds the check shared by all sheets, so StartChecked can expect a regular file; the scripted
// sheet passes through it too and needs a real file in tests.
std::unique_ptr<ShareJob> ShareSheet::Start(ShareTarget target, const ShareContent& content) {
    std::error_code ec;
    if (content.file.empty() || !std::filesystem::is_regular_file(content.file, ec)) {
        engine::Log::Warning("Nothing to share: " + content.file.string() + " is gone");
        return FinishedShareJob(false);
    }
    return StartChecked(target, content);
}

ShareSheet& ShareSheet::Current() {
    static DesktopShareSheet desktop;
    if (installed()) return *installed();
    return desktop;
}

// Destroys the sheet installed before, so references from Current to it end here; null goes back
// to the desktop sheet.
void ShareSheet::Set(std::unique_ptr<ShareSheet> sheet) {
    installed() = std::move(sheet);
}

// Starts argv[0], looked up on PATH, with no shell between: spaces and quotes in a subject or file
// name arrive as they are and need no escaping.
std::unique_ptr<ShareJob> StartProgram(const std::vector<std::string>& argv,
                                       const std::filesystem::path& input, double launchedAfter) {
    reapStrays();
    if (argv.empty()) return FinishedShareJob(false);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input the child reads end of file at once, instead of sharing the game's standard
    // input.
    const std::string in = input.empty() ? std::string("/dev/null") : input.string();
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clipboard program lives on after its parent exits: holding the game's sockets (the
    // embedded server's port) it would keep them open after the game has quit.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> args;
    // The pointers refer to argv's own strings, which outlive the call; the null added below marks
    // the end of the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value and not errno, hence strerror(err) below.
    const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        engine::Log::Warning(argv[0] + " cannot be started: " + std::strerror(err));
        return FinishedShareJob(false);
    }
    return std::make_unique<ProgramJob>(pid, argv[0], launchedAfter);
}

std::unique_ptr<ShareJob> DesktopShareSheet::StartChecked(ShareTarget target,
                                                          const ShareContent& content) {
    const std::string file = content.file.string();
    switch (target) {
        case ShareTarget::ShowInFolder:
            return FinishedShareJob(UrlOpener::Current().OpenFolder(content.file.parent_path()));
        case ShareTarget::CopyImage:
            // Tried before X because a Wayland session often sets DISPLAY too. wl-copy reads the
            // picture from standard input, so the file is passed as input and not as an argument;
            // if it is not installed, X gets its turn.
            if (!EnvOr("WAYLAND_DISPLAY").empty() && OnPath("wl-copy"))
                return StartProgram({"wl-copy", "--type", "image/png"}, content.file);
            // xclip is not looked for first: when it is missing, StartProgram logs that and
            // returns a failed job.
            if (!EnvOr("DISPLAY").empty())
                return StartProgram(
                    {"xclip", "-selection", "clipboard", "-t", "image/png", "-i", file});
            engine::Log::Warning("No clipboard: neither a Wayland nor an X display is set");
            return FinishedShareJob(false);
        case ShareTarget::Email:
            return StartProgram({"xdg-email", "--utf8", "--subject", content.subject, "--body",
                                 content.text, "--attach", file});
    }
    return FinishedShareJob(false);
}

namespace {

class ScriptedJob : public ShareJob {
  public:
    ScriptedJob(bool worked, int polls) : worked_(worked), polls_(polls) {}
    std::optional<bool> Poll() override {
        // With polls at 2 the first two calls answer nothing and the third gives the result, as do
        // all later ones.
        if (polls_-- > 0) return std::nullopt;
        return worked_;
    }

  private:
    bool worked_;
    int polls_;
};

}  // namespace

std::unique_ptr<ShareJob> ScriptedShareSheet::StartChecked(ShareTarget target,
                                                           const ShareContent& content) {
    requests.push_back({target, content});
    // The result is looked up by the target's number, so the entries of worked must follow the
    // order of the ShareTarget values.
    return std::make_unique<ScriptedJob>(worked[static_cast<int>(target)], pollsBeforeDone);
}

}  // namespace services
