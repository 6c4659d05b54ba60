#pragma once
// What every target shares: a data directory of its own (never a player's), quiet logs, and the
// input as text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/io/files.h"

namespace fuzzing {

// Every write is synced before it is renamed into place; on a disk that costs more than the
// parse, in memory nothing.
inline std::filesystem::path ScratchRoot() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// A directory made once per process and removed at exit.
inline std::string MakeScratchDir(const char* tag) {
    std::string pattern = ScratchRoot() / (std::string("tessellar-fuzz-") + tag + "-XXXXXX");
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// The data directory of the game's readers; every file a target writes goes here.
inline const std::string& DataDir() {
    // On the heap: a static string would be destroyed before the clean-up below reads it.
    static const std::string* dir = [] {
        auto* made = new std::string(MakeScratchDir("data"));
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(DataDir(), ec);
        });
        engine::Files::SetPersistentDataPath(*made);
        // A log line per input would cost more than the parse and bury libFuzzer's report.
        engine::Log::SetEcho(false);
        return made;
    }();
    return *dir;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Puts the input where the game reads the file from, replacing what an earlier input left.
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    if (!engine::Files::WriteAll(path, data, size)) std::abort();
}

// A check the code under test promises; libFuzzer keeps the input that breaks it.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            ::engine::Log::SetEcho(true);                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

}  // namespace fuzzing
