#include "gameplay/save_controller.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/io/files.h"

namespace gameplay {

namespace {

engine::Json EmptyDocument() { return engine::Json{{"saves", engine::Json::array()}}; }

bool UsableEntry(const engine::Json& e) {
    return e.is_object() && e.contains("name") && e["name"].is_string() &&
           e.contains("positions") && e["positions"].is_string();
}

// Keeps a copy of a save file we cannot use as it is, under a name no later copy takes, so a
// player's games are never lost to a rewrite.
std::string SetAside(const std::string& path, const std::string& text) {
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::string aside = path + ".unreadable-" + std::to_string(stamp);
    for (int n = 1; engine::Files::Exists(aside); ++n)
        aside = path + ".unreadable-" + std::to_string(stamp) + "-" + std::to_string(n);
    if (!engine::Files::WriteAllText(aside, text)) {
        engine::Log::Error("Could not keep the unreadable save file aside at " + aside);
        return {};
    }
    return aside;
}

}  // namespace

std::string SaveController::SavePath() { return engine::Files::persistentDataPath() + "/driver.dll"; }

engine::Json SaveController::ReadDocument() {
    const std::string file = SavePath();
    if (!engine::Files::Exists(file)) return EmptyDocument();
    auto text = engine::Files::ReadAllText(file);
    if (!text) {
        engine::Log::Error("Could not read the save file " + file);
        return EmptyDocument();
    }
    engine::Json doc = engine::Json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("saves") ||
        !doc["saves"].is_array()) {
        const std::string aside = SetAside(file, *text);
        if (!aside.empty()) {
            engine::Files::Delete(file);
            engine::Log::Warning("The save file was not readable; it was kept as " + aside +
                                 " and the games start from an empty list");
        }
        return EmptyDocument();
    }
    auto& saves = doc["saves"];
    size_t bad = 0;
    for (const auto& e : saves)
        if (!UsableEntry(e)) ++bad;
    if (bad > 0) {
        const std::string aside = SetAside(file, *text);
        engine::Json kept = engine::Json::array();
        for (auto& e : saves)
            if (UsableEntry(e)) kept.push_back(std::move(e));
        saves = std::move(kept);
        // With the original safe aside, the file keeps only what readers can use, so the next
        // read neither warns nor copies it again.
        if (!aside.empty() && WriteDocument(doc))
            engine::Log::Warning("The save file held " + std::to_string(bad) +
                                 " unusable entries; they were skipped and the file kept as " +
                                 aside);
    }
    return doc;
}

bool SaveController::WriteDocument(const engine::Json& doc) {
    const std::string file = SavePath();
    if (!engine::Files::WriteAllText(file, doc.dump(4))) {
        engine::Log::Error("Could not write the save file " + file);
        return false;
    }
    return true;
}

const engine::Json* SaveController::FindEntry(const engine::Json& doc, const std::string& name) {
    const engine::Json* found = nullptr;
    for (const auto& e : doc["saves"])
        if (e["name"].get_ref<const std::string&>() == name) found = &e;
    return found;
}

void SaveController::RemoveEntries(engine::Json& doc, const std::string& name) {
    auto& saves = doc["saves"];
    for (size_t i = saves.size(); i-- > 0;)
        if (saves[i]["name"].get_ref<const std::string&>() == name) saves.erase(i);
}

void SaveController::InitPath() {
    if (path.empty()) path = SavePath();
    if (engine::Files::Exists(path)) save = ReadDocument();
}

engine::Json SaveController::GetSaves() {
    InitPath();
    return save["saves"];
}

std::optional<engine::Json> SaveController::GetSaveOrNull(const std::string& name) {
    InitPath();
    if (const engine::Json* e = FindEntry(save, name)) return *e;
    return std::nullopt;
}

int16_t SaveController::SaveExists(const std::string& name) {
    InitPath();
    const engine::Json* e = FindEntry(save, name);
    if (!e) return 0;
    return (*e)["positions"].get_ref<const std::string&>().empty() ? 1 : 2;
}

void SaveController::RemoveSave(const std::string& name) {
    InitPath();
    RemoveEntries(save, name);
    WriteDocument(save);
}

}  // namespace gameplay
