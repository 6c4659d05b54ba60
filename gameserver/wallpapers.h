#pragma once
// Photographs for the demo catalogue from a wallpaper collection laid out as Debian's
// plasma-workspace-wallpapers installs it: ROOT/<Name>/contents/images/<W>x<H>.{jpg,png}, a
// metadata.json (or metadata.desktop) beside contents/, and the package's DEP-5 copyright file.
#include <optional>
#include <string>
#include <vector>

namespace gs {

inline constexpr const char* kWallpaperRoot = "/usr/share/wallpapers";
inline constexpr const char* kWallpaperCopyright =
    "/usr/share/doc/plasma-workspace-wallpapers/copyright";
// Wide enough for a tablet's screen; wider files are scaled down to this.
inline constexpr int kWallpaperMaxWidth = 2560;

// One Files: stanza of a machine-readable (DEP-5) copyright file.
struct CopyrightStanza {
    std::vector<std::string> files;  // the patterns, * and ? as in the format
    std::string holders;             // the Copyright: lines without years, mails and links
    std::string license;             // the short name on the License: line
};
std::vector<CopyrightStanza> parseCopyright(const std::string& text);
// The last stanza that matches path (relative to the collection's root), as the format rules.
const CopyrightStanza* stanzaFor(const std::vector<CopyrightStanza>& stanzas,
                                 const std::string& path);

struct Wallpaper {
    std::string folder;  // the collection's name for it, e.g. "EveningGlow"
    std::string name;    // its title, e.g. "Evening Glow"
    std::string author;
    std::string license;
    std::string file;  // the chosen size
    int width = 0;
    int height = 0;
};

// Every usable wallpaper under root, sorted by folder. A wallpaper's author and licence come
// from a copyright stanza naming its folder, else from its own metadata, else from the
// copyright file's stanza for the whole collection; one with no licence at all is left out (it
// may not be passed on). skipped gets a line for each wallpaper left out.
std::vector<Wallpaper> findWallpapers(const std::string& root, const std::string& copyrightFile,
                                      std::vector<std::string>* skipped = nullptr);

// The picture's bytes ready to serve and their extension ("jpg" or "png"): the file itself
// when it is at most maxWidth wide, else scaled down and written as JPEG. Nothing when the
// file cannot be read or decoded.
std::optional<std::pair<std::string, std::string>> wallpaperPicture(const Wallpaper& w,
                                                                    int maxWidth);
// A smaller copy for the catalogue's cover, always JPEG.
std::optional<std::string> coverPicture(const std::string& bytes, int width);

}  // namespace gs
