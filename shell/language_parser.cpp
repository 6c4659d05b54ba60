/*
 * Serves the interface texts from one shared parser that loads on demand. GetKey compares the
 * stored "Language" with loadedFor_, the value of the last load, and runs InitJson when they
 * differ. InitJson settles on a language, reads its file and keeps the English one beside it in
 * english_ as the fallback. loadedFor_ holds the preference as stored while code_ holds the
 * language really used, so an unknown value does not cause a reload at each look-up.
 */
#include "shell/language_parser.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/ui/text.h"
#include "services/system_language.h"

namespace shell {
namespace {

constexpr const char* kLanguageKey = "Language";
// Every text of every screen is a few kilobytes; a file far larger is not one of ours.
constexpr size_t kMaxLanguageFileBytes = 1 << 20;

// The file's object, or null when it is missing, unreadable or not an object of texts.
engine::Json ReadLanguageFile(const std::string& name) {
    const std::string path = engine::Files::resourcePath() + "/Languages/" + name + ".json";
    const engine::Files::TextRead read = engine::Files::ReadText(path, kMaxLanguageFileBytes);
    if (read.status == engine::Files::TextRead::Status::Missing) {
        engine::Log::Error("The language file " + path + " is missing");
        return nullptr;
    }
    if (read.status != engine::Files::TextRead::Status::Read) {
        engine::Log::Error("The language file " + path + " cannot be read: " + read.error);
        return nullptr;
    }
    std::string why;
    std::optional<engine::Json> parsed = engine::ParseJson(read.text, &why);
    // An array or a number is valid JSON too, so why can be empty here.
    if (!parsed || !parsed->is_object()) {
        engine::Log::Error("The language file " + path + " is not a JSON object of texts" +
                           (why.empty() ? "" : ": " + why));
        return nullptr;
    }
    return *std::move(parsed);
}

// A string comes back without quotes, another value as its JSON text: the number 5 reads "5".
std::string AsText(const engine::Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

const std::vector<std::string> LanguageJSONUltimateDigitalSuperEditionParser::availableLanguages = {
    "en", "ru", "ko", "ja", ""};

LanguageJSONUltimateDigitalSuperEditionParser*
LanguageJSONUltimateDigitalSuperEditionParser::Instance() {
    static LanguageJSONUltimateDigitalSuperEditionParser parser;
    return &parser;
}

std::string LanguageFileName(const std::string& code) {
    if (code == "en") return "english";
    if (code == "ru") return "russian";
    if (code == "ko") return "korean";
    if (code == "ja") return "japanese";
    return "";
}

void LanguageJSONUltimateDigitalSuperEditionParser::InitJson() {
    if (!engine::Prefs::HasKey(kLanguageKey)) {
        std::string system = services::SystemLanguage::Current().Code();
        std::transform(system.begin(), system.end(), system.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Cuts off a region: "en-us" becomes "en".
        if (system.size() > 2) system.resize(2);
        // The empty entry of the list stands for "no language": it is never stored, so an
        // unknown system starts in English like every other.
        const bool known =
            !system.empty() && std::find(availableLanguages.begin(), availableLanguages.end(),
                                         system) != availableLanguages.end();
        engine::Prefs::SetString(kLanguageKey, known ? system : "en");
    }
    loadedFor_ = engine::Prefs::GetString(kLanguageKey);
    code_ = loadedFor_;
    std::string name = LanguageFileName(code_);
    if (name.empty()) {
        engine::Log::Warning("\"" + loadedFor_ +
                             "\" is not an interface language; English is shown");
        code_ = "en";
        name = "english";
    }
    // Kept through language changes until Reset. A failed read leaves it null, so the next
    // InitJson tries again.
    if (english_.is_null()) english_ = ReadLanguageFile("english");
    json = name == "english" ? english_ : ReadLanguageFile(name);
    // A file that cannot be used gives way to English as a whole. json is still null if English
    // failed too, and GetKey then hands back the key itself.
    if (json.is_null()) {
        code_ = "en";
        name = "english";
        json = english_;
    }
    lang = name;
    // Set after a failed load as well, so that a missing file is not read again at every look-up.
    loaded_ = true;
    engine::Text::defaultLanguage = code_;
}

std::string LanguageJSONUltimateDigitalSuperEditionParser::GetKey(const std::string& key) {
    // The HasKey test sends a deleted preference through InitJson, which stores a new one.
    if (!loaded_ || engine::Prefs::GetString(kLanguageKey) != loadedFor_ ||
        !engine::Prefs::HasKey(kLanguageKey))
        InitJson();
    if (json.is_object())
        if (auto it = json.find(key); it != json.end()) return AsText(*it);
    // emplace tells whether the pair is new, which limits the warning to the first miss of a key
    // in a language.
    if (missing_.emplace(code_, key).second)
        engine::Log::Warning("The text \"" + key + "\" is missing from the " + lang +
                             " language file");
    if (english_.is_object())
        if (auto it = english_.find(key); it != english_.end()) return AsText(*it);
    return key;
}

void LanguageJSONUltimateDigitalSuperEditionParser::Reset() {
    json = nullptr;
    english_ = nullptr;
    lang.clear();
    code_.clear();
    loadedFor_.clear();
    loaded_ = false;
    missing_.clear();
}

std::string Say(const std::string& key) {
    return LanguageJSONUltimateDigitalSuperEditionParser::Instance()->GetKey(key);
}

std::string Fill(std::string pattern,
                 const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
        const std::string mark = "{" + name + "}";
        // The search resumes behind the inserted value, so a value containing its own mark cannot
        // loop for ever. Pairs are applied in order, and text put in by one is still open to the
        // marks of later ones.
        for (size_t at = pattern.find(mark); at != std::string::npos;
             at = pattern.find(mark, at + value.size()))
            pattern.replace(at, mark.size(), value);
    }
    return pattern;
}

}  // namespace shell
