#pragma once
// The interface texts: one JSON file per language under "Languages/" in the resources, looked up
// by key in the language the "Language" preference names.
//
// Sound where the files and the preference are not: a "Language" that is not one of the four
// codes, or a language file that is missing or unreadable, gives the English texts (a stored
// value never becomes part of a path); a key the language's file lacks gives the English text,
// or the key itself when English lacks it too, and is logged once.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/json.h"

namespace shell {

class LanguageJSONUltimateDigitalSuperEditionParser {
  public:
    static LanguageJSONUltimateDigitalSuperEditionParser* Instance();

    // The text for `key` in the language stored now; a changed "Language" is loaded first, so
    // the next screen built speaks it.
    std::string GetKey(const std::string& key);
    // On the first start stores "Language" from the system's language; then loads its file.
    void InitJson();

    engine::Json json;  // the loaded language file; null until the first look-up
    std::string lang;   // its resource name ("english", ...)
    static const std::vector<std::string> availableLanguages;  // "en", "ru", "ko", "ja", ""

    // The code of the texts in `json` ("en" after a fallback).
    const std::string& code() const { return code_; }
    // Every (language code, key) looked up and missing from that language's file.
    const std::set<std::pair<std::string, std::string>>& missingKeys() const { return missing_; }
    // Forgets the loaded files and the missing keys (tests; a new data directory).
    void Reset();

  private:
    engine::Json english_;  // for keys the chosen language lacks
    std::string code_;
    std::string loadedFor_;  // the "Language" value `json` was loaded for
    bool loaded_ = false;
    std::set<std::pair<std::string, std::string>> missing_;
};

// The resource name of a language's file and font: "en" -> "english", ...; "" for any value
// that is not one of the four codes.
std::string LanguageFileName(const std::string& code);

// The text for `key` in the interface language (the shared parser's GetKey).
std::string Say(const std::string& key);
// `pattern` with each "{name}" replaced by its value; unknown names stay as written.
std::string Fill(std::string pattern,
                 const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace shell
