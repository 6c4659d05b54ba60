// Reading the files the game reads at start, in a temporary data directory:
//   ContentCacheLoad/n   a guest's content cache of n categories and n pictures, read by a new
//                        LocalServer; linear in n (the complexity fit is printed as well)
//   SaveFileRead/n       SaveController::ReadDocument of a save file with n unfinished games of
//                        the largest board (294 pieces)
//   ParseBounded/n       the same file's text through engine::ParseJson (depth checked)
//   ParseUnbounded/n     the same text through nlohmann's plain parse, for the check's cost
// Counter: bytes_per_second of file text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "gameplay/save_controller.h"
#include "server/local_server.h"

namespace {

using engine::Json;

// Gives one benchmark an empty directory and points the engine's persistent data path at it. Both
// happen in the constructor, so an instance must exist before a benchmark asks for a path or
// writes a file.
class DataDir {
  public:
    DataDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessellar-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and path_
        // takes the name only once the directory exists.
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        engine::Files::SetPersistentDataPath(path_);
        engine::Log::SetEcho(false);
    }
    ~DataDir() {
        // With an error_code a failed removal is reported there instead of thrown out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        engine::Files::SetPersistentDataPath("");
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::string SaveFileText(int games) {
    std::string positions;
    // Each piece adds its id and 37 more characters, the closing bar included. Ids 0 to 293 have
    // 772 digits, so the string is 294 x 37 + 772 = 11650 characters; it is built once and
    // repeated in every game.
    for (int id = 0; id < 294; ++id)
        positions += std::to_string(id) + "/-3.1415927/12.345678/-0.5/270/False|";
    Json saves = Json::array();
    for (int i = 0; i < games; ++i)
        saves.push_back(Json{{"name", "Puzzle_picture" + std::to_string(i) + "_21x14"},
                             {"positions", positions},
                             {"game_state", "0;1;2;3;4;5;6;7;8;9"},
                             {"img_path", "file:///home/player/Pictures/p.png"},
                             {"pieces", 294},
                             {"game_progress", 3},
                             {"time", 812.5},
                             {"timer_enabled", true},
                             {"piece_type", 2},
                             {"rotation_enabled", true}});
    // The inner list is a pair that starts with a string, so nlohmann's braces make an object with
    // the key "saves", not an array.
    return Json{{"saves", saves}}.dump(4);
}

void ContentCacheLoad(benchmark::State& state) {
    DataDir dir;
    const int n = static_cast<int>(state.range(0));
    Json data{{"categories", Json::array()}, {"pictures", Json::array()}, {"money", 100}};
    for (int i = 0; i < n; ++i) {
        data["categories"].push_back(std::to_string(i));
        data["pictures"].push_back(i);
    }
    const std::string text = data.dump(2);
    engine::Files::WriteAllText(dir.path() + "/velmor.css", text);
    for (auto _ : state) {
        // The reset comes before each construction, so that a pass does not start from what the
        // previous one left in memory and the file is read again.
        Server::LocalServer::ResetMemory();
        Server::LocalServer cache(dir.path());
        benchmark::DoNotOptimize(cache.IsBoughtCategory(std::to_string(n / 2)));
    }
    Server::LocalServer::ResetMemory();
    state.SetComplexityN(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
// The steps between the two ends are powers of 8, so n runs through 1024, 4096, 32768 and 131072.
BENCHMARK(ContentCacheLoad)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 17)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void SaveFileRead(benchmark::State& state) {
    // Not used by name below, but its constructor has to redirect the data path before SavePath is
    // asked for.
    DataDir dir;
    const std::string text = SaveFileText(static_cast<int>(state.range(0)));
    engine::Files::WriteAllText(gameplay::SaveController::SavePath(), text);
    for (auto _ : state) benchmark::DoNotOptimize(gameplay::SaveController::ReadDocument());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(SaveFileRead)->RangeMultiplier(8)->Range(8, 512)->Unit(benchmark::kMillisecond);

void ParseBounded(benchmark::State& state) {
    const std::string text = SaveFileText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(engine::ParseJson(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseBounded)->Arg(512)->Unit(benchmark::kMillisecond);

void ParseUnbounded(benchmark::State& state) {
    const std::string text = SaveFileText(static_cast<int>(state.range(0)));
    // No callback, and false turns exceptions off: malformed text would give a discarded value
    // instead of a throw. The text is built before the loop, so only parsing is timed.
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text, nullptr, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseUnbounded)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
