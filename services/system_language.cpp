#include "services/system_language.h"

#include <cctype>
#include <cstdlib>

#include "engine/platform/system_locale.h"

namespace services {
namespace {

std::unique_ptr<SystemLanguage>& installed() {
    static std::unique_ptr<SystemLanguage> language;
    return language;
}

}  // namespace

SystemLanguage& SystemLanguage::Current() {
    static DesktopSystemLanguage desktop;
    if (installed()) return *installed();
    return desktop;
}

void SystemLanguage::Set(std::unique_ptr<SystemLanguage> language) {
    installed() = std::move(language);
}

std::string LanguageOfLocale(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Only the separators of a locale name may follow the language ("ja_JP.UTF-8", "pt-BR",
    // "sr@latin"); "C" and "POSIX" say that no language was chosen.
    if (code.size() < locale.size()) {
        const char next = locale[code.size()];
        if (next != '_' && next != '-' && next != '.' && next != '@') return "";
    }
    if (code.empty() || code == "c" || code == "posix") return "";
    return code;
}

std::string DesktopSystemLanguage::Code() const {
    for (const std::string& locale : engine::PreferredLocales())
        if (std::string code = LanguageOfLocale(locale); !code.empty()) return code;
    // The POSIX order of precedence for message texts.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        // A set LC_ALL decides even when it names no language ("C"): nothing to pick from.
        return LanguageOfLocale(value);
    }
    return "";
}

}  // namespace services
