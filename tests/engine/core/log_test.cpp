/*
 * Follows messages from Log to its listeners, which are plain sinks added by id and LogCapture,
 * which listens for as long as it lives. Sinks are shared by all callers of Log, so each test
 * takes its own away again.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(CoreLog, CaptureSeesLevelsContextAndMarkupAsWritten) {
    LogCapture cap;
    Log::Info("<b>bold</b> line", "Board");
    Log::Warning("careful");
    Log::Error("<color=red>broken</color>");
    ASSERT_EQ(cap.entries().size(), 3u);
    EXPECT_EQ(cap.entries()[0].message, "<b>bold</b> line");
    EXPECT_EQ(cap.entries()[0].context, "Board");
    EXPECT_EQ(cap.entries()[1].level, LogLevel::Warning);
    EXPECT_TRUE(cap.Contains("broken"));
    EXPECT_FALSE(cap.Contains("absent"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
    cap.Clear();
    EXPECT_TRUE(cap.entries().empty());
}

TEST(CoreLog, RemovedSinkHearsNothing) {
    int heard = 0;
    // The lambda refers to a local variable, so the sink must be removed before the test returns.
    const int id = Log::AddSink([&](const LogEntry&) { ++heard; });
    Log::Info("one");
    Log::RemoveSink(id);
    Log::Info("two");
    EXPECT_EQ(heard, 1);
    {
        LogCapture inner;
        Log::Info("three");
        EXPECT_EQ(inner.entries().size(), 1u);
    }
    Log::Info("four");  // the capture is gone; nothing dangles
}

TEST(CoreLog, SinkMayRemoveItselfWhileWriting) {
    int id = 0, heard = 0;
    // id is captured by reference because its value is known only once AddSink has returned.
    // Removing the running sink must not upset the delivery in progress.
    id = Log::AddSink([&](const LogEntry&) {
        ++heard;
        Log::RemoveSink(id);
    });
    Log::Info("a");
    Log::Info("b");
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace engine
