#include "server/local_server.h"

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "server/json_values.h"

namespace Server {

LocalServer::LocalServer(const std::string& directory) : path_(directory + "/velmor.css") {
    LoadLocalData();
}

void LocalServer::LoadLocalData() {
    engine::Json data = {{"categories", engine::Json::array()},
                         {"pictures", engine::Json::array()},
                         {"money", kStartMoney}};
    // A file that cannot be used is kept aside before anything can replace it: the guest's coins
    // and purchases may still be recovered from it. It adds nothing and leaves the balance as it
    // is (the start value on the first load), so a file that could not even be moved aside does
    // not take back, at every new screen, the coins earned since.
    engine::StoredJson stored =
        engine::ReadStoredJson(path_, kMaxFileBytes, "The content cache file");
    if (stored.status == engine::StoredJson::Status::Read) data = std::move(stored.value);
    if (stored.status == engine::StoredJson::Status::Unusable) data = engine::Json::object();

    if (auto it = data.find("categories"); it != data.end() && it->is_array())
        for (const auto& element : *it)
            if (auto id = ReadString(element)) categories.Add(*id);
    if (auto it = data.find("pictures"); it != data.end() && it->is_array())
        for (const auto& element : *it)
            if (auto id = ReadInt(element)) pictures.Add(*id);
    if (auto it = data.find("money"); it != data.end())
        if (auto value = ReadInt(*it)) money = *value;
}

void LocalServer::SaveData() {
    engine::Json data = engine::Json::object();
    data["categories"] = categories.Items();
    data["pictures"] = pictures.Items();
    data["money"] = money;
    const std::string text = data.dump(2, ' ', false, engine::Json::error_handler_t::replace);
    if (!engine::Files::WriteAllText(path_, text))
        engine::Log::Error("Could not write the content cache file " + path_);
}

bool LocalServer::IsBoughtCategory(const std::string& id) const {
    return categories.Contains(id);
}

void LocalServer::BuyCategory(const std::vector<std::string>& ids) {
    for (const auto& id : ids) categories.Add(id);
    SaveData();
}

void LocalServer::ClearCategory() {
    categories.Clear();
    SaveData();
}

bool LocalServer::IsBoughtPicture(int id) const {
    return pictures.Contains(id);
}

void LocalServer::BuyPictures(const std::vector<int>& ids) {
    for (int id : ids) pictures.Add(id);
    SaveData();
}

void LocalServer::ClearPictures() {
    pictures.Clear();
    SaveData();
}

void LocalServer::SetMoney(int value) {
    money = value;
    SaveData();
}

void LocalServer::ResetMemory() {
    categories.Clear();
    pictures.Clear();
    money = kStartMoney;
}

}  // namespace Server
