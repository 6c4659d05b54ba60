#pragma once
// What every target shares: a data directory of its own (never a player's), quiet logs, and the
// input as text.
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

// Made once per process under $TMPDIR and removed at exit; every file a target writes goes here.
inline const std::string& DataDir() {
    // On the heap: a static string would be destroyed before the clean-up below reads it.
    static const std::string* dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessellar-fuzz-XXXXXX");
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(DataDir(), ec);
        });
        engine::Files::SetPersistentDataPath(pattern);
        // A log line per input would cost more than the parse and bury libFuzzer's report.
        engine::Log::SetEcho(false);
        return new std::string(pattern);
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
