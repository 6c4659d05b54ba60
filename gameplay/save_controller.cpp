/*
 * Reads, cleans and rewrites the document of saved puzzles. Disk reads go through ReadStored,
 * which drops entries lacking a string "name" or "positions"; FindEntry, RemoveEntries and
 * SaveExists rely on that and take those strings without checking. The member calls first refresh
 * `save` through InitPath, then look up or edit, and the removing ones write the whole document
 * back through WriteDocument.
 */
#include "gameplay/save_controller.h"

#include <optional>

#include "engine/core/log.h"
#include "engine/io/files.h"

namespace gameplay {

namespace {

engine::Json EmptyDocument() {
    return engine::Json{{"saves", engine::Json::array()}};
}

bool UsableEntry(const engine::Json& e) {
    return e.is_object() && e.contains("name") && e["name"].is_string() &&
           e.contains("positions") && e["positions"].is_string();
}

bool HasSavesArray(const engine::Json& doc) {
    const auto it = doc.find("saves");
    return it != doc.end() && it->is_array();
}

// The document on disk; nothing when no file is there. What cannot be used is kept aside first,
// so that a later write never replaces the player's games.
std::optional<engine::Json> ReadStored() {
    const std::string file = SaveController::SavePath();
    engine::StoredJson stored =
        engine::ReadStoredJson(file, SaveController::kMaxFileBytes, "The save file", HasSavesArray);
    if (stored.status == engine::StoredJson::Status::Missing) return std::nullopt;
    if (stored.status == engine::StoredJson::Status::Unusable) return EmptyDocument();

    engine::Json doc = std::move(stored.value);
    auto& saves = doc["saves"];
    size_t bad = 0;
    // Counting first lets an undamaged document return at once, with no rebuilt array and no
    // further disk access.
    for (const auto& e : saves)
        if (!UsableEntry(e)) ++bad;
    if (bad == 0) return doc;

    engine::Json kept = engine::Json::array();
    // The entries keep their order, which matters because FindEntry returns the last of several
    // with one name.
    for (auto& e : saves)
        if (UsableEntry(e)) kept.push_back(std::move(e));
    saves = std::move(kept);
    // With the original kept aside, the file holds only what readers can use, so the next read
    // neither warns nor moves it again.
    std::string why;
    const auto aside = engine::Files::KeepAside(file, &why);
    if (!aside)
        engine::Log::Error("The save file holds " + std::to_string(bad) +
                           " unusable entries and could not be moved aside (" + why +
                           "); they are skipped and the file is not written over");
    else if (SaveController::WriteDocument(doc))
        engine::Log::Warning("The save file held " + std::to_string(bad) +
                             " unusable entries; they were skipped and the file kept as " + *aside);
    return doc;
}

}  // namespace

std::string SaveController::SavePath() {
    return engine::Files::persistentDataPath() + "/driver.dll";
}

engine::Json SaveController::ReadDocument() {
    return ReadStored().value_or(EmptyDocument());
}

bool SaveController::WriteDocument(const engine::Json& doc) {
    const std::string file = SavePath();
    const std::string text = doc.dump(4);
    // A file the next start would refuse to read would hide every game in it.
    if (text.size() > kMaxFileBytes) {
        engine::Log::Error("The save file " + file + " was not written: at " +
                           std::to_string(text.size()) + " bytes it is larger than a save file " +
                           "may be");
        return false;
    }
    if (!engine::Files::WriteAllText(file, text)) {
        engine::Log::Error("Could not write the save file " + file);
        return false;
    }
    return true;
}

// There is no early exit, so for the names A, B, A the result is the third entry. The pointer
// leads into `doc` and holds only until that document is changed or replaced; null means no match.
const engine::Json* SaveController::FindEntry(const engine::Json& doc, const std::string& name) {
    const engine::Json* found = nullptr;
    for (const auto& e : doc["saves"])
        if (e["name"].get_ref<const std::string&>() == name) found = &e;
    return found;
}

void SaveController::RemoveEntries(engine::Json& doc, const std::string& name) {
    auto& saves = doc["saves"];
    // Erasing shifts the entries behind i down by one, and going backwards those have been checked
    // already. With three entries i takes 2, 1, 0; with none the body never runs.
    for (size_t i = saves.size(); i-- > 0;)
        if (saves[i]["name"].get_ref<const std::string&>() == name) saves.erase(i);
}

void SaveController::InitPath() {
    if (path.empty()) path = SavePath();
    // A missing file leaves `save` as it was in memory, whereas an unusable one replaces it with
    // an empty document. ReadDocument returns the empty document in both cases.
    if (auto doc = ReadStored()) save = std::move(*doc);
}

engine::Json SaveController::GetSaves() {
    InitPath();
    return save["saves"];
}

std::optional<engine::Json> SaveController::GetSaveOrNull(const std::string& name) {
    InitPath();
    // The caller gets a copy, since the next InitPath may replace `save` and leave the pointer
    // dangling.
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

bool SaveController::RemoveSaves(const std::vector<std::string>& names) {
    InitPath();
    // The names are removed from a copy, so after a failed write `save` still lists the entries
    // that are on disk.
    engine::Json doc = save;
    for (const std::string& name : names) RemoveEntries(doc, name);
    if (!WriteDocument(doc)) return false;
    save = std::move(doc);
    return true;
}

}  // namespace gameplay
