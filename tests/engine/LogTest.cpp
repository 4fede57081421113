// The log: what is shown by level, where shown lines go, and what a sink still receives.

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace eng;

namespace {

// Records what reaches the writer in shown and what reaches the sink in received. Both callbacks
// hold a pointer to this object, so the destructor must detach them; a later log line would
// otherwise write into destroyed vectors.
struct LogCapture {
    LogCapture() {
        setLogWriter([this](LogLevel l, const char* line) { shown.emplace_back(l, line); });
        setLogSink([this](LogLevel, const std::string& line) { received.push_back(line); });
    }
    ~LogCapture() {
        setLogWriter({});
        setLogSink({});
        setLogLevel(saved);
    }
    // Initialised before the constructor body and before the test sets a level, so the destructor
    // restores the level that was in force earlier.
    LogLevel saved = logLevel();
    std::vector<std::pair<LogLevel, std::string>> shown;
    std::vector<std::string> received;
};

TEST(LogTest, OnlyWarningsAndErrorsAreShownUntilTheLevelIsLowered) {
    LogCapture capture;
    setLogLevel(LogLevel::Warning);
    logf("gen tile : %d, %d", 1, 2);
    log(LogLevel::Debug, "Seed %d", 7);
    warnf("Could not found file : %s", "ui/x.png");
    log(LogLevel::Error, "Screenshot failed: %s", "a.png");
    using Shown = std::vector<std::pair<LogLevel, std::string>>;
    EXPECT_EQ(capture.shown, (Shown{{LogLevel::Warning, "Could not found file : ui/x.png"},
                                    {LogLevel::Error, "Screenshot failed: a.png"}}));
    // Tests and tools read every line, shown or not, with the text unchanged.
    EXPECT_EQ(capture.received,
              (std::vector<std::string>{"gen tile : 1, 2", "Seed 7", "Could not found file : ui/x.png",
                                        "Screenshot failed: a.png"}));

    // Only the shown lines are cleared, because the second half compares nothing but those.
    capture.shown.clear();
    setLogLevel(LogLevel::Debug); // --verbose
    logf("gen tile : %d, %d", 3, 0);
    log(LogLevel::Debug, "Seed %d", 8);
    EXPECT_EQ(capture.shown, (Shown{{LogLevel::Info, "gen tile : 3, 0"}, {LogLevel::Debug, "Seed 8"}}));
}

TEST(LogTest, QuietKeepsLinesFromTheWriterButNotFromTheSink) {
    LogCapture capture;
    // A warning passes the level check by default, so here it is the quiet flag that holds the
    // line back.
    setLogQuiet(true);
    warnf("Boards has full!");
    setLogQuiet(false);
    EXPECT_TRUE(capture.shown.empty());
    EXPECT_EQ(capture.received, std::vector<std::string>{"Boards has full!"});
}

} // namespace
