/*
 * Tests the path of a log line: Log and LogError format the text, escape control characters, cut
 * it to the buffer and pass it with its level to the installed sink. The sink is shared by the
 * whole process, so the fixture saves it before each test and puts it back afterwards. Most tests
 * install a collecting sink and inspect what reached it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/Log.h"
#include "support/ScopedLogCapture.h"
#include "support/TestSupport.h"

namespace {

// Global because the sink is a plain function pointer and has no object to keep its lines in.
// SetUp clears it for each test.
std::vector<std::pair<int, std::string>> g_lines;

int CollectingSink(int level, const char* text, size_t length) {
    g_lines.emplace_back(level, std::string(text, length));
    // An arbitrary value that lets the tests see Log and LogError return the sink's own result.
    return 42;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = kolib::GetLogSink();
        g_lines.clear();
    }
    void TearDown() override { kolib::SetLogSink(m_previous); }

private:
    kolib::LogSink m_previous = nullptr;
};

}  // namespace

TEST_F(LogTest, WithoutSinkNothingIsFormatted) {
    kolib::SetLogSink(nullptr);
    EXPECT_EQ(kolib::Log(kolib::kLogInfo, "%s", "dropped"), 0);
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(LogTest, SinkReceivesFormattedLinesAndErrorTexts) {
    kolib::SetLogSink(&CollectingSink);
    EXPECT_EQ(kolib::Log(kolib::kLogInfo, "loaded %d entries in %d ms", 12, 3), 42);
    EXPECT_EQ(kolib::LogError(ENOENT, "cannot open %s", "x.txt"), 42);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], std::make_pair(2, std::string("loaded 12 entries in 3 ms")));
    // LogError logs at level 3, the number kLogWarning has as well, and adds the error number and
    // its system text to the message.
    EXPECT_EQ(g_lines[1].first, 3);
    EXPECT_EQ(g_lines[1].second,
              "cannot open x.txt " + std::to_string(ENOENT) + " No such file or directory");
}

TEST_F(LogTest, LongLinesAreCutAtTheBufferSize) {
    kolib::SetLogSink(&CollectingSink);
    const std::string huge(40000, 'x');
    kolib::Log(kolib::kLogInfo, "%s", huge.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].second.size(), 32767u);
}

TEST_F(LogTest, FileSinkAppendsLevelTimeAndText) {
    testing_support::CTempDir dir;
    ASSERT_TRUE(kolib::InstallLogFileSink((dir / "log.txt").c_str()));
    kolib::Log(kolib::kLogInfo, "first");
    kolib::Log(kolib::kLogWarning, "second %d", 2);
    const std::string text = testing_support::ReadFile(dir / "log.txt");
    // Both lines must be in the file in call order, each with its level, a time with three
    // decimals and a newline that the messages themselves did not contain.
    EXPECT_THAT(text, ::testing::MatchesRegex("2 [0-9]+\\.[0-9]{3} first\n3 [0-9]+\\.[0-9]{3} second 2\n"));
    EXPECT_FALSE(kolib::InstallLogFileSink((dir / "no/such/dir/log").c_str()));
}

// Text from outside cannot end its line and forge the next one, nor steer a terminal.
TEST_F(LogTest, ControlCharactersInLoggedTextAreEscaped) {
    kolib::SetLogSink(&CollectingSink);
    struct Case {
        std::string text;
        std::string logged;
    };
    // Control bytes become a backslash, x and two hex digits. Bytes of UTF-8 characters pass
    // unchanged, and so does a backslash, so text that already looks like an escape cannot be told
    // from a real one in the log.
    const Case cases[] = {
        {"a.swf\n3 0.000 forged", "a.swf\\x0A3 0.000 forged"},
        {"cr\rtab\tesc\x1B[2Jdel\x7F", "cr\\x0Dtab\\x09esc\\x1B[2Jdel\\x7F"},
        {"plain 名字 \\x41", "plain 名字 \\x41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        g_lines.clear();
        kolib::Log(kolib::kLogInfo, "name %s", c.text.c_str());
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0].second, "name " + c.logged);
    }
    // An escape that would pass the line's end is left out whole.
    g_lines.clear();
    // A line holds 32767 characters, so after 32765 only two are free, and the four of \x0A do not
    // fit.
    kolib::Log(kolib::kLogInfo, "%s\n", std::string(32765, 'x').c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].second, std::string(32765, 'x'));
}

// The helper the other tests capture the log with: it must hand the sink back, or a test's log file
// would go quiet for every test after it.
TEST_F(LogTest, ScopedCaptureKeepsLinesAndPutsTheSinkBack) {
    kolib::SetLogSink(&CollectingSink);
    {
        testing_support::CScopedLogCapture log;
        kolib::Log(kolib::kLogWarning, "seen %d", 1);
        kolib::Log(kolib::kLogInfo, "seen %d", 2);
        // Lines carry the level in front of the text, Texts do not.
        EXPECT_THAT(log.Lines(), testing::ElementsAre("3 seen 1", "2 seen 2"));
        EXPECT_THAT(log.Texts(), testing::ElementsAre("seen 1", "seen 2"));
        EXPECT_EQ(log.CountContaining("seen"), 2u);
        EXPECT_EQ(log.CountContaining("seen 2"), 1u);
    }
    // The capture has gone out of scope, and its destructor must have restored the sink.
    EXPECT_EQ(kolib::GetLogSink(), &CollectingSink);
    EXPECT_TRUE(g_lines.empty());  // nothing leaked to the sink the capture stood in for
    kolib::Log(kolib::kLogInfo, "after");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].second, "after");
}
