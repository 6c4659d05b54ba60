// Server throughput on loopback: the server process runs pinned to one core, the clients on
// the others, so the figures are per server core.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "admin.h"
#include "database.h"

namespace {

using Json = nlohmann::json;
// Ends in an open "action=", so callers append the action's name to get a full request path.
const std::string kApp = "/api/Api.php?token=qmw52k8zpxlnbc43jvhs0tyruea71do&action=";

// Owns one server process for the length of a benchmark. The constructor returns only after the
// server has printed its first line or closed its output, and that line carries the port the
// clients need.
class PinnedServer {
  public:
    explicit PinnedServer(const std::string& dataDir) {
        int out[2];
        if (pipe(out) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            // Set between fork and exec: the affinity survives exec, and threads the server starts
            // later inherit it, so the whole server stays on core 0.
            sched_setaffinity(0, sizeof set, &set);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(TESSELLAR_SERVER_BINARY, TESSELLAR_SERVER_BINARY, "serve", "--port", "0",
                  "--quiet", "--threads", "80", "--data-dir", dataDir.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when exec fails. _exit skips the exit handlers and the stdio buffers
            // copied from the parent.
            _exit(127);
        }
        // The parent must drop its copy of the write end, or fgets would never see end of file if
        // the child died without printing.
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[256];
        if (f && fgets(line, sizeof line, f)) {
            std::string s(line);
            // Port 0 on the command line leaves the choice of a free port to the system, so the
            // real number is read back: in a line ending " port 43127", p + 6 skips the six
            // characters of " port " and stoi gives 43127. With no match port_ stays 0.
            auto p = s.find(" port ");
            if (p != std::string::npos) port_ = std::stoi(s.substr(p + 6));
        }
        if (f) fclose(f);
    }
    ~PinnedServer() {
        kill(pid_, SIGTERM);
        // Waiting reaps the child, so the server is gone before the next repetition starts its own
        // on core 0.
        waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

std::string dataDir(const char* tag) {
    auto d = std::filesystem::temp_directory_path() /
             (std::string("gs-bench-") + tag + std::to_string(getpid()));
    // Repetitions in one process get the same name, so whatever an earlier one left is removed
    // first.
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d.string();
}

void pinToClientCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // hardware_concurrency may return 0; the minimum of 2 keeps core 1 in the set. With 8 cores
    // the clients get 1 to 7, and core 0 is left to the server.
    unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned c = 1; c < n; ++c) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct Load {
    std::int64_t requests = 0;
    std::int64_t failures = 0;
    std::vector<double> latenciesMs;
};

// `connections` keep-alive clients send `body` to `action` as fast as answers come back.
Load drive(int port, int connections, const std::string& action, const std::string& body,
           std::chrono::milliseconds duration) {
    std::atomic<bool> stop{false};
    // Sized before the threads start, so each thread's reference to its own slot stays valid and
    // the counts need no lock.
    std::vector<Load> perThread(static_cast<std::size_t>(connections));
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] {
            pinToClientCores();
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(10, 0);
            Load& l = perThread[static_cast<std::size_t>(i)];
            std::string path = kApp + action;
            while (!stop.load(std::memory_order_relaxed)) {
                auto t0 = std::chrono::steady_clock::now();
                auto r = c.Post(path.c_str(), body, "application/json");
                auto t1 = std::chrono::steady_clock::now();
                // A null result means no response arrived, so status is read only after that
                // check. Failures add no latency, and the debug variable prints just the first one
                // of each connection.
                if (!r || r->status != 200) {
                    if (l.failures == 0 && std::getenv("GS_BENCH_DEBUG"))
                        std::fprintf(stderr, "failure: %s\n",
                                     r ? std::to_string(r->status).c_str()
                                       : httplib::to_string(r.error()).c_str());
                    ++l.failures;
                    continue;
                }
                ++l.requests;
                l.latenciesMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    std::this_thread::sleep_for(duration);
    stop = true;
    // Each thread finishes the request it is in before it sees the flag, so a run lasts somewhat
    // longer than `duration`. The slots are read only after the joins, which is why the relaxed
    // load above is enough.
    for (auto& t : threads) t.join();
    Load all;
    for (auto& l : perThread) {
        all.requests += l.requests;
        all.failures += l.failures;
        all.latenciesMs.insert(all.latenciesMs.end(), l.latenciesMs.begin(), l.latenciesMs.end());
    }
    return all;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The index is cut down, not rounded or interpolated: with 200 samples and p = 0.99, 0.99 x
    // 199 = 197.01 picks index 197, the 198th smallest.
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void report(benchmark::State& state, const Load& load, double seconds, const char* rateName) {
    state.counters[rateName] = static_cast<double>(load.requests) / seconds;
    state.counters["p50_ms"] = percentile(load.latenciesMs, 0.50);
    state.counters["p99_ms"] = percentile(load.latenciesMs, 0.99);
    state.counters["failures"] = static_cast<double>(load.failures);
}

// "getListCatalog" of the demo catalogue, signed-in player, 64 keep-alive connections.
void BM_CatalogueRequestsPerCore(benchmark::State& state) {
    std::string dir = dataDir("catalogue");
    {
        // The inner scope closes this process's database before the server opens the same
        // directory.
        gs::Config config;
        config.dataDir = dir;
        auto db = gs::openSqlite(config.databasePath(), 1);
        gs::migrate(*db);
        gs::Admin admin(config, *db);
        std::ostringstream log;
        // The generated pictures: the same catalogue whether or not the machine has photographs.
        admin.installDemoFrom("", "", log);
    }
    PinnedServer server(dir);
    httplib::Client c("127.0.0.1", server.port());
    auto reg = c.Post((kApp + "reg").c_str(),
                      R"({"email":"bench@example.com","password":"pw","languages":"en"})",
                      "application/json");
    // The new account's token goes into every request body; the literal "token" stands in when the
    // registration got no answer or its result has no "value".
    std::string token = reg ? Json::parse(reg->body)["result"].value("value", "token") : "token";
    std::string body = Json{{"language", "en"}, {"token", token}}.dump();
    drive(server.port(), 64, "getListCatalog", body, std::chrono::milliseconds(500));  // warm-up
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Load load =
            drive(server.port(), 64, "getListCatalog", body, std::chrono::milliseconds(3000));
        // The measured time, not the nominal 3000 ms, divides the count, because it includes the
        // last requests: 9060 requests in 3.02 s are 3000 per second.
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        report(state, load, s, "requests_per_s_per_core");
    }
    std::filesystem::remove_all(dir);
}
// One iteration is one whole load window; each repetition runs the function again with a new
// directory and server.
BENCHMARK(BM_CatalogueRequestsPerCore)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// "login" with the right password (argon2id at the server's cost), 8 connections.
void BM_LoginsPerCore(benchmark::State& state) {
    std::string dir = dataDir("login");
    PinnedServer server(dir);
    httplib::Client c("127.0.0.1", server.port());
    // The data directory starts empty, so the account must be registered before the logins below
    // can succeed.
    c.Post((kApp + "reg").c_str(),
           R"({"email":"bench@example.com","password":"pw","languages":"en"})", "application/json");
    std::string body = R"({"email":"bench@example.com","password":"pw","languages":"en"})";
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Load load = drive(server.port(), 8, "login", body, std::chrono::milliseconds(3000));
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        report(state, load, s, "logins_per_s_per_core");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoginsPerCore)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
