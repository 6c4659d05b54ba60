#pragma once
// The language the player's system is set to: the first start picks the interface language
// from it. The desktop reads the system's preferred locales, then the POSIX locale variables;
// tests install a scripted one.
#include <memory>
#include <string>

namespace services {

class SystemLanguage {
  public:
    virtual ~SystemLanguage() = default;
    // Lower-case language code of the system's most preferred language ("de", "ja"); "" when
    // the system names none.
    virtual std::string Code() const = 0;

    // The desktop implementation unless another was installed.
    static SystemLanguage& Current();
    // Installs `language` for every later Current(); nullptr goes back to the desktop one.
    static void Set(std::unique_ptr<SystemLanguage> language);
};

class DesktopSystemLanguage : public SystemLanguage {
  public:
    std::string Code() const override;
};

// Answers what the test says, and counts how often it was asked.
class ScriptedSystemLanguage : public SystemLanguage {
  public:
    explicit ScriptedSystemLanguage(std::string code) : code(std::move(code)) {}
    std::string Code() const override {
        ++asked;
        return code;
    }
    std::string code;
    mutable int asked = 0;
};

// The language part of a locale name: "ja_JP.UTF-8" -> "ja", "pt-BR" -> "pt", "ru" -> "ru";
// "" for "C", "POSIX", an empty name or one that does not start with letters.
std::string LanguageOfLocale(const std::string& locale);

}  // namespace services
