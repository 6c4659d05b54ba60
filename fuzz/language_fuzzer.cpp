// A language file under "Languages/", read at the first text of every screen. The files ship with
// the game, but a damaged install or a hand-edited translation must still give a screen of
// words: the English text or the key, never a fault.
//
// The first byte picks which of the five names the input replaces (english, russian, korean,
// japanese, or a stored "Language" that is none of them); the rest is the file.
#include <string>
#include <utility>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "fuzz_support.h"
#include "shell/language_parser.h"

namespace {

constexpr const char* kCodes[] = {"en", "ru", "ko", "ja", "xx"};

// A small valid file for the languages the input does not replace.
constexpr const char kPlain[] = R"({"Play": "Play", "Coins": "{count} coins"})";

const std::string& ResourceDir() {
    static const std::string dir = [] {
        std::string made = fuzzing::MakeScratchDir("resources");
        engine::Files::CreateDirectory(made + "/Languages");
        engine::Files::SetResourcePath(made);
        return made;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)fuzzing::DataDir();
    const std::string languages = ResourceDir() + "/Languages/";
    if (size == 0) return 0;
    const std::string code = kCodes[data[0] % 5];
    const std::string file = shell::LanguageFileName(code);
    for (const char* name : {"english", "russian", "korean", "japanese"})
        fuzzing::WriteInput(languages + name + ".json", reinterpret_cast<const uint8_t*>(kPlain),
                            sizeof kPlain - 1);
    if (!file.empty()) fuzzing::WriteInput(languages + file + ".json", data + 1, size - 1);

    engine::Prefs::SetString("Language", code);
    auto* parser = shell::LanguageJSONUltimateDigitalSuperEditionParser::Instance();
    parser->Reset();

    // Every look-up answers with something; a key that is nowhere reads as itself.
    (void)shell::Say("Play");
    FUZZ_CHECK(shell::Say("NoSuchKeyAnywhere") == "NoSuchKeyAnywhere");
    FUZZ_CHECK(parser->code() == "en" || parser->code() == code);
    FUZZ_CHECK(parser->json.is_object() || parser->json.is_null());

    // A file that reads as an object of texts is the one shown, and each of its keys answers
    // with its own text (strings as written, anything else as JSON).
    const auto parsed = engine::ParseJson(fuzzing::Text(data + 1, size - 1));
    if (!file.empty() && size - 1 <= (1u << 20) && parsed && parsed->is_object()) {
        FUZZ_CHECK(parser->code() == code);
        for (const auto& [key, value] : parsed->items()) {
            const std::string said = shell::Say(key);
            FUZZ_CHECK(said == (value.is_string() ? value.get<std::string>() : value.dump()));
            (void)shell::Fill(said, {{"count", "12"}, {key, said}});
        }
    }

    // A missing key is noted under the language shown, which is the one asked for or English.
    for (const auto& [lang, key] : parser->missingKeys()) FUZZ_CHECK(lang == "en" || lang == code);
    return 0;
}
