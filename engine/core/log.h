#pragma once
// The game's log: three levels, an optional context object name, markup kept as written.
// Lines go to stderr and to every installed sink (tests install one to read what was logged).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
    std::string context;  // name of the object the line is about, may be empty
};

class Log {
  public:
    static void Info(std::string_view message, std::string_view context = {});
    static void Warning(std::string_view message, std::string_view context = {});
    static void Error(std::string_view message, std::string_view context = {});
    static void Write(LogLevel level, std::string_view message, std::string_view context = {});

    using Sink = std::function<void(const LogEntry&)>;
    static int AddSink(Sink sink);  // returns an id for RemoveSink
    static void RemoveSink(int id);
    static void SetEcho(bool toStderr);  // quiet mode for benchmarks
};

// RAII capture for tests: records every line logged while it lives.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogEntry>& entries() const { return entries_; }
    bool Contains(std::string_view text) const;  // any message containing text
    int Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

  private:
    std::vector<LogEntry> entries_;
    int id_;
};

}  // namespace engine
