// The system language: locale names reduced to their language, and the desktop reading what the
// environment says (SDL's preferred locales read the same variables on Linux).
#include "services/system_language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace services {
namespace {

TEST(LanguageOfLocale, KeepsTheLanguageOfEveryFormOfLocaleName) {
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {
        {"ja_JP.UTF-8", "ja"}, {"de_DE", "de"}, {"pt-BR", "pt"}, {"ru", "ru"},  {"KO_kr", "ko"},
        {"sr@latin", "sr"},    {"C", ""},       {"C.UTF-8", ""}, {"POSIX", ""}, {"", ""},
        {"1234", ""},          {"en US", ""},   {"../x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
}

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment : public ::testing::Test {
  protected:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (const char* n : kNames)
            if (const char* v = std::getenv(n)) saved_[n] = v;
        for (const char* n : kNames) unsetenv(n);
    }
    void TearDown() override {
        for (const char* n : kNames) unsetenv(n);
        for (const auto& [n, v] : saved_) setenv(n.c_str(), v.c_str(), 1);
        SystemLanguage::Set(nullptr);
    }
    std::map<std::string, std::string> saved_;
};

// SDL answers from LANG and LANGUAGE on Linux; the POSIX variables, in their order of precedence,
// answer when it has nothing.
TEST_F(LocaleEnvironment, TheDesktopAsksTheSystemThenTheLocaleVariables) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"}, {nullptr, nullptr, "ja_JP.UTF-8", "ja"},
        {nullptr, "ru_RU.UTF-8", nullptr, "ru"}, {"ko_KR.UTF-8", "ru_RU.UTF-8", nullptr, "ko"},
        {"ko_KR.UTF-8", nullptr, "C", "ko"},     {nullptr, nullptr, "C", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " +
                     (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        for (const char* n : kNames) unsetenv(n);
        if (c.lcAll) setenv("LC_ALL", c.lcAll, 1);
        if (c.lcMessages) setenv("LC_MESSAGES", c.lcMessages, 1);
        if (c.lang) setenv("LANG", c.lang, 1);
        EXPECT_EQ(DesktopSystemLanguage().Code(), c.expected);
    }
}

TEST_F(LocaleEnvironment, AnInstalledDoubleAnswersUntilItIsRemoved) {
    setenv("LANG", "de_DE.UTF-8", 1);
    SystemLanguage::Set(std::make_unique<ScriptedSystemLanguage>("ja"));
    EXPECT_EQ(SystemLanguage::Current().Code(), "ja");
    SystemLanguage::Set(nullptr);
    EXPECT_EQ(SystemLanguage::Current().Code(), "de");
}

}  // namespace
}  // namespace services
