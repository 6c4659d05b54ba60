// The hint members of the game controller: the stock lives in the preference "Hints".
#include <string>

#include "board/puzzle_controller.h"
#include "engine/io/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/game_controller.h"
#include "gameplay/panels_controller.h"

namespace gameplay {

// The first read stores hintLimit as the stock, so from then on the preference decides and a
// changed hintLimit has no effect.
int GameController::remainingHints() {
    if (!engine::Prefs::HasKey("Hints")) {
        engine::Prefs::SetInt("Hints", hintLimit);
        return hintLimit;
    }
    return engine::Prefs::GetInt("Hints");
}

void GameController::remainingHints(int value) {
    engine::Prefs::SetInt("Hints", value);
}

// Climbs two levels, from the text to its badge to the button. The result is null when a level or
// the Button is absent, so callers test it.
engine::Button* GameController::HintButtonOf(engine::Text* counter) {
    if (!counter) return nullptr;
    engine::Transform* badge = counter->transform()->parent();
    if (!badge || !badge->parent()) return nullptr;
    return badge->parent()->gameObject()->GetComponent<engine::Button>();
}

// Visits the counters of the three layouts and skips those not set, so that the hidden layouts
// show the same stock after a turn.
void GameController::forEachHintCounter(const std::function<void(engine::Text&)>& fn) const {
    for (auto* t :
         {hintCounterUI.get(), hintCounterUIHorizontal.get(), hintCounterUIHorizontalTablet.get()})
        if (t) fn(*t);
}

// Clears every listener added in code to these buttons, not just the ones that open the panel.
void GameController::removeHintListeners() {
    forEachHintCounter([](engine::Text& t) {
        if (engine::Button* b = HintButtonOf(&t)) b->onClick.RemoveAllListeners();
    });
}

// Adds a listener on each call, so removeHintListeners has to run first; otherwise one press would
// call ShowPanel several times.
void GameController::showPlusOnCounters() {
    forEachHintCounter([](engine::Text& t) {
        t.text = "+";
        if (engine::Button* b = HintButtonOf(&t))
            b->onClick.AddListener([] { PanelsController::Instance()->ShowPanel("HintsPanel"); });
    });
}

void GameController::writeHintCount(int count) {
    forEachHintCounter([count](engine::Text& t) { t.text = std::to_string(count); });
}

void GameController::InitHintCounters() {
    // Clearing first lets this run again without stacking listeners on an empty stock.
    removeHintListeners();
    const int hints = remainingHints();
    forEachHintCounter([hints](engine::Text& t) {
        if (engine::Transform* badge = t.transform()->parent())
            badge->gameObject()->SetActive(true);
        t.gameObject()->SetActive(true);
        if (hints != 0) {
            t.text = std::to_string(hints);
        } else {
            t.text = "+";
            if (engine::Button* b = HintButtonOf(&t))
                b->onClick.AddListener(
                    [] { PanelsController::Instance()->ShowPanel("HintsPanel"); });
        }
    });
}

void GameController::ShowHint() {
    if (gameFinished || !puzzle) return;
    {
        // The inner block ends the undo step before the stock and the counters change; a negative
        // result leaves both untouched.
        board::UndoScope step(*puzzle);  // the player can take the placement back
        // A hint that places nothing (nothing loose but the piece in the player's hand) is not
        // spent.
        if (puzzle->ReturnHintPiece(-1) < 0) return;
    }
    removeHintListeners();
    if (remainingHints() == 0) {
        showPlusOnCounters();
        return;
    }
    const int left = remainingHints() - 1;
    remainingHints(left);
    // With 1 in stock, left is 0: that is saved, and the counters turn to "+" and open
    // "HintsPanel" from the next press.
    if (left == 0) {
        showPlusOnCounters();
        return;
    }
    writeHintCount(left);
    PlaySound(soundAssemble);
}

void GameController::UpdateHint() {
    // A counter going from "+" to a number must lose the listener that opens the panel.
    removeHintListeners();
    UpdateHintPrikol();
}

// Rewrites the texts only; listeners stay as they are.
void GameController::UpdateHintPrikol() {
    const int hints = remainingHints();
    forEachHintCounter(
        [hints](engine::Text& t) { t.text = hints != 0 ? std::to_string(hints) : "+"; });
}

}  // namespace gameplay
