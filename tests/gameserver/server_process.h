#pragma once
// The tessellar-server executable run as a child process, for crash and multi-process tests.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace gstest {

class ServerProcess {
  public:
    // Starts "tessellar-server serve --port 0 ..." and waits for its "listening" line.
    explicit ServerProcess(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> full{TESSELLAR_SERVER_BINARY, "serve", "--port", "0",
                                          "--quiet"};
            full.insert(full.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : full) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[256];
        if (f && fgets(line, sizeof line, f)) {
            std::string s(line);
            auto p = s.find(" port ");
            if (p != std::string::npos) port_ = std::stoi(s.substr(p + 6));
        }
        if (f) fclose(f);
        if (port_ == 0) {
            kill9();
            throw std::runtime_error("the server did not start");
        }
    }
    ~ServerProcess() { stop(); }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    void kill9() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Runs the executable with a shell-quoted argument string; its exit status and its output
// (standard output and error together).
inline std::pair<int, std::string> runCommand(const std::string& args) {
    // A command that should have ended but serves instead fails its test rather than hang it.
    std::string cmd =
        "timeout -s KILL 60 " + std::string(TESSELLAR_SERVER_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 512> buf{};
    while (p && fgets(buf.data(), buf.size(), p)) out += buf.data();
    int status = p ? pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace gstest
