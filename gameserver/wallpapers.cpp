#include "wallpapers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "picture_codec.h"

namespace gs {
namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A missing file and an empty one both give an empty string, which callers treat as nothing to
// read.
std::string readAll(const fs::path& p, std::size_t limit = std::string::npos) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    if (limit == std::string::npos) {
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string out(limit, '\0');
    in.read(out.data(), static_cast<std::streamsize>(limit));
    // A file shorter than the limit fills only part of the buffer, so the rest is cut off.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

// "2014-2016, Jane Doe <jane@example.org> https://example.org" -> "Jane Doe".
std::string holderOf(std::string line) {
    line = trim(line);
    for (const char* prefix : {"Copyright", "copyright", "(c)", "(C)", "\xC2\xA9"}) {
        std::string p = prefix;
        if (line.compare(0, p.size(), p) == 0) line = trim(line.substr(p.size()));
    }
    // Skips the years and the punctuation around them: "2014-2016, Jane Doe" continues at "Jane
    // Doe".
    std::size_t i = 0;
    while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) ||
                               line[i] == '-' || line[i] == ',' || line[i] == ' '))
        ++i;
    line = line.substr(i);
    std::string out;
    std::istringstream words(line);
    for (std::string w; words >> w;) {
        // Links and mail addresses are dropped word by word, wherever they stand, leaving just the
        // name.
        if (w.front() == '<' || w.rfind("http://", 0) == 0 || w.rfind("https://", 0) == 0 ||
            w.rfind("www.", 0) == 0)
            continue;
        if (w.find('@') != std::string::npos) continue;
        out += (out.empty() ? "" : " ") + w;
    }
    while (!out.empty() && (out.back() == ',' || out.back() == '.')) out.pop_back();
    return out;
}

bool globMatch(const char* p, const char* s) {
    // DEP-5 patterns: * is any run of characters (slashes too), ? one character.
    if (*p == '\0') return *s == '\0';
    // The star tries every remaining tail of s, the empty one included. For "a*c" on "abbc" it
    // tests "c" against "bbc", "bc" and then "c", which matches.
    if (*p == '*') {
        for (const char* t = s;; ++t) {
            if (globMatch(p + 1, t)) return true;
            if (*t == '\0') return false;
        }
    }
    if (*s == '\0') return false;
    if (*p == '?' || *p == *s) return globMatch(p + 1, s + 1);
    return false;
}

bool matchesBeyondEverything(const CopyrightStanza& s, const std::string& path) {
    for (const auto& f : s.files)
        if (f != "*" && globMatch(f.c_str(), path.c_str())) return true;
    return false;
}

std::optional<PictureSize> sizeFromName(const std::string& stem) {
    auto x = stem.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= stem.size() || stem.size() > 12)
        return std::nullopt;
    // Everything but the first x must be a digit, so "1920x1080" is a size while "1920x1080@2" and
    // "1x2x3" are not.
    for (std::size_t i = 0; i < stem.size(); ++i)
        if (i != x && !std::isdigit(static_cast<unsigned char>(stem[i]))) return std::nullopt;
    return PictureSize{std::stoi(stem.substr(0, x)), std::stoi(stem.substr(x + 1))};
}

// "EveningGlow" -> "Evening Glow", "summer_1am" -> "Summer 1am".
std::string titleFromFolder(const std::string& folder) {
    std::string out;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        char c = folder[i];
        if (c == '_' || c == '-') {
            out += ' ';
            continue;
        }
        // A space goes only between a lower-case and an upper-case letter, so a run of capitals
        // stays together: "KDEGlow" is left as it is.
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
            std::islower(static_cast<unsigned char>(folder[i - 1])))
            out += ' ';
        out += c;
    }
    return out;
}

struct Metadata {
    std::string name, author, license;
};

