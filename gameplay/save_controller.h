#pragma once
// Access to the save file "/driver.dll": one JSON document {"saves": [entry, ...]} with one entry
// per puzzle, the most recently saved last. Every call reads the file fresh and every change
// rewrites it whole, so several accessors in several scenes never disagree for long.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace gameplay {

class SaveController {
  public:
    // An unfinished game of the largest board takes about 15 KB and a finished one a few hundred
    // bytes, so thousands of puzzles fit. A file past this is not one the game wrote, and
    // reading it would hold up every start.
    static constexpr size_t kMaxFileBytes = size_t{32} << 20;

    std::string path;  // full path, computed on first use
    engine::Json save = engine::Json{{"saves", engine::Json::array()}};

    void InitPath();
    engine::Json GetSaves();
    std::optional<engine::Json> GetSaveOrNull(const std::string& name);
    // 0: no entry; 1: the last entry's "positions" is empty; 2: it is not.
    int16_t SaveExists(const std::string& name);
    void RemoveSave(const std::string& name);
    // Removes the entries of every name in one rewrite of the file, so a crash part-way never
    // leaves some of a chosen set deleted and the rest kept. False (logged) when the file could
    // not be written: then every entry is still there.
    bool RemoveSaves(const std::vector<std::string>& names);

    // Shared by the game controller's own save members, which work on the same file.
    static std::string SavePath();
    // The document on disk, or {"saves":[]} when there is none. A file that cannot be read, is
    // too large or nests too deep, or is not a JSON object with a "saves" array is moved aside
    // (never overwritten) and reads as empty; entries a reader cannot use (not an object, no
    // string "name" or "positions") are dropped from the result after the file was moved aside.
    static engine::Json ReadDocument();
    // False (logged) when the file could not be written, or when the document is larger than a
    // later read would accept.
    static bool WriteDocument(const engine::Json& doc);
    // The last entry whose "name" equals name.
    static const engine::Json* FindEntry(const engine::Json& doc, const std::string& name);
    // Removes every entry called name, walking from the end to the start.
    static void RemoveEntries(engine::Json& doc, const std::string& name);
};

}  // namespace gameplay
