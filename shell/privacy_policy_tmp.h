#pragma once
// The privacy gate's short text, whose title words open the two documents: a tap on a word of
// "Privacy Policy" shows the privacy document, on a word of "Terms of Use" the terms, in every
// language. A word counts when it occurs inside one of the two word constants, so the words of
// the titles as the four languages write them all count.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace engine {
class Text;
}

namespace shell {

class PrivacyPolicyTMP : public engine::Component {
  public:
    enum State { PrivacyPolicy = 0, TermsOfUse = 1, None = 2 };

    static constexpr const char* PrivacyPolicyWords =
        "PrivacyPolicyПолитикуконфиденциальности개인 정보 보호 정책을個人情報保護方針";
    static constexpr const char* TermsOfUseWords =
        "TermsOfUseУсловияиспользования이용 약관利用規約";

    engine::Ref<engine::Text> text;
    engine::Ref<engine::GameObject> privacyPanel, termsPanel;
    engine::Event<> currentWord;
    std::vector<std::string> _languages;  // the font files found under "Fonts"
    State state = None;
    std::string lastClickedWord;

    void Start() override;
    void Update() override;
    // Shows the document of the word hit last.
    void SetActivePanel();
    // What a hit on `word` chooses.
    static State StateOfWord(const std::string& word);

  private:
    void Hit(const std::string& word);
};

// The title phrases as the gate's text writes them in the four languages, in the constants'
// order; the screen marks them so the player sees what to tap.
const std::vector<std::string>& PrivacyPolicyTitlePhrases();
const std::vector<std::string>& TermsOfUseTitlePhrases();
// `text` with each title phrase it holds in bold, in `hexColor` ("#RRGGBB") and on one line.
// Tags leave the words as they are for the hit test.
std::string MarkTitlePhrases(const std::string& text, const std::string& hexColor);

}  // namespace shell
