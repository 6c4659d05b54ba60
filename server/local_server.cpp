#include "server/local_server.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "server/json_values.h"

namespace Server {
namespace {

template <class T>
void addOnce(std::vector<T>& set, const T& value) {
    if (std::find(set.begin(), set.end(), value) == set.end()) set.push_back(value);
}

}  // namespace

LocalServer::LocalServer(const std::string& directory) : path_(directory + "/velmor.css") {
    LoadLocalData();
}

void LocalServer::LoadLocalData() {
    engine::Json data = {{"categories", engine::Json::array()},
                         {"pictures", engine::Json::array()},
                         {"money", kStartMoney}};
    if (engine::Files::Exists(path_)) {
        const auto text = engine::Files::ReadAllText(path_);
        if (auto parsed = text ? ParseObject(*text) : std::nullopt) {
            data = std::move(*parsed);
        } else {
            // Left in place: the guest's file is rewritten only by the next change.
            engine::Log::Warning("The content cache file " + path_ +
                                 " could not be read as a JSON object; starting from the "
                                 "defaults");
        }
    }

    if (auto it = data.find("categories"); it != data.end() && it->is_array())
        for (const auto& element : *it)
            if (auto id = ReadString(element)) addOnce(categories, *id);
    if (auto it = data.find("pictures"); it != data.end() && it->is_array())
        for (const auto& element : *it)
            if (auto id = ReadInt(element)) addOnce(pictures, *id);
    if (auto it = data.find("money"); it != data.end())
        if (auto value = ReadInt(*it)) money = *value;
}

void LocalServer::SaveData() {
    engine::Json data = engine::Json::object();
    data["categories"] = categories;
    data["pictures"] = pictures;
    data["money"] = money;
    const std::string text = data.dump(2, ' ', false, engine::Json::error_handler_t::replace);
    if (!engine::Files::WriteAllText(path_, text))
        engine::Log::Error("Could not write the content cache file " + path_);
}

bool LocalServer::IsBoughtCategory(const std::string& id) const {
    return std::find(categories.begin(), categories.end(), id) != categories.end();
}

void LocalServer::BuyCategory(const std::vector<std::string>& ids) {
    for (const auto& id : ids) addOnce(categories, id);
    SaveData();
}

void LocalServer::ClearCategory() {
    categories.clear();
    SaveData();
}

bool LocalServer::IsBoughtPicture(int id) const {
    return std::find(pictures.begin(), pictures.end(), id) != pictures.end();
}

void LocalServer::BuyPictures(const std::vector<int>& ids) {
    for (int id : ids) addOnce(pictures, id);
    SaveData();
}

void LocalServer::ClearPictures() {
    pictures.clear();
    SaveData();
}

void LocalServer::SetMoney(int value) {
    money = value;
    SaveData();
}

void LocalServer::ResetMemory() {
    categories.clear();
    pictures.clear();
    money = kStartMoney;
}

}  // namespace Server
