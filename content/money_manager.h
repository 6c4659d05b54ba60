#pragma once
// The coin balance of the whole application. A guest's coins live in the content cache file, a
// signed-in player's on the server, whose answer to every change is the authority. Every screen
// that shows or changes coins has its own MoneyManager; the balance itself is shared.
#include <optional>

#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "server/local_server.h"
#include "server/server_talker.h"

namespace content {

class MoneyManager : public engine::Component {
  public:
    // How often GetMoney asks again when the server's answer carries no readable balance, and
    // how long it waits (seconds, wall clock) between two tries.
    static constexpr int kMaxBalanceAttempts = 5;
    static constexpr double kBalanceRetryDelay = 1.0;

    // -1 until the first balance of the run has been loaded: purchases test "balance < price",
    // so nothing can be bought before then.
    static inline int _money = -1;

    static int Money() { return _money; }
    // The purchase test every screen makes: refused while the balance is below the price, and
    // so while it has not been loaded.
    static bool CanAfford(int price) { return !(_money < price); }
    // Starts AddMoney(value - balance), which runs up to its first wait, then sets the balance.
    void SetMoney(int value);

    // Raised whenever this instance loaded or confirmed a balance; the label clears it.
    bool moneyUpdated = false;

    std::optional<Server::LocalServer> localServ;
    Server::ServerTalker serv;

    engine::Routine AddMoney(int val);
    engine::Routine GetMoney();

    // For buttons.
    void IncrementMoney(int count);
    void AddRandomCoins();
    void ReloadScene();

    void Start() override;

  private:
    Server::LocalServer& local();
};

}  // namespace content
