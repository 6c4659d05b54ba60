#pragma once
// The server's log: one line per event on standard error, "2026-12-25T07:53:47.123Z INFO text".
// Operators read it through journald, docker logs or a file, where the timestamp and the level
// are what a search or an alert keys on.
#include <chrono>
#include <string>
#include <string_view>

namespace gs {

enum class LogLevel { Info, Warning, Error };

// UTC with milliseconds, ISO 8601.
std::string isoTimestamp(std::chrono::system_clock::time_point t);
// The whole line as it is written, without its newline.
std::string formatLogLine(std::chrono::system_clock::time_point t, LogLevel level,
                          std::string_view text);
// Writes one line in one write call, so lines of several threads never interleave. Control
// characters in text become "?": a logged value must not forge a line of its own.
void logLine(LogLevel level, std::string_view text);

inline void logInfo(std::string_view text) {
    logLine(LogLevel::Info, text);
}
inline void logWarning(std::string_view text) {
    logLine(LogLevel::Warning, text);
}
inline void logError(std::string_view text) {
    logLine(LogLevel::Error, text);
}

}  // namespace gs
