#pragma once
// The persistent data directory and whole-file I/O. Every write goes to a temporary name in the
// same directory and is renamed into place, so a crash leaves either the old or the new file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Files {
  public:
    // XDG data home + "/tessellar" by default; --data-dir or TESSELLAR_DATA_DIR override it.
    // No trailing slash: the game appends names such as "/driver.dll".
    static const std::string& persistentDataPath();
    // Created if missing. An empty dir goes back to the default (environment, XDG) on next use.
    static void SetPersistentDataPath(std::string dir);
    // Read-only built-in resources (language files, knobs, sounds); TESSELLAR_RESOURCES overrides.
    static const std::string& resourcePath();
    static void SetResourcePath(std::string dir);  // empty: back to the default

    static bool Exists(const std::string& path);
    static bool DirectoryExists(const std::string& path);
    static bool CreateDirectory(const std::string& path);  // with parents
    static bool Delete(const std::string& path);
    // Names only, sorted; regular files, without the temporaries of interrupted writes.
    static std::vector<std::string> ListFiles(const std::string& dir);

    static std::optional<std::string> ReadAllText(const std::string& path);
    static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path);
    static bool WriteAllText(const std::string& path, const std::string& text);
    static bool WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes);
    // The same, for callers that hold raw memory; missing parent directories are created.
    // OwnerOnly gives the new file mode 0600 from its first byte on: a file that holds a
    // sign-in token must never be readable by the machine's other users, not even briefly.
    enum class Access { Shared, OwnerOnly };
    static bool WriteAll(const std::string& path, const void* data, size_t size,
                         Access access = Access::Shared);
    static bool WriteAllText(const std::string& path, const std::string& text, Access access);

    // True for the names WriteAll gives its temporaries (".<name>.<pid>-<n>.tmp").
    static bool IsTempName(const std::string& fileName);

    // What a bounded read found. Missing means nothing is at the path (a first start); every
    // other outcome but Read means something is there that the game could not use and must not
    // replace.
    struct TextRead {
        enum class Status { Read, Missing, TooLarge, Failed };
        Status status = Status::Missing;
        std::string text;
        std::string error;  // for the log, when neither Read nor Missing
    };
    // Reads a whole regular file of at most maxBytes; a larger one is not read at all.
    static TextRead ReadText(const std::string& path, size_t maxBytes);

    // Moves what is at path (a file, or a directory standing in its place) to a new name beside
    // it, "<path>.unreadable-<n>", never taking a name already used, and returns that name (empty
    // when nothing was there). When the move fails (*error says why) every later write to path
    // is refused until a KeepAside of it succeeds: a file the game could not read is never
    // replaced by one that holds less.
    static std::optional<std::string> KeepAside(const std::string& path,
                                                std::string* error = nullptr);

    // Test hook: runs once the temporary is written and synced, just before the rename. Returning
    // false stops the write there, as a crash would: the temporary stays behind, the target is
    // untouched and the write reports failure. An empty hook removes it.
    using BeforeRenameHook =
        std::function<bool(const std::string& tempPath, const std::string& target)>;
    static void SetBeforeRenameHook(BeforeRenameHook hook);

    // Test hook: runs before KeepAside moves path; returning false fails the move as a refused
    // rename would, for any user (root reads and renames past file permissions).
    using KeepAsideHook = std::function<bool(const std::string& path)>;
    static void SetKeepAsideHook(KeepAsideHook hook);
};

}  // namespace engine