// A non-empty metadata.json decides alone, even if it cannot be parsed; metadata.desktop is read
// only without one. Fields not found stay empty, which findWallpapers takes as the sign to look
// elsewhere.
Metadata readMetadata(const fs::path& dir) {
    Metadata m;
    std::string json = readAll(dir / "metadata.json");
    if (!json.empty()) {
        // With exceptions turned off, bad JSON gives a discarded value, which is not an object and
        // so fails the next test.
        auto doc = nlohmann::json::parse(json, nullptr, false);
        if (doc.is_object() && doc.contains("KPlugin") && doc["KPlugin"].is_object()) {
            const auto& k = doc["KPlugin"];
            if (k.contains("Name") && k["Name"].is_string()) m.name = k["Name"];
            if (k.contains("License") && k["License"].is_string()) m.license = k["License"];
            if (k.contains("Authors") && k["Authors"].is_array())
                for (const auto& a : k["Authors"])
                    if (a.is_object() && a.contains("Name") && a["Name"].is_string())
                        m.author += (m.author.empty() ? "" : ", ") + a["Name"].get<std::string>();
        }
        return m;
    }
    std::istringstream desktop(readAll(dir / "metadata.desktop"));
    for (std::string line; std::getline(desktop, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        // The key must match exactly, so a translated entry such as "Name[de]" does not replace
        // the plain name.
        if (key == "Name") m.name = value;
        if (key == "X-KDE-PluginInfo-Author") m.author = value;
        if (key == "X-KDE-PluginInfo-License") m.license = value;
    }
    return m;
}

}  // namespace

// Blank lines separate stanzas. Fields gather in current until flush stores it, and only a stanza
// with a Files field is stored, so the file's header and standalone licence paragraphs drop out.
std::vector<CopyrightStanza> parseCopyright(const std::string& text) {
    std::vector<CopyrightStanza> out;
    CopyrightStanza current;
    bool hasFiles = false;
    std::string field;  // the field the continuation lines belong to
    auto flush = [&] {
        if (hasFiles) out.push_back(current);
        current = CopyrightStanza{};
        hasFiles = false;
        field.clear();
    };
    auto addFiles = [&](const std::string& value) {
        std::istringstream words(value);
        for (std::string w; words >> w;) current.files.push_back(w);
    };
    auto addHolder = [&](const std::string& value) {
        std::string h = holderOf(value);
        if (h.empty()) return;
        // Someone listed again for other years is named once: "2014 Jane Doe" and "2016 Jane Doe"
        // give one "Jane Doe".
        if (current.holders.find(h) != std::string::npos) return;
        current.holders += (current.holders.empty() ? "" : ", ") + h;
    };
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trim(line).empty()) {
            flush();
            continue;
        }
        // An indented line continues the field above it. Those under License are passed over, so
        // license keeps only the text on the field's own line and not the full terms below it.
        if (line[0] == ' ' || line[0] == '\t') {
            if (field == "files") addFiles(line);
            if (field == "copyright") addHolder(line);
            continue;
        }
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = trim(line.substr(colon + 1));
        field = name;
        if (name == "files") {
            hasFiles = true;
            addFiles(value);
        } else if (name == "copyright") {
            addHolder(value);
        } else if (name == "license") {
            current.license = value;
        }
    }
    // The last stanza need not be followed by a blank line.
    flush();
    return out;
}

const CopyrightStanza* stanzaFor(const std::vector<CopyrightStanza>& stanzas,
                                 const std::string& path) {
    const CopyrightStanza* found = nullptr;
    for (const auto& s : stanzas)
        for (const auto& f : s.files)
            if (globMatch(f.c_str(), path.c_str())) {
                found = &s;
                break;
            }
    return found;
}

