// A cached server answer in Responses/, read when the network cannot answer (offline starts).
#include <filesystem>
#include <string>

#include "engine/io/files.h"
#include "fuzz_support.h"
#include "server/server_talker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::DataDir();
    const std::string uri = "http://127.0.0.1:8080/api/Api.php?action=getListCatalog&token=t";
    const std::string body = "{\"token\":\"x\"}";
    const std::string path = Server::ServerTalker::CachePath(uri, body);
    fuzzing::WriteInput(path, data, size);

    const engine::Json answer = Server::ServerTalker::LoadLastResponse(uri, body);
    FUZZ_CHECK(answer.is_null() || answer.is_object());
    if (answer.is_object()) {
        // Written back as the talker writes a fresh answer, it must read back the same.
        Server::ServerTalker::SaveResponse(answer, uri, body);
        FUZZ_CHECK(Server::ServerTalker::LoadLastResponse(uri, body) == answer);
    }
    Server::ServerTalker::invalidateAll();
    // An unreadable cache file is kept aside; a run would pile up one copy per input.
    std::error_code ec;
    std::filesystem::remove_all(fuzzing::DataDir() + "/Responses", ec);
    return 0;
}
