// The privacy policy and terms of use as a player meets them in each language: the start
// gate's sentence names both documents in words a tap can find, and the two documents are
// there, dated and drawable in that language's fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/io/prefs.h"
#include "engine/ui/font_library.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/utf8.h"
#include "tests/shell/language_fixture.h"

namespace shell::testing {
namespace {

// A tapped word opens a document when it occurs inside that document's words (an exact,
// case-sensitive substring test), so the gate's wording has to carry these spellings.
constexpr const char* kPrivacyPolicyWords =
    "PrivacyPolicyПолитикуконфиденциальности개인 정보 보호 정책을個人情報保護方針";
constexpr const char* kTermsOfUseWords = "TermsOfUseУсловияиспользования이용 약관利用規約";

struct LanguageCase {
    const char* code;
    // The words of each title as the gate shows them; each must be a tappable word of its own.
    std::vector<std::string> privacyWords;
    std::vector<std::string> termsWords;
};

const LanguageCase kLanguages[] = {
    {"en", {"Privacy", "Policy"}, {"Terms", "Use"}},
    {"ru", {"Политику", "конфиденциальности"}, {"Условия", "использования"}},
    {"ko", {"개인", "정보", "보호", "정책을"}, {"이용", "약관"}},
    {"ja", {"個人情報保護方針"}, {"利用規約"}},
};

bool Contains(const char* constant, const std::string& word) {
    return std::string(constant).find(word) != std::string::npos;
}

// The words the tap test sees: those of the text as laid out on a phone-wide gate card.
std::vector<std::string> ShownWords(const std::string& text, const std::string& language) {
    engine::TextSettings s;
    s.language = language;
    s.pixelSize = 48;
    s.width = 900;
    s.height = 100000;
    s.truncate = false;
    std::vector<std::string> out;
    const engine::TextLayout layout = engine::LayoutText(text, s);
    for (const engine::TextWord& w : layout.words) out.push_back(w.text);
    return out;
}

TEST_F(LanguageTest, TheGateNamesBothDocumentsInWordsATapFinds) {
    ASSERT_TRUE(engine::FontLibrary::Available());
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.code);
        engine::Prefs::SetString("Language", c.code);
        const std::string gate = Parser::Instance()->GetKey("PolicyGateText");
        EXPECT_TRUE(Parser::Instance()->missingKeys().empty()) << "the gate fell back to English";
        const std::vector<std::string> words = ShownWords(gate, c.code);
        const auto shown = [&](const std::string& w) {
            return std::find(words.begin(), words.end(), w) != words.end();
        };
        // The privacy words are tested first, so a word inside both constants opens the policy.
        bool opensPrivacy = false, opensTerms = false;
        for (const std::string& w : words) {
            const bool privacy = Contains(kPrivacyPolicyWords, w);
            opensPrivacy |= privacy;
            opensTerms |= !privacy && Contains(kTermsOfUseWords, w);
        }
        EXPECT_TRUE(opensPrivacy) << gate;
        EXPECT_TRUE(opensTerms) << gate;
        // Every word of a title opens its own document, wherever on the title the finger lands.
        for (const std::string& w : c.privacyWords) {
            EXPECT_TRUE(shown(w)) << "\"" << w << "\" is not a word of its own in: " << gate;
            EXPECT_TRUE(Contains(kPrivacyPolicyWords, w)) << w;
        }
        for (const std::string& w : c.termsWords) {
            EXPECT_TRUE(shown(w)) << "\"" << w << "\" is not a word of its own in: " << gate;
            EXPECT_TRUE(Contains(kTermsOfUseWords, w) && !Contains(kPrivacyPolicyWords, w)) << w;
        }
    }
}

TEST_F(LanguageTest, BothDocumentsAreThereDatedInParagraphsAndDrawable) {
    ASSERT_TRUE(engine::FontLibrary::Available());
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.code);
        engine::Prefs::SetString("Language", c.code);
        Parser* p = Parser::Instance();
        for (const char* key :
             {"PolicyGateText", "PrivacyPolicyTitle", "TermsOfUseTitle", "Accept", "Close"}) {
            const std::string text = p->GetKey(key);
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_TRUE(engine::FontLibrary::MissingGlyphs(text, c.code).empty())
                << key << ": drawn as boxes";
        }
        for (const char* key : {"PrivacyPolicyBody", "TermsOfUseBody"}) {
            SCOPED_TRACE(key);
            const std::string body = p->GetKey(key);
            ASSERT_GT(body.size(), 1u);
            EXPECT_NE(body.find("2026-12-25"), std::string::npos) << "undated";
            // Paragraphs a phone can show one after another: blank-line separated, no runs of
            // empty lines, nothing hanging at either end.
            EXPECT_EQ(body.find("\n\n\n"), std::string::npos);
            EXPECT_FALSE(engine::utf8::IsSpace(static_cast<unsigned char>(body.front())));
            EXPECT_FALSE(engine::utf8::IsSpace(static_cast<unsigned char>(body.back())));
            size_t paragraphs = 1;
            for (size_t at = body.find("\n\n"); at != std::string::npos;
                 at = body.find("\n\n", at + 2))
                ++paragraphs;
            EXPECT_GE(paragraphs, 6u);
            const std::u32string missing = engine::FontLibrary::MissingGlyphs(body, c.code);
            EXPECT_TRUE(missing.empty()) << "drawn as boxes: " << engine::utf8::Encode(missing);
        }
        EXPECT_TRUE(p->missingKeys().empty());
    }
}

}  // namespace
}  // namespace shell::testing
