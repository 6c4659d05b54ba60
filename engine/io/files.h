#pragma once
// The persistent data directory and whole-file I/O. Every write goes to a temporary name in the
// same directory and is renamed into place, so a crash leaves either the old or the new file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Files {
public:
    // XDG data home + "/tessellar" by default; --data-dir or TESSELLAR_DATA_DIR override it.
    // No trailing slash: the game appends names such as "/driver.dll".
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string dir);  // created if missing
    // Read-only built-in resources (language files, knobs, sounds); TESSELLAR_RESOURCES overrides.
    static const std::string& resourcePath();
    static void SetResourcePath(std::string dir);

    static bool Exists(const std::string& path);
    static bool DirectoryExists(const std::string& path);
    static bool CreateDirectory(const std::string& path);  // with parents
    static bool Delete(const std::string& path);
    static std::vector<std::string> ListFiles(const std::string& dir);  // names only

    static std::optional<std::string> ReadAllText(const std::string& path);
    static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path);
    static bool WriteAllText(const std::string& path, const std::string& text);
    static bool WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes);
};

}  // namespace engine
