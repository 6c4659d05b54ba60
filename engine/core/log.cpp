/*
 * Sends each log line to stderr while echo is on, then as a LogEntry to the registered sinks in
 * the order they were added. One shared LogState holds the sinks, and its writing count keeps a
 * removal during delivery from shifting the list under the loop. LogCapture registers such a sink,
 * which fills its own list until destruction.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {

struct LogState {
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 0;
    int writing = 0;  // sinks removed while a line is being delivered are compacted afterwards
    bool echo = true;
};

// Never destroyed: objects torn down at exit may still log.
LogState& L() {
    static LogState* s = new LogState;
    return *s;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

}  // namespace

void Log::Info(std::string_view message, std::string_view context) {
    Write(LogLevel::Info, message, context);
}
void Log::Warning(std::string_view message, std::string_view context) {
    Write(LogLevel::Warning, message, context);
}
void Log::Error(std::string_view message, std::string_view context) {
    Write(LogLevel::Error, message, context);
}

void Log::Write(LogLevel level, std::string_view message, std::string_view context) {
    LogState& s = L();
    if (s.echo) {
        std::string line = "[";
        line += LevelName(level);
        line += "] ";
        line += message;
        if (!context.empty()) {
            line += " (";
            line += context;
            line += ")";
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (s.sinks.empty()) return;
    const LogEntry entry{level, std::string(message), std::string(context)};
    // A sink that logs re-enters Write and raises this to 2; only the outermost call, back at 0,
    // erases the emptied entries, so no running loop has its indexes moved.
    ++s.writing;
    for (size_t i = 0; i < s.sinks.size(); ++i)
        if (s.sinks[i].second) s.sinks[i].second(entry);
    if (--s.writing == 0) std::erase_if(s.sinks, [](const auto& p) { return !p.second; });
}

int Log::AddSink(Sink sink) {
    LogState& s = L();
    // Ids count up from 1 and are not reused, so a stale id removes nothing.
    s.sinks.emplace_back(++s.nextId, std::move(sink));
    return s.nextId;
}

void Log::RemoveSink(int id) {
    LogState& s = L();
    // Emptying the entry also skips it for the line being delivered, if the loop has not reached
    // it yet.
    for (auto& p : s.sinks)
        if (p.first == id) p.second = nullptr;
    if (s.writing == 0) std::erase_if(s.sinks, [](const auto& p) { return !p.second; });
}

void Log::SetEcho(bool toStderr) {
    L().echo = toStderr;
}

// The lambda holds this, so the destructor has to unregister it before entries_ goes away.
LogCapture::LogCapture()
    : id_(Log::AddSink([this](const LogEntry& e) { entries_.push_back(e); })) {}

LogCapture::~LogCapture() {
    Log::RemoveSink(id_);
}

bool LogCapture::Contains(std::string_view text) const {
    for (const auto& e : entries_)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (const auto& e : entries_)
        if (e.level == level) ++n;
    return n;
}

}  // namespace engine
