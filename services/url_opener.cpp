/*
 * Checks and passes on addresses and folders that are to be shown outside the game. Open() and
 * OpenFolder() do the checking, then hand over to the virtual OpenChecked() and
 * OpenFolderChecked(), so an installed opener replaces only the last step. The desktop path of
 * both ends in engine::OpenUrlInSystem, and a failure is logged with its reason and returned as
 * false.
 */
#include "services/url_opener.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/url_open.h"

namespace services {
namespace {

std::unique_ptr<UrlOpener>& installed() {
    static std::unique_ptr<UrlOpener> opener;
    return opener;
}

bool AllowedInUrl(char c) {
    // The cast matters: isalnum is undefined for a negative char, which a byte above 0x7F can be.
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    // RFC 3986's unreserved and reserved characters, and '%' for escapes.
    static constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=%";
    return kMarks.find(c) != std::string_view::npos;
}

// Only `s` is lowered, so `prefix` must be given in lower case. The size test comes first because
// std::equal would otherwise read past the end of a short `s`.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char lower, char c) {
               return std::tolower(static_cast<unsigned char>(c)) == lower;
           });
}

// What the log shows of a refused address: printable, and short enough for one line.
std::string Printable(std::string_view url) {
    constexpr size_t kShown = 120;
    std::string out;
    for (char c : url.substr(0, kShown)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (url.size() > kShown) out += "...";
    return out;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    if (url.empty() || !std::all_of(url.begin(), url.end(), AllowedInUrl)) return false;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!StartsWithNoCase(url, scheme)) continue;
        // A host must follow: "https://" alone or "https:///etc/passwd" names no site.
        const std::string_view rest = url.substr(scheme.size());
        return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
    }
    // "mailto:" is 7 characters long, so "mailto:" alone fails and "mailto:a" with 8 passes.
    if (StartsWithNoCase(url, "mailto:")) return url.size() > 7;
    return false;
}

bool UrlOpener::Open(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        engine::Log::Warning("Not opening \"" + Printable(url) +
                             "\": only http, https and mailto addresses are opened");
        return false;
    }
    return OpenChecked(url);
}

bool UrlOpener::OpenFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(folder, ec);
    // `ec` is tested before is_directory() reuses it. The emptiness test looks at the path as
    // passed, whatever absolute() made of it.
    if (ec || folder.empty() || !std::filesystem::is_directory(full, ec)) {
        engine::Log::Warning("Not opening \"" + Printable(folder.string()) + "\": not a folder");
        return false;
    }
    std::string url = "file://";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : full.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return OpenFolderChecked(url);
}

// An opener that overrides only OpenChecked() still sends folders to the system through here.
bool UrlOpener::OpenFolderChecked(const std::string& fileUrl) {
    std::string why;
    if (engine::OpenUrlInSystem(fileUrl, &why)) return true;
    engine::Log::Warning("Could not open " + Printable(fileUrl) + ": " + why);
    return false;
}

UrlOpener& UrlOpener::Current() {
    static DesktopUrlOpener desktop;
    if (installed()) return *installed();
    return desktop;
}

void UrlOpener::Set(std::unique_ptr<UrlOpener> opener) {
    // The previous opener is destroyed here, which ends references to it from Current().
    installed() = std::move(opener);
}

bool DesktopUrlOpener::OpenChecked(const std::string& url) {
    std::string why;
    if (engine::OpenUrlInSystem(url, &why)) return true;
    engine::Log::Warning("Could not open " + Printable(url) + ": " + why);
    return false;
}

}  // namespace services
