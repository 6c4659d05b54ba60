#include "content/money_manager.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/scene/scene_manager.h"
#include "server/json_values.h"
#include "server/server_properties.h"

namespace content {
namespace {

using Server::ServerProperties;

int clampToInt(long long v) {
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

Server::LocalServer& MoneyManager::local() {
    if (!localServ) localServ.emplace(engine::Files::persistentDataPath());
    return *localServ;
}

void MoneyManager::Start() {
    localServ.emplace(engine::Files::persistentDataPath());
    StartCoroutine(GetMoney());
}

void MoneyManager::SetMoney(int value) {
    StartCoroutine(AddMoney(clampToInt(static_cast<long long>(value) - _money)));
    _money = value;
}

void MoneyManager::IncrementMoney(int count) {
    SetMoney(clampToInt(static_cast<long long>(_money) + count));
}

void MoneyManager::AddRandomCoins() {
    StartCoroutine(AddMoney(5 * engine::Random::Range(1, 6)));
}

void MoneyManager::ReloadScene() {
    if (engine::Scene* scene = engine::SceneManager::GetActiveScene())
        engine::SceneManager::LoadScene(scene->name());
}

engine::Routine MoneyManager::AddMoney(int val) {
    if (ServerProperties::isGuest()) {
        Server::LocalServer& cache = local();
        cache.SetMoney(clampToInt(static_cast<long long>(cache.Money()) + val));
        _money = cache.Money();
        moneyUpdated = true;
        co_return;
    }

    engine::Json body = engine::Json::object();
    body["token"] = ServerProperties::authToken();
    body["action"] = val <= 0 ? "remove" : "add";
    body["count"] = std::llabs(static_cast<long long>(val));

    while (serv.isBusy) co_await engine::NextFrame();
    serv.isBusy = true;
    // Never from the response cache: an older answer to the same change is an older balance,
    // and would hide that this change never reached the server.
    StartCoroutine(
        serv.PostJson(ServerProperties::AddMoneyAction, std::move(body), -1, true, false));
    while (serv.isBusy) co_await engine::NextFrame();

    if (serv.resp.is_object() && serv.resp.contains("result")) {
        if (auto balance = Server::ReadInt(serv.resp["result"])) {
            _money = *balance;
            moneyUpdated = true;
            co_return;
        }
    }
    // The server did not take the change, so the balance on screen must not show it either
    // (other changes made meanwhile stay).
    _money = clampToInt(static_cast<long long>(_money) - val);
    moneyUpdated = true;
    engine::Log::Warning("The coin change of " + std::to_string(val) +
                         " got no balance from the server and was undone; the balance is " +
                         std::to_string(_money));
}

engine::Routine MoneyManager::GetMoney() {
    for (int attempt = 1;; ++attempt) {
        if (ServerProperties::isGuest()) {
            _money = local().Money();
            moneyUpdated = true;
            co_return;
        }

        engine::Json body = engine::Json::object();
        body["token"] = ServerProperties::authToken();
        while (serv.isBusy) co_await engine::NextFrame();
        serv.isBusy = true;
        StartCoroutine(
            serv.PostJson(ServerProperties::GetTokenInfoAction, std::move(body), -1, true, true));
        while (serv.isBusy) co_await engine::NextFrame();

        // No answer at all, or a "result" that is not an object: the balance stays as it was.
        if (!serv.resp.is_object()) co_return;
        const auto result = serv.resp.find("result");
        if (result != serv.resp.end() && !result->is_object()) co_return;
        if (result != serv.resp.end()) {
            if (auto it = result->find("money"); it != result->end() && it->is_number_integer()) {
                if (auto balance = Server::ReadInt(*it)) {
                    _money = *balance;
                    moneyUpdated = true;
                    co_return;
                }
            }
        }

        // The answer carried no readable balance. The response cache can give the same answer
        // again at once, so ask again only after a pause, and not for ever.
        if (attempt >= kMaxBalanceAttempts) {
            engine::Log::Warning("Giving up loading the coin balance: " + std::to_string(attempt) +
                                 " answers to \"getInfoTokenGlobal\" had no readable \"money\"");
            co_return;
        }
        engine::Log::Warning(
            "The answer to \"getInfoTokenGlobal\" has no readable \"money\"; "
            "asking again");
        co_await engine::WaitSecondsRealtime(kBalanceRetryDelay);
    }
}

}  // namespace content
