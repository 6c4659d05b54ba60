#include "engine/io/prefs.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"

namespace engine {

namespace {

constexpr const char* kFileName = "prefs.json";

// The whole store lives in memory between loads. Values keep their JSON type, so an int stored
// under a key reads back as the default through GetString (and the other way round), as the game
// expects of the preferences store; entries of other types from a hand-edited file are carried
// through untouched.
struct Store {
    Json values = Json::object();
    std::string dir;  // data directory the values were loaded from
    bool loaded = false;
    bool dirty = false;
};

Store& S() {
    static Store s;
    return s;
}

std::string FilePath(const std::string& dir) {
    return dir + "/" + kFileName;
}

void WriteOut(Store& s) {
    // A string that is not UTF-8 (a file name from an older file system) cannot be written as
    // JSON; written with U+FFFD in place of its bad bytes, it no longer stops every other value
    // from being saved. In memory it stays as it was set.
    const std::string text = s.values.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // The store holds the sign-in token ("authToken"): readable by the player alone.
    if (Files::WriteAllText(FilePath(s.dir), text, Files::Access::OwnerOnly)) s.dirty = false;
    // On failure the values stay marked dirty, so the next Save tries again.
}

void LoadFrom(Store& s, const std::string& dir) {
    s.values = Json::object();
    s.dir = dir;
    s.loaded = true;
    s.dirty = false;
    // What cannot be read is kept aside, never replaced: the player's settings and sign-in may
    // still be recoverable from it by hand.
    StoredJson stored = ReadStoredJson(FilePath(dir), Prefs::kMaxFileBytes, "The preferences file");
    if (stored.status == StoredJson::Status::Read) s.values = std::move(stored.value);
}

Store& Loaded() {
    Store& s = S();
    const std::string& dir = Files::persistentDataPath();
    if (!s.loaded || s.dir != dir) {
        // The data directory moved under us (--data-dir applied late, a test switching
        // directories): what was set but not yet saved belongs to the old directory.
        if (s.loaded && s.dirty) WriteOut(s);
        LoadFrom(s, dir);
    }
    return s;
}

const Json* Find(const std::string& key) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : &*it;
}

void Put(const std::string& key, Json value) {
    Store& s = Loaded();
    s.values[key] = std::move(value);
    s.dirty = true;
}

bool EqualsIgnoreCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return i == a.size() && !b[i];
}

}  // namespace

std::string Prefs::GetString(const std::string& key, const std::string& def) {
    const Json* v = Find(key);
    return v && v->is_string() ? v->get<std::string>() : def;
}

int Prefs::GetInt(const std::string& key, int def) {
    const Json* v = Find(key);
    if (!v) return def;
    if (v->is_number_integer()) {
        // A hand-edited value out of range reads as missing rather than wrapping around.
        if (v->is_number_unsigned()) {
            auto u = v->get<uint64_t>();
            return u <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(u)
                                                                               : def;
        }
        auto i = v->get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return def;
        return static_cast<int>(i);
    }
    return def;
}

float Prefs::GetFloat(const std::string& key, float def) {
    const Json* v = Find(key);
    return v && v->is_number_float() ? v->get<float>() : def;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    Put(key, value);
}

void Prefs::SetInt(const std::string& key, int value) {
    Put(key, value);
}

void Prefs::SetFloat(const std::string& key, float value) {
    // JSON has no NaN or infinity; such a value could not be read back, so it is refused.
    if (!std::isfinite(value)) {
        Log::Warning("Preference " + key + " not stored: value is not a finite number");
        return;
    }
    Put(key, static_cast<double>(value));
}

bool Prefs::HasKey(const std::string& key) {
    return Find(key) != nullptr;
}

void Prefs::DeleteKey(const std::string& key) {
    Store& s = Loaded();
    if (s.values.erase(key) > 0) s.dirty = true;
}

void Prefs::DeleteAll() {
    Store& s = Loaded();
    if (!s.values.empty()) s.dirty = true;
    s.values = Json::object();
}

void Prefs::Save() {
    Store& s = Loaded();
    if (s.dirty) WriteOut(s);
}

std::optional<bool> Prefs::TryGetBool(const std::string& key) {
    const Json* v = Find(key);
    if (!v || !v->is_string()) return std::nullopt;
    const std::string& text = v->get_ref<const std::string&>();
    if (EqualsIgnoreCase(text, "true")) return true;
    if (EqualsIgnoreCase(text, "false")) return false;
    return std::nullopt;
}

bool Prefs::GetBool(const std::string& key, bool def) {
    return TryGetBool(key).value_or(def);
}

void Prefs::SetBool(const std::string& key, bool value) {
    Put(key, value ? "True" : "False");
}

void Prefs::Reload() {
    LoadFrom(S(), Files::persistentDataPath());
}

}  // namespace engine
