/*
 * Turns an event into one line of text and writes it to standard error. logLine takes the current
 * time, has formatLogLine build the line from timestamp, level and cleaned text, then adds the
 * newline before writing, so that line and newline go out together.
 */
#include "log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace gs {

std::string isoTimestamp(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives 0 s and -1
    // ms, corrected to -1 s and 999 ms, which is 23:59:59.999.
    if (millis < 0) {
        millis += 1000;
        --secs;
    }
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

std::string formatLogLine(std::chrono::system_clock::time_point t, LogLevel level,
                          std::string_view text) {
    // Indexed by the enum's value, so the order must match LogLevel.
    static constexpr const char* kNames[] = {"INFO", "WARN", "ERROR"};
    std::string line = isoTimestamp(t);
    line += ' ';
    line += kNames[static_cast<int>(level)];
    line += ' ';
    line.reserve(line.size() + text.size() + 1);
    for (char c : text) {
        // Where char is signed, UTF-8 bytes would be negative and count as control characters
        // without this cast.
        auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return line;
}

void logLine(LogLevel level, std::string_view text) {
    std::string line = formatLogLine(std::chrono::system_clock::now(), level, text);
    line += '\n';
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        // The rest of the line is dropped: there is nowhere left to report the error.
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace gs
