// The guest's content cache "velmor.css": bought categories, unlocked pictures and coins.
#include <string>

#include "engine/io/files.h"
#include "fuzz_support.h"
#include "server/local_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzing::DataDir();
    Server::LocalServer::ResetMemory();
    fuzzing::WriteInput(dir + "/velmor.css", data, size);
    Server::LocalServer cache(dir);

    // What it read must survive its own rewrite: a coin change saves the file whole.
    const auto categories = Server::LocalServer::Categories();
    const auto pictures = Server::LocalServer::Pictures();
    const int money = cache.Money();
    cache.SaveData();
    Server::LocalServer::ResetMemory();
    Server::LocalServer reread(dir);
    FUZZ_CHECK(Server::LocalServer::Categories() == categories);
    FUZZ_CHECK(Server::LocalServer::Pictures() == pictures);
    FUZZ_CHECK(reread.Money() == money);

    for (const auto& name : engine::Files::ListFiles(dir)) engine::Files::Delete(dir + "/" + name);
    return 0;
}
