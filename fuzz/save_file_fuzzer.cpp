// The save file "driver.dll" as the game reads it at every start and before every save.
#include <string>

#include "engine/io/files.h"
#include "fuzz_support.h"
#include "gameplay/save_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzing::DataDir();
    const std::string file = gameplay::SaveController::SavePath();
    fuzzing::WriteInput(file, data, size);

    const engine::Json doc = gameplay::SaveController::ReadDocument();
    // The readers behind it index without checks: the document must have the shape it promises.
    FUZZ_CHECK(doc.is_object() && doc.contains("saves") && doc["saves"].is_array());
    for (const auto& e : doc["saves"]) {
        FUZZ_CHECK(e.is_object() && e["name"].is_string() && e["positions"].is_string());
        const std::string& name = e["name"].get_ref<const std::string&>();
        FUZZ_CHECK(gameplay::SaveController::FindEntry(doc, name) != nullptr);
        gameplay::SaveController accessor;
        FUZZ_CHECK(accessor.SaveExists(name) != 0);
    }

    // A second read sees what the first one left: never less than it returned.
    const engine::Json again = gameplay::SaveController::ReadDocument();
    FUZZ_CHECK(again["saves"].size() == doc["saves"].size());

    // Kept-aside copies pile up over a run; a player's directory would hold one per bad file.
    for (const auto& name : engine::Files::ListFiles(dir)) engine::Files::Delete(dir + "/" + name);
    return 0;
}
