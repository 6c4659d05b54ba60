// The interface texts: the first start's language from the system, a change applying to the
// next look-up, and English wherever the stored value, a file or a key falls short.
#include "shell/language_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/ui/text.h"
#include "tests/shell/language_fixture.h"

namespace shell::testing {
namespace {

using engine::Prefs;

// One parser instance serves all nine rows without a Reset between them, so each row also shows
// that a look-up notices the wiped preference and starts over. The system may answer with a code
// or an English name: "Japanese" stores "ja", while "German", "k" and an empty answer all store
// "en".
TEST_F(LanguageTest, TheFirstStartTakesTheSystemsLanguageWhenItIsOneOfTheFour) {
    const struct {
        const char* system;
        const char* stored;
        const char* file;
        const char* paused;
    } cases[] = {
        {"de", "en", "english", "Paused"},     {"ja", "ja", "japanese", "一時停止"},
        {"ru", "ru", "russian", "Пауза"},      {"ko", "ko", "korean", "일시 정지"},
        {"en", "en", "english", "Paused"},     {"Japanese", "ja", "japanese", "一時停止"},
        {"German", "en", "english", "Paused"}, {"", "en", "english", "Paused"},
        {"k", "en", "english", "Paused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        Prefs::DeleteAll();
        System(c.system);
        Parser* p = Parser::Instance();
        EXPECT_EQ(p->GetKey("Paused"), c.paused);
        EXPECT_EQ(Prefs::GetString("Language"), c.stored);
        EXPECT_EQ(p->lang, c.file);
        EXPECT_EQ(engine::Text::defaultLanguage, c.stored) << "texts would take the wrong fonts";
        // Once stored, the choice is the player's: the system is not asked again.
        System("ru");
        p->GetKey("Paused");
        p->InitJson();
        EXPECT_EQ(Prefs::GetString("Language"), c.stored);
        // System installed a new scripted object, so this count covers only the two calls since
        // then. In the "ru" row the stored value would be right even if the system were asked
        // again; there only the count can tell.
        EXPECT_EQ(system_->asked, 0);
    }
}

// No Reset or InitJson comes between the preference change and the look-up, so GetKey itself has
// to compare the stored language with the loaded one.
TEST_F(LanguageTest, AChangedLanguageAppliesToTheNextLookUp) {
    Prefs::SetString("Language", "en");
    Parser* p = Parser::Instance();
    EXPECT_EQ(p->GetKey("Continue"), "Continue");
    Prefs::SetString("Language", "ru");
    EXPECT_EQ(p->GetKey("Continue"), "Продолжить");
    EXPECT_EQ(p->lang, "russian");
    EXPECT_EQ(engine::Text::defaultLanguage, "ru");
    // Preferences wiped (a new data directory): a first start again.
    Prefs::DeleteAll();
    // This has to precede the look-up: SetUp scripted "en", and the first look-up after the wipe
    // stores whatever the system says at that moment.
    System("ko");
    EXPECT_EQ(p->GetKey("Continue"), "계속하기");
    EXPECT_EQ(Prefs::GetString("Language"), "ko");
}

TEST_F(LanguageTest, AStoredValueThatIsNoLanguageGivesEnglishAndNeverReachesAPath) {
    OwnResources();
    Write("Languages/english.json", R"({"Paused": "Paused"})");
    // Where the stored value, or the system's language, would lead as a file name.
    Write("Languages/xx.json", R"({"Paused": "trap"})");
    // "Languages/" followed by "../trap" and ".json" resolves to this file, one level above the
    // language files.
    Write("trap.json", R"({"Paused": "trap"})");
    Write("Languages/EN.json", R"({"Paused": "trap"})");
    System("xx");
    for (const char* stored : {"xx", "../trap", "EN", "", "english"}) {
        SCOPED_TRACE(stored);
        Prefs::SetString("Language", stored);
        // The capture is renewed for each value, so every one must log its own message, although
        // the parser is already in English after the first.
        engine::LogCapture log;
        Parser* p = Parser::Instance();
        EXPECT_EQ(p->GetKey("Paused"), "Paused");
        EXPECT_EQ(p->lang, "english");
        EXPECT_EQ(p->code(), "en");
        EXPECT_TRUE(log.Contains("is not an interface language"));
        // An empty stored string is not a first start: that would write a language code over it.
        // "english" is refused too, because the preference holds codes such as "en" and not file
        // names.
        EXPECT_EQ(Prefs::GetString("Language"), stored) << "the player's value is kept as it is";
    }
}

TEST_F(LanguageTest, AMissingOrBrokenLanguageFileGivesEnglish) {
    OwnResources();
    Write("Languages/english.json", R"({"Paused": "Paused"})");
    // Three different faults: this file does not parse, the Russian one parses but is an array
    // instead of an object, and the Korean one is never written.
    Write("Languages/japanese.json", "not json at all");
    Write("Languages/russian.json", "[\"Пауза\"]");
    for (const char* code : {"ko", "ja", "ru"}) {
        SCOPED_TRACE(code);
        Prefs::SetString("Language", code);
        engine::LogCapture log;
        Parser* p = Parser::Instance();
        EXPECT_EQ(p->GetKey("Paused"), "Paused");
        EXPECT_EQ(p->code(), "en");
        EXPECT_EQ(engine::Text::defaultLanguage, "en");
        EXPECT_TRUE(log.Contains("language file")) << "the fault is not logged";
    }
}

TEST_F(LanguageTest, AKeyTheFileLacksShowsTheEnglishTextOrTheKeyAndIsLoggedOnce) {
    OwnResources();
    Write("Languages/english.json", R"({"A": "a", "B": "b"})");
    // The "а" here is the Cyrillic letter and the English file has the Latin one, so the first
    // look-up proves which file answered.
    Write("Languages/russian.json", R"({"A": "а", "N": 5})");
    Prefs::SetString("Language", "ru");
    Parser* p = Parser::Instance();
    engine::LogCapture log;
    EXPECT_EQ(p->GetKey("A"), "а");
    EXPECT_EQ(p->GetKey("N"), "5") << "a value that is not a string is shown as written";
    EXPECT_EQ(p->GetKey("B"), "b");
    EXPECT_EQ(p->GetKey("B"), "b");
    EXPECT_EQ(p->GetKey("C"), "C");
    int aboutB = 0;
    for (const auto& e : log.entries())
        if (e.message.find("\"B\"") != std::string::npos) ++aboutB;
    EXPECT_EQ(aboutB, 1);
    // A key counts as missing for the language in use, whether English supplies the text (B) or
    // nothing does and the key itself is shown (C). N is present, though not a string, and is not
    // listed.
    const std::set<std::pair<std::string, std::string>> missing{{"ru", "B"}, {"ru", "C"}};
    EXPECT_EQ(p->missingKeys(), missing);
}

// Every language file holds every English key, as a written text with the same "{name}" marks,
// so no screen shows an English word or a raw mark in another language.
TEST_F(LanguageTest, TheFourFilesHoldTheSameKeysAndMarks) {
    // OwnResources is not called in this test, so the files come from the resource path already in
    // force. Parsing without exceptions turns broken text into a value that is not an object,
    // which the is_object checks then catch.
    const auto read = [](const std::string& name) {
        const auto text = engine::Files::ReadAllText(engine::Files::resourcePath() + "/Languages/" +
                                                     name + ".json");
        EXPECT_TRUE(text) << name;
        return text ? engine::Json::parse(*text, nullptr, false) : engine::Json();
    };
    // A set ignores order and repetition, so a translation may move a mark or use it twice. Only
    // lower-case letters between braces are collected.
    const auto marks = [](const std::string& text) {
        std::set<std::string> out;
        const std::regex mark("\\{[a-z]+\\}");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), mark);
             it != std::sregex_iterator(); ++it)
            out.insert(it->str());
        return out;
    };
    const engine::Json english = read("english");
    ASSERT_TRUE(english.is_object());
    // An empty object would pass the loops below without a single comparison; one required key
    // rules that out.
    EXPECT_TRUE(english.contains("Off"));
    for (const char* name : {"english", "russian", "korean", "japanese"}) {
        SCOPED_TRACE(name);
        const engine::Json file = read(name);
        ASSERT_TRUE(file.is_object());
        for (const auto& [key, value] : english.items()) {
            // The file is const, and indexing a const object with an absent key is not allowed, so
            // this must stop the test before the next line.
            ASSERT_TRUE(file.contains(key)) << key;
            ASSERT_TRUE(file[key].is_string()) << key;
            const std::string text = file[key].get<std::string>();
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_EQ(marks(text), marks(value.get<std::string>())) << key;
        }
        // The loop has shown that every English key is present, so equal sizes mean there are no
        // extra ones.
        EXPECT_EQ(file.size(), english.size()) << "a key no screen asks for";
    }
}

TEST(Fill, ReplacesEveryMarkByItsValue) {
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"{count} hints for {price} coins", "5 hints for 90 coins"},
        {"{count}{count}", "55"},
        {"{other} stays", "{other} stays"},
        {"{self}", "{self}!"},  // a value holding its own mark is put in once
        {"", ""},
    };
    // All rows share the same three values; "{other}" is not among them and stays as written.
    // Searching inserted text again would find "{self}" in its own value without end.
    for (const auto& c : cases)
        EXPECT_EQ(Fill(c.pattern, {{"count", "5"}, {"price", "90"}, {"self", "{self}!"}}),
                  c.expected)
            << c.pattern;
}

}  // namespace
}  // namespace shell::testing
