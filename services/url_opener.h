#pragma once
// Opens an address outside the game: a web page in the browser, a mail to write in the mail
// program. Only http, https and mailto addresses leave the game; anything else (file:,
// javascript:, another app's scheme, a command, an empty string) is refused and logged, so an
// address read from a setting or a server answer can never start a program or open a file.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// Whether `url` is an address the opener hands on: a scheme of http or https (any case) with a
// host, or mailto with something after the colon; every character printable ASCII and allowed in a
// URL (RFC 3986: no spaces, quotes, angle brackets, backslashes or control characters).
bool IsOpenableUrl(std::string_view url);

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // Opens an openable address; false when it was refused (logged) or the system could not.
    bool Open(const std::string& url);
    // Shows a folder of this machine in the file manager. Only an existing directory goes out,
    // as a file:// address with every byte outside RFC 3986's unreserved set escaped, so a
    // folder name can never read as another address or an option.
    bool OpenFolder(const std::filesystem::path& folder);

    // The desktop implementation unless another was installed.
    static UrlOpener& Current();
    // Installs `opener` for every later Current(); nullptr goes back to the desktop one.
    static void Set(std::unique_ptr<UrlOpener> opener);

  protected:
    // Only addresses that passed IsOpenableUrl arrive here.
    virtual bool OpenChecked(const std::string& url) = 0;
    // Only file:// addresses of existing directories arrive here.
    virtual bool OpenFolderChecked(const std::string& fileUrl);
};

// The system's browser or mail program (SDL_OpenURL; xdg-open on Linux).
class DesktopUrlOpener : public UrlOpener {
  protected:
    bool OpenChecked(const std::string& url) override;
};

// Records what it was asked to open; `succeed` false plays a system without a browser.
class ScriptedUrlOpener : public UrlOpener {
  public:
    std::vector<std::string> opened;
    bool succeed = true;

  protected:
    bool OpenChecked(const std::string& url) override {
        opened.push_back(url);
        return succeed;
    }
    bool OpenFolderChecked(const std::string& fileUrl) override { return OpenChecked(fileUrl); }
};

}  // namespace services
