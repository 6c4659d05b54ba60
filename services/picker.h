#pragma once
// The gallery picker: lets the player choose one of their own pictures. The desktop asks, in
// order, the XDG desktop portal's file chooser (over D-Bus), zenity, kdialog; when none of them
// is there the screen shows its own browser of the Pictures folder (ListPictureFolder) and hands
// the choice back through Deliver. Whatever chose it, the picture is copied into the game's data
// (services/photo_copy.h) and the listeners get the copy's path: the player's file is only read.
// Everything is delivered on the main thread, from Poll.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct PickRequest {
    std::string title = "Select Image";
    std::string fileName;  // the copy's name (without extension)
    int maxSize = 1024;    // the copy's longer side at most
};

enum class PickOutcome {
    Chosen,     // `path` is the copy in <data dir>/Photos
    Cancelled,  // nothing changes
    NoChooser,  // the system has no chooser: offer the game's own browser
    Failed,     // a file was chosen but could not be copied (`error`); nothing changes
};

struct PickResult {
    PickOutcome outcome = PickOutcome::Cancelled;
    std::string path;
    std::string error;
};

// What a chooser itself answered: the player's file, before it is copied.
struct ChooserAnswer {
    PickOutcome outcome = PickOutcome::Cancelled;
    std::string file;
};

class GalleryPicker {
  public:
    using Listener = std::function<void(const PickResult&)>;
    virtual ~GalleryPicker() = default;

    // Opens the chooser; false (and nothing opens) while one is already open.
    bool Show(const PickRequest& request);
    bool isOpen() const { return open_; }
    // Once a frame on the main thread: when the chooser has answered, a chosen file is copied
    // and every listener hears the result.
    void Poll();
    // A file from outside a chooser (dropped on the window, picked in the game's browser): copied
    // and announced like a chosen one, with the last request's name and size.
    PickResult Deliver(const std::string& file, const PickRequest& request);

    int AddListener(Listener listener);
    void RemoveListener(int id);
    size_t listenerCount() const { return listeners_.size(); }

    // The desktop implementation unless another was installed.
    static GalleryPicker& Current();
    // Installs `picker` for every later Current(); nullptr goes back to the desktop one.
    static void Set(std::unique_ptr<GalleryPicker> picker);

  protected:
    virtual bool Open(const PickRequest& request) = 0;
    // The chooser's answer once it has one; nullopt while it is still open.
    virtual std::optional<ChooserAnswer> TakeAnswer() = 0;

  private:
    void announce(const PickResult& result);
    bool open_ = false;
    PickRequest request_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

// The choosers the desktop picker tries, in its order.
enum class ChooserKind { Portal, Zenity, KDialog };

class DesktopGalleryPicker : public GalleryPicker {
  public:
    explicit DesktopGalleryPicker(std::vector<ChooserKind> order = {ChooserKind::Portal,
                                                                    ChooserKind::Zenity,
                                                                    ChooserKind::KDialog});
    ~DesktopGalleryPicker() override;

  protected:
    bool Open(const PickRequest& request) override;
    std::optional<ChooserAnswer> TakeAnswer() override;

  private:
    struct Session;
    std::vector<ChooserKind> order_;
    std::unique_ptr<Session> session_;
};

// Answers from a script: each Show takes the next answer (none left: it stays open until one
// is pushed). Records what it was asked.
class ScriptedGalleryPicker : public GalleryPicker {
  public:
    std::deque<ChooserAnswer> answers;
    std::vector<PickRequest> shown;

  protected:
    bool Open(const PickRequest& request) override {
        shown.push_back(request);
        return true;
    }
    std::optional<ChooserAnswer> TakeAnswer() override {
        if (answers.empty()) return std::nullopt;
        ChooserAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// The player's Pictures folder (XDG user dirs), else ~/Pictures when it exists, else home.
std::string PicturesFolder();

struct FolderEntry {
    std::string name;
    std::string path;
    bool folder = false;
};
// The subfolders, then the PNG and JPEG files of `folder`, each group sorted by name; hidden
// entries left out. Empty when it cannot be read.
std::vector<FolderEntry> ListPictureFolder(const std::string& folder);

// The name the import screen asks for: the local date as "MM_dd_yy", "_", then the seconds
// since the game started.
std::string PhotoFileName(double secondsSinceStart);

}  // namespace services
