#pragma once
// The gift screen's boxes: the player opens one and is paid 5 to 25 coins; two seconds later
// the others open by themselves and show what they would have held, paying nothing.
//
// One paid opening a day: the day of the last paid gift is stored, so opening a second box, coming
// back to the screen or starting the game again pays nothing more until the next day. A watched
// video grants one more paid opening (GiftManager::GrantExtraOpening).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace content {

class MoneyManager;

// The clip each box plays to open by itself once the player's box is open.
inline constexpr const char* kOpenGiftClip = "OpenGift(min)";

class GiftManager : public engine::Component {
  public:
    static constexpr double kRevealSeconds = 2;
    // The preference holding the day ("YYYY-MM-DD", local time) of the last paid gift.
    static constexpr const char* kPaidDayKey = "GiftPaidDay";

    static inline int limitGift = 1;
    static inline int currentCount = 0;
    // Paid openings granted by videos, on top of the day's one; they last for the run.
    static inline int extraOpenings = 0;
    // Today's date as stored under kPaidDayKey; tests set another clock.
    static inline std::function<std::string()> today;

    int current = 0;
    // The boxes, each with a Gift and an engine::Animation holding kOpenGiftClip.
    std::vector<engine::Ref<engine::GameObject>> _gifts;

    // Whether an opening now would pay: the day's gift not yet paid, or a video's extra left.
    static bool CanPay();
    // Uses up what CanPay allowed; false (nothing used) when it allowed nothing.
    static bool TakePayment();
    static void GrantExtraOpening() { ++extraOpenings; }
    static std::string Today();

    void AddCurrentCount();
    void Check(int currentGift);
    engine::Routine WaitTime();
    void Quibra();
    // Closes every box again and makes them clickable: a new round after a watched video.
    void ResetBoxes();

    void Start() override;

  private:
    std::vector<int> clipListeners_;
};

class Gift : public engine::Component {
  public:
    engine::Ref<engine::GameObject> gift, money, light, light1;
    engine::Ref<GiftManager> giftManager;
    engine::Ref<engine::Text> coinsText;
    engine::Ref<MoneyManager> moneyManager;
    // The last amount drawn for this box; 0 before any.
    int amount = 0;
    bool isOpen = false;
    // Whether this box's opening paid its amount.
    bool paid = false;

    // 5, 10, 15, 20 or 25, equally likely.
    static int DrawAmount();

    void Click();
    // Pays the drawn amount only while GiftManager::CanPay; otherwise it shows it and pays
    // nothing (the button's wiring cannot tell a second opening from the first).
    void AddMoney();
    void SetCoinsText();
    // Back to the closed box.
    void Close();

    void Start() override;
};

// The idle wobble: the clip `animation` of the object's engine::Animation, once, after a wait
// drawn between time.x and time.y seconds.
class GiftAnimations : public engine::Component {
  public:
    std::string animation;
    engine::Vector2 time{1, 4};
    void Start() override;

  private:
    engine::Routine play();
};

// The video offer of the gift screen.
class GiftAdController : public engine::Component {
  public:
    engine::Event<> showedAd;
    void Click();
    void Callback();
};

}  // namespace content
