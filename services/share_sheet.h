#pragma once
// Sharing a picture on a desktop: it is saved as a PNG in the player's Pictures folder (XDG user
// dirs) under "Tessellar/", and the player then picks what to do with that file: show it in the
// file manager, put the image on the clipboard, or attach it to a new mail. A desktop has no
// share sheet that reports back, so each action is a small job that says whether it worked, and
// "shared" is reported only then.
//
// Programs are started with an argument vector, never through a shell: a path or a subject with
// quotes, spaces or "$(...)" reaches the program as one plain argument.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace services {

enum class ShareTarget { ShowInFolder = 0, CopyImage = 1, Email = 2 };

// The name a target is reported under ("folder", "clipboard", "email").
std::string_view ShareTargetName(ShareTarget target);

struct ShareContent {
    std::filesystem::path file;  // a PNG written by ShareSheet::SavePicture
    std::string subject;
    std::string text;
};

// An action under way; polled once a frame until it knows how it went.
class ShareJob {
  public:
    virtual ~ShareJob() = default;
    // Empty while the action runs; then true when it worked.
    virtual std::optional<bool> Poll() = 0;
};

// A job whose outcome is known at once.
std::unique_ptr<ShareJob> FinishedShareJob(bool worked);

// The player's Pictures folder: XDG_PICTURES_DIR of user-dirs.dirs in $XDG_CONFIG_HOME (or
// ~/.config), "$HOME/..." expanded; ~/Pictures when that is missing or not an absolute path;
// empty when there is no home either.
std::filesystem::path UserPicturesFolder();

class ShareSheet {
  public:
    virtual ~ShareSheet() = default;

    // Where pictures are saved: <Pictures>/Tessellar.
    virtual std::filesystem::path Folder() const;

    // Writes `png` whole as Folder()/<stem>.png (a free name "<stem>-2.png", ... when that one is
    // taken, so a share never replaces an earlier one). Returns the path, or empty (logged) when
    // the folder cannot be made or the file written. A stem that is not a plain file name is
    // replaced by "Tessellar".
    std::filesystem::path SavePicture(std::span<const uint8_t> png, std::string_view stem);

    // Starts the action on content.file. Refused (a finished, failed job) when the file is gone.
    std::unique_ptr<ShareJob> Start(ShareTarget target, const ShareContent& content);

    // The desktop implementation unless another was installed.
    static ShareSheet& Current();
    // Installs `sheet` for every later Current(); nullptr goes back to the desktop one.
    static void Set(std::unique_ptr<ShareSheet> sheet);

  protected:
    virtual std::unique_ptr<ShareJob> StartChecked(ShareTarget target,
                                                   const ShareContent& content) = 0;
};

// The folder through the UrlOpener, the clipboard through wl-copy (Wayland) or xclip (X11), the
// mail through xdg-email --attach.
class DesktopShareSheet : public ShareSheet {
  protected:
    std::unique_ptr<ShareJob> StartChecked(ShareTarget target,
                                           const ShareContent& content) override;
};

// Records each request; `worked` says how each target goes, `pollsBeforeDone` how many polls a
// job stays running (a slow mail program).
class ScriptedShareSheet : public ShareSheet {
  public:
    struct Request {
        ShareTarget target;
        ShareContent content;
    };
    std::filesystem::path folder;
    std::vector<Request> requests;
    bool worked[3] = {true, true, true};
    int pollsBeforeDone = 0;

    std::filesystem::path Folder() const override { return folder; }

  protected:
    std::unique_ptr<ShareJob> StartChecked(ShareTarget target,
                                           const ShareContent& content) override;
};

// Starts `argv` (argv[0] looked up on PATH) with standard input from `input` (or /dev/null),
// its output discarded and none of the game's files or sockets inherited. The job reports true
// when it exits with 0, or when it is still running after `launchedAfter` seconds (a mail
// program that stays open has started).
std::unique_ptr<ShareJob> StartProgram(const std::vector<std::string>& argv,
                                       const std::filesystem::path& input = {},
                                       double launchedAfter = 10);

}  // namespace services
