// The preferences file "prefs.json", read at start; a hand-edited or damaged one must not stop
// the game, and what it held must be written back as it was read.
#include <string>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzing::DataDir();
    fuzzing::WriteInput(dir + "/prefs.json", data, size);
    engine::Prefs::Reload();

    // Every key the game reads, through every getter: a value of the wrong type reads as the
    // default, never as a fault.
    for (const char* key :
         {"Path", "StartGame", "Timer", "Hints", "MusicPlayer", "SoundPlayer", "authToken"}) {
        (void)engine::Prefs::GetString(key, "d");
        (void)engine::Prefs::GetInt(key, 7);
        (void)engine::Prefs::GetFloat(key, 0.5f);
        (void)engine::Prefs::GetBool(key, true);
        (void)engine::Prefs::TryGetBool(key);
        (void)engine::Prefs::HasKey(key);
    }

    // A change saves the whole store; the rest must come back unchanged.
    const std::string before = engine::Prefs::GetString("Path", "");
    engine::Prefs::SetInt("FuzzTouched", 1);
    engine::Prefs::Save();
    engine::Prefs::Reload();
    FUZZ_CHECK(engine::Prefs::GetInt("FuzzTouched", 0) == 1);
    FUZZ_CHECK(engine::Prefs::GetString("Path", "") == before);

    for (const auto& name : engine::Files::ListFiles(dir)) engine::Files::Delete(dir + "/" + name);
    engine::Prefs::Reload();
    return 0;
}
