#pragma once
// The preferences store: strings and ints by key, one file in the persistent data directory,
// written atomically on Save (and at quit). Booleans are the strings "True"/"False", read
// case-insensitively.
#include <cstddef>
#include <optional>
#include <string>

namespace engine {

class Prefs {
  public:
    // The store holds switches, a token and a picture's location: a few kilobytes. A file far
    // past that is not one the game wrote; like any file it cannot read, it is kept aside
    // (renamed beside itself) and the store starts empty.
    static constexpr size_t kMaxFileBytes = size_t{1} << 20;

    static std::string GetString(const std::string& key, const std::string& def = "");
    static int GetInt(const std::string& key, int def = 0);
    static float GetFloat(const std::string& key, float def = 0);
    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();  // flush to disk

    static bool GetBool(const std::string& key, bool def);  // "True"/"False", any case
    static void SetBool(const std::string& key, bool value);
    // Empty when the key is missing or holds no boolean text, for callers that must tell a
    // malformed switch from a missing one.
    static std::optional<bool> TryGetBool(const std::string& key);

    // Re-reads the file of the current data directory (after SetPersistentDataPath, tests).
    static void Reload();
};

}  // namespace engine
