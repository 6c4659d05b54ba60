/*
 * Runs a round of gift boxes and decides which opening pays. Payment rests on the stored day and a
 * static count of extra openings, so it does not depend on which box or manager asks. In a round,
 * AddCurrentCount has to run before Check, which starts the timed reveal only once the count has
 * reached the limit; Quibra then opens the remaining boxes, and ResetBoxes prepares another round.
 * Separate components play an idle clip and pass on a watched video as an event.
 */
#include "content/gifts.h"

#include <ctime>

#include "content/ads_manager.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/ui/animation.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace content {

namespace {

void SetShown(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.get()) g->SetActive(shown);
}

engine::Selectable* ButtonOf(engine::GameObject* box) {
    Gift* g = box ? box->GetComponent<Gift>() : nullptr;
    engine::GameObject* closed = g ? g->gift.get() : nullptr;
    return closed ? closed->GetComponent<engine::Selectable>() : nullptr;
}

void ShowAmount(const engine::Ref<engine::Text>& label, int amount) {
    if (engine::Text* t = label.get()) {
        t->text = std::to_string(amount);
        t->fontStyle = engine::FontStyle::Bold;
    }
}

}  // namespace

// ---- GiftManager ----

std::string GiftManager::Today() {
    if (today) return today();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

bool GiftManager::CanPay() {
    return extraOpenings > 0 || engine::Prefs::GetString(kPaidDayKey) != Today();
}

// The day's own payment goes first, so an extra granted earlier is kept for later. The day is
// saved at once, so a restart finds it used.
bool GiftManager::TakePayment() {
    if (engine::Prefs::GetString(kPaidDayKey) != Today()) {
        engine::Prefs::SetString(kPaidDayKey, Today());
        engine::Prefs::Save();
        return true;
    }
    if (extraOpenings > 0) {
        --extraOpenings;
        return true;
    }
    return false;
}

void GiftManager::Start() {
    // The count is static and outlives the scene, so a new screen must not inherit the last one's.
    currentCount = 0;
}

void GiftManager::AddCurrentCount() {
    for (const engine::Ref<engine::GameObject>& box : _gifts)
        if (engine::Selectable* b = ButtonOf(box.get())) b->setInteractable(false);
    ++currentCount;
}

void GiftManager::Check(int currentGift) {
    if (currentCount < limitGift) return;
    // Quibra reads this index after the wait, to leave the player's box alone.
    current = currentGift;
    StartCoroutine(WaitTime());
}

engine::Routine GiftManager::WaitTime() {
    co_await engine::WaitSeconds(kRevealSeconds);
    Quibra();
}

void GiftManager::Quibra() {
    currentCount = 0;
    for (size_t i = 0; i < _gifts.size(); ++i) {
        if (static_cast<int>(i) == current) continue;
        engine::GameObject* box = _gifts[i].get();
        Gift* gift = box ? box->GetComponent<Gift>() : nullptr;
        if (!gift || gift->isOpen) continue;
        engine::Ref<Gift> ref(gift);
        auto* anim = box->GetComponent<engine::Animation>();
        // A box without its opening clip opens at once rather than stay shut.
        if (!anim || !anim->GetClip(kOpenGiftClip)) {
            gift->SetCoinsText();
            gift->Click();
            continue;
        }
        engine::Ref<engine::Animation> animRef(anim);
        // The listener has to remove itself, but its id is known only after AddListener returns;
        // the shared integer lets the lambda read it later.
        auto id = std::make_shared<int>(-1);
        *id = anim->onClipEnd.AddListener([ref, animRef, id](const std::string& clip) {
            if (clip != kOpenGiftClip) return;
            if (engine::Animation* a = animRef.get()) a->onClipEnd.RemoveListener(*id);
            if (Gift* g = ref.get()) g->Click();
        });
        anim->Play(kOpenGiftClip);
        // Drawn now so that the label is ready when the clip ends and Click shows the coins.
        gift->SetCoinsText();
    }
}

void GiftManager::ResetBoxes() {
    // A reveal still waiting from the round before would open the new round's boxes.
    StopAllCoroutines();
    currentCount = 0;
    for (const engine::Ref<engine::GameObject>& box : _gifts) {
        engine::GameObject* b = box.get();
        if (Gift* g = b ? b->GetComponent<Gift>() : nullptr) g->Close();
        if (auto* anim = b ? b->GetComponent<engine::Animation>() : nullptr) anim->Stop();
    }
}

// ---- Gift ----

int Gift::DrawAmount() {
    // The upper bound is excluded, so the draw is 1 to 5; a 3 gives 15 coins.
    return 5 * engine::Random::Range(1, 6);
}

void Gift::Start() {
    if (!isOpen) Close();
}

void Gift::Close() {
    isOpen = false;
    paid = false;
    SetShown(gift, true);
    SetShown(money, false);
    SetShown(light, false);
    SetShown(light1, false);
    if (engine::GameObject* g = gift.get()) {
        if (auto* graphic = g->GetComponent<engine::Graphic>()) graphic->color = {1, 1, 1, 1};
        if (auto* b = g->GetComponent<engine::Selectable>()) b->setInteractable(true);
    }
}

// Opens the box without paying: the coins are paid in AddMoney, so the reveal can call this for
// the other boxes. The closed picture turns transparent while its object stays active.
void Gift::Click() {
    isOpen = true;
    if (engine::GameObject* g = gift.get()) {
        if (auto* b = g->GetComponent<engine::Selectable>()) b->setInteractable(false);
        if (auto* graphic = g->GetComponent<engine::Graphic>()) graphic->color = {1, 1, 1, 0};
    }
    SetShown(money, true);
    SetShown(light, true);
    SetShown(light1, true);
}

void Gift::AddMoney() {
    amount = DrawAmount();
    ShowAmount(coinsText, amount);
    // The amount is on the label before payment is asked for, so an unpaid box still shows one.
    if (!GiftManager::TakePayment()) {
        engine::Log::Info("Today's gift was paid already; this box shows " +
                          std::to_string(amount) + " coins and pays nothing");
        return;
    }
    paid = true;
    if (MoneyManager* m = moneyManager.get())
        m->IncrementMoney(amount);
    else
        engine::Log::Error("A gift box without its coin manager cannot pay its coins");
}

void Gift::SetCoinsText() {
    amount = DrawAmount();
    ShowAmount(coinsText, amount);
}

// ---- GiftAnimations ----

void GiftAnimations::Start() {
    StartCoroutine(play());
}

engine::Routine GiftAnimations::play() {
    co_await engine::WaitSeconds(engine::Random::Range(time.x, time.y));
    // A clip already running on this object, such as the opening one, is not interrupted.
    if (auto* anim = gameObject()->GetComponent<engine::Animation>())
        if (!anim->isPlaying()) anim->Play(animation);
}

// ---- GiftAdController ----

void GiftAdController::Click() {
    // The reference is looked up again when the callback runs, as the controller may be gone by
    // then.
    AdManager::ShowRewarded([self = engine::Ref<GiftAdController>(this)] {
        if (GiftAdController* c = self.get()) c->Callback();
    });
}

void GiftAdController::Callback() {
    showedAd.Invoke();
}

}  // namespace content
