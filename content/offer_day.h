#pragma once
// The offer of the day on the menu: a bundle of categories at a reduced coin price until an end
// time the server sets, with its countdown, and the decision whether the tab shows at all.
//
// The buy button stays off until the offer has arrived with at least one category, and turns
// off again once the end has passed: an offer that has run out is never paid for.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "server/local_server.h"
#include "server/server_talker.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

namespace content {

class CategoryBuyer;

// Seconds since 1970-01-01 00:00:00 UTC, with fractions.
double UtcNow();

// The countdown's four labels for a remaining span: the day of the month of year 1 plus the
// span, less one, and the hour, minute and second. A span that has run out reads all zeros.
struct CountdownParts {
    int days = 0, hours = 0, mins = 0, secs = 0;
};
CountdownParts CountdownFor(double remainingSeconds);

class OfferTimer : public engine::Component {
  public:
    engine::Ref<engine::Text> daysText, hoursText, minsText, secsText;
    // Until the offer arrives: 2021-01-01 00:00:00 UTC, long past.
    double endTime = 1609459200.0;
    double epochStart = 0.0;
    // The clock, seconds since 1970 (tests set their own).
    std::function<double()> clock = UtcNow;

    double Remaining() const;
    bool Ended() const { return Remaining() <= 0; }
    void Update() override;
};

// The three-panel carousel both tabs share.
struct Carousel {
    int space = 300;
    int startPos = -300;
    int posY = -175;
    float scale = 0.2f;

    // Places the children of snap at their positions, child 1 at full size and in front.
    void SetBanners(engine::Transform* snap) const;
    // Gives the child named like panel full size, the others the side size.
    void Select(engine::Transform* snap, engine::GameObject* panel) const;
    // Brings panel to the front; false when it already was there.
    static bool BringForward(engine::Transform* snap, engine::GameObject* panel);
};

class SpecialOffer : public engine::Component, public Carousel {
  public:
    std::function<engine::GameObject*(engine::Transform* parent)> PanelPrefab;
    engine::Ref<engine::Transform> scrollSnap;
    engine::Ref<engine::Text> priceOld, priceNew, procent;
    engine::Ref<OfferTimer> timer;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<CategoryBuyer> buyer;
    engine::Ref<engine::GameObject> chosenPanel;
    std::string chosenId;
    int price = 0;
    std::vector<std::string> ids;
    std::function<void(const std::string&)> loadScene;

    Server::ServerTalker talker;
    // The answer has been read (also when there was none).
    bool finished = false;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    // Fills the tab from a "getOfferDay" answer; false when it held no offer.
    bool ShowOffer(const engine::Json& answer);
    void SelectPanel(engine::GameObject* panel);
    void StartGame(const std::string& id, engine::GameObject* panel);
    // Whether the buy button may be pressed now.
    bool CanBuy() const;
    void BuyButton();
    void BuySuccess();
    // The buyer has answered (failed or not enough coins): the offer may be tried again.
    void BuyEnded() { buying_ = false; }

  private:
    engine::Routine Fetch();
    bool arrived_ = false;
    bool buying_ = false;
};

// Whether a "getOfferDay" answer holds an offer worth showing: at least one category and an end
// still ahead.
bool OfferIsOpen(const engine::Json& answer, double now);

class SaleTabController : public engine::Component {
  public:
    engine::Ref<engine::GameObject> SaleTab;
    // The page container's refresh, told after the decision.
    std::function<void()> screenSwipe;
    Server::ServerTalker talker;
    std::optional<Server::LocalServer> localServer;
    std::function<double()> clock = UtcNow;

    bool decided = false;
    bool shown = false;

    void Start() override;

  private:
    engine::Routine Decide();
    void Show(bool show);
};

}  // namespace content