std::vector<Wallpaper> findWallpapers(const std::string& root, const std::string& copyrightFile,
                                      std::vector<std::string>* skipped) {
    std::vector<Wallpaper> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    const auto stanzas = parseCopyright(readAll(copyrightFile));
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(root, ec))
        if (e.is_directory(ec)) folders.push_back(e.path());
    // Directory iteration has no defined order; sorting makes the result the same on every run.
    std::sort(folders.begin(), folders.end());
    auto skip = [&](const std::string& folder, const std::string& why) {
        if (skipped) skipped->push_back(folder + ": " + why);
    };
    for (const auto& dir : folders) {
        const std::string folder = dir.filename().string();
        struct Candidate {
            fs::path file;
            PictureSize size;
        };
        std::vector<Candidate> candidates;
        // With an error code given, a missing images folder yields an empty iteration, so the
        // folder is reported as having no picture.
        for (const auto& e : fs::directory_iterator(dir / "contents" / "images", ec)) {
            if (!e.is_regular_file(ec)) continue;
            std::string ext = e.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (ext != ".jpg" && ext != ".jpeg" && ext != ".png") continue;
            auto size = sizeFromName(e.path().stem().string());
            // A file named otherwise tells its size in its header, within the first bytes.
            if (!size) size = pictureSize(readAll(e.path(), 256 * 1024));
            if (size && size->width > 0 && size->height > 0)
                candidates.push_back({e.path(), *size});
        }
        if (candidates.empty()) {
            skip(folder, "no PNG or JPEG picture in contents/images");
            continue;
        }
        // Landscape where there is one (a puzzle board and a cover are wider than tall); of
        // that orientation the widest that fits, or else the narrowest, which is scaled down.
        bool anyLandscape = std::any_of(candidates.begin(), candidates.end(), [](const auto& c) {
            return c.size.width >= c.size.height;
        });
        const Candidate* best = nullptr;
        // With a limit of 2560, widths 1920, 2560 and 5120 would give 2560, while 3840 and 5120
        // alone would give 3840. Equal widths fall back to the path, so directory order does not
        // matter.
        auto better = [&](const Candidate& a, const Candidate* b) {
            if (!b) return true;
            bool fitsA = a.size.width <= kWallpaperMaxWidth,
                 fitsB = b->size.width <= kWallpaperMaxWidth;
            if (fitsA != fitsB) return fitsA;
            if (a.size.width != b->size.width)
                return fitsA ? a.size.width > b->size.width : a.size.width < b->size.width;
            return a.file < b->file;
        };
        // best is set after this loop: anyLandscape was computed from the same candidates, so at
        // least one has the wanted orientation.
        for (const auto& c : candidates)
            if ((c.size.width >= c.size.height) == anyLandscape && better(c, best)) best = &c;

        Metadata meta = readMetadata(dir);
        Wallpaper w;
        w.folder = folder;
        // A name that is missing or only blanks is replaced by one made from the folder's name.
        w.name = trim(meta.name).empty() ? titleFromFolder(folder) : trim(meta.name);
        if (!w.name.empty())
            w.name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w.name[0])));
        if (w.name.size() > 80) w.name.resize(80);
        w.file = best->file.string();
        w.width = best->size.width;
        w.height = best->size.height;
        // Stanza patterns are matched against paths relative to root, for example
        // "Autumn/contents/images/1920x1080.jpg".
        const std::string path = folder + "/contents/images/" + best->file.filename().string();
        const CopyrightStanza* s = stanzaFor(stanzas, path);
        // Credits are settled in order: a stanza naming this path, then the folder's metadata,
        // then the blanket stanza. Author and licence are filled separately, so one may come from
        // metadata and the other from the blanket stanza.
        if (s && matchesBeyondEverything(*s, path)) {
            w.author = s->holders;
            w.license = s->license;
        }
        // The collection-wide stanza is a blanket statement; a wallpaper's own metadata names
        // the person who made it, whom an attribution licence asks to be named.
        if (w.author.empty()) w.author = trim(meta.author);
        if (w.license.empty()) w.license = trim(meta.license);
        if (s && w.author.empty()) w.author = s->holders;
        if (s && w.license.empty()) w.license = s->license;
        // Without a licence from any of the three sources the wallpaper is not offered.
        if (w.license.empty()) {
            skip(folder, "no licence in the copyright file or its metadata");
            continue;
        }
        out.push_back(std::move(w));
    }
    return out;
}

// Returns the picture's bytes and the matching file extension. One that already fits maxWidth
// keeps its original bytes and format; a wider one is shrunk and becomes a JPEG, even if it was a
// PNG.
std::optional<std::pair<std::string, std::string>> wallpaperPicture(const Wallpaper& w,
                                                                    int maxWidth) {
    std::string bytes = readAll(w.file);
    auto size = pictureSize(bytes);
    if (!size) return std::nullopt;
    // The first four bytes of the PNG signature decide, not the file's extension; everything else
    // is labelled jpg.
    bool png = bytes.compare(0, 4, "\x89PNG") == 0;
    if (size->width <= maxWidth) {
        // Checked whole, so a damaged file never reaches a player.
        if (!decodePicture(bytes, 1)) return std::nullopt;
        return std::make_pair(std::move(bytes), std::string(png ? "png" : "jpg"));
    }
    auto pixels = decodePicture(bytes, maxWidth);
    if (!pixels) return std::nullopt;
    std::string jpeg = encodeJpeg(shrinkToWidth(*pixels, maxWidth), 90);
    if (jpeg.empty()) return std::nullopt;
    return std::make_pair(std::move(jpeg), std::string("jpg"));
}

// Unlike wallpaperPicture, this re-encodes even a picture that is already narrow enough, so a
// cover is a JPEG whatever the source format.
std::optional<std::string> coverPicture(const std::string& bytes, int width) {
    auto pixels = decodePicture(bytes, width);
    if (!pixels) return std::nullopt;
    std::string jpeg = encodeJpeg(shrinkToWidth(*pixels, width), 85);
    if (jpeg.empty()) return std::nullopt;
    return jpeg;
}

}  // namespace gs
