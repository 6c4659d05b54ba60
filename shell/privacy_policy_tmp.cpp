/*
 * Turns a press on a shown text into a choice between two documents, and prepares that text's
 * language, font and title markup. Each frame Update looks for a new press, asks the text for the
 * word under it and passes the word to Hit, which stores the word and its state and then fires
 * currentWord. SetActivePanel works from that stored state, so it has to run after a hit.
 * MarkTitlePhrases keeps no state and can be used apart from the component.
 */
#include "shell/privacy_policy_tmp.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/ui/text.h"
#include "shell/language_parser.h"

namespace shell {

namespace {

// Where the primary pointer went down this frame, if it did: a finger, or the left button.
bool PointerWentDown(engine::Vector2* at) {
    // Touches come before the mouse, and the first one that began this frame wins. When nothing
    // went down, `at` is left unwritten, so callers read it only on true.
    for (const engine::Touch& t : engine::Input::touches())
        if (t.phase == engine::TouchPhase::Began) {
            *at = t.position;
            return true;
        }
    if (!engine::Input::GetMouseButtonDown(0)) return false;
    const engine::Vector3 m = engine::Input::mousePosition();
    *at = {m.x, m.y};
    return true;
}

bool Shown(const engine::Ref<engine::GameObject>& panel) {
    return panel && panel->activeInHierarchy();
}

}  // namespace

PrivacyPolicyTMP::State PrivacyPolicyTMP::StateOfWord(const std::string& word) {
    // A search for an empty string succeeds at position 0, so without this check an empty word
    // would count as a privacy hit.
    if (word.empty()) return None;
    // The match is case-sensitive and takes any fragment: "Policy" is found inside
    // "PrivacyPolicy". A fragment present in both constants gives PrivacyPolicy, as it is tested
    // first.
    if (std::string_view(PrivacyPolicyWords).find(word) != std::string_view::npos)
        return PrivacyPolicy;
    if (std::string_view(TermsOfUseWords).find(word) != std::string_view::npos) return TermsOfUse;
    return None;
}

void PrivacyPolicyTMP::Start() {
    _languages.clear();
    const std::string dir = engine::Files::resourcePath() + "/Fonts";
    if (engine::Files::DirectoryExists(dir)) _languages = engine::Files::ListFiles(dir);
    std::string code = engine::Prefs::GetString("Language");
    std::string name = LanguageFileName(code);
    if (name.empty()) {
        code = "en";
        name = "english";
    }
    if (!text) return;
    // The language picks the faces (the CJK ones for Korean and Japanese); a font file of the
    // language's name shipped under "Fonts" is tried first. The last one of that name wins.
    text->language = code;
    for (const std::string& file : _languages) {
        const std::filesystem::path p(file);
        if (p.stem().string() == name) text->fontFile = (p.is_absolute() ? p : dir / p).string();
    }
}

void PrivacyPolicyTMP::Update() {
    engine::Vector2 at;
    if (!text || !PointerWentDown(&at)) return;
    // A document open over the text takes the tap: the word under it is hidden from the player.
    if (!text->gameObject()->activeInHierarchy() || Shown(privacyPanel) || Shown(termsPanel))
        return;
    const std::string word = text->WordAt(at);
    if (word.empty()) return;
    Hit(word);
}

void PrivacyPolicyTMP::Hit(const std::string& word) {
    lastClickedWord = word;
    // Stored before the event fires, so a listener that calls SetActivePanel sees this hit. A word
    // outside the titles resets the state to None.
    state = StateOfWord(word);
    if (state != None) currentWord.Invoke();
}

void PrivacyPolicyTMP::SetActivePanel() {
    if (state == TermsOfUse && termsPanel) termsPanel->SetActive(true);
    if (state == PrivacyPolicy && privacyPanel) privacyPanel->SetActive(true);
}

const std::vector<std::string>& PrivacyPolicyTitlePhrases() {
    static const std::vector<std::string> phrases = {"Privacy Policy",
                                                     "Политику конфиденциальности",
                                                     "개인 정보 보호 정책을", "個人情報保護方針"};
    return phrases;
}

const std::vector<std::string>& TermsOfUseTitlePhrases() {
    static const std::vector<std::string> phrases = {"Terms of Use", "Условия использования",
                                                     "이용 약관", "利用規約"};
    return phrases;
}

std::string MarkTitlePhrases(const std::string& text, const std::string& hexColor) {
    std::string out = text;
    for (const auto* list : {&PrivacyPolicyTitlePhrases(), &TermsOfUseTitlePhrases()})
        for (const std::string& phrase : *list) {
            const std::string open = "<nobr><b><color=" + hexColor + ">";
            const std::string close = "</color></b></nobr>";
            for (size_t at = out.find(phrase); at != std::string::npos;
                 at = out.find(phrase, at + open.size() + phrase.size() + close.size())) {
                // The closing tags go in first: inserting the opening ones earlier would shift the
                // phrase's end. With "#RRGGBB" the tags take 24 and 19 characters, so after "Terms
                // of Use" at 0 the search resumes at 55, past the marked phrase, instead of
                // finding it again forever.
                out.insert(at + phrase.size(), close);
                out.insert(at, open);
            }
        }
    return out;
}

}  // namespace shell
