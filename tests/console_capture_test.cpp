// The tests' view of standard error: each write one record, nesting, and
// output larger than a test ever makes, none of which may stall a writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.hpp"
#include "support/console_capture.hpp"
#include "support/test_support.hpp"

// Each case uses a fresh capture; writes() must return every write_stderr call as one element and
// text() their concatenation.
TEST(ConsoleCapture, KeepsEachWriteWhole) {
    // 300000 bytes, more than one read from the capture takes in, so the record must still come
    // back whole.
    const std::string big(300000, 'x');
    const struct {
        const char* name;
        std::vector<std::string> writes;
    } cases[] = {
        {"none", {}},
        {"lines", {"[Quorrel] a\nb\n", "c\n"}},
        {"no line break", {"a", "b", "c"}},
        {"utf-8", {"网络偏好: 国内\n", "   已下载 5.0 / 24.4 MB\r"}},
        {"longer than one read", {"head\n", big, "tail\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedConsoleCapture capture;
        std::string all;
        for (const auto& w : c.writes) {
            write_stderr(w);
            all += w;
        }
        EXPECT_EQ(capture.writes(), c.writes);
        EXPECT_EQ(capture.text(), all);
    }
}

TEST(ConsoleCapture, ReadingMidwayKeepsWhatCameBefore) {
    ScopedConsoleCapture capture;
    write_stderr("one\n");
    EXPECT_EQ(capture.text(), "one\n");
    write_stderr("two\n");
    EXPECT_EQ(capture.text(), "one\ntwo\n");
    EXPECT_EQ(capture.writes(), (std::vector<std::string>{"one\n", "two\n"}));
}

// While the inner capture lives it takes the writes, and a byte capture inside it still gets its
// own output; once it ends the outer one resumes and has nothing written in between.
TEST(ConsoleCapture, InnermostGetsTheWritesUntilItEnds) {
    ScopedConsoleCapture outer;
    write_stderr("before\n");
    {
        ScopedConsoleCapture inner;
        write_stderr("inside\n");
        EXPECT_EQ(capture_stderr_bytes([] { write_stderr("in the file\n"); }), "in the file\n");
        EXPECT_EQ(inner.writes(), std::vector<std::string>{"inside\n"});
    }
    write_stderr("after\n");
    EXPECT_EQ(outer.writes(), (std::vector<std::string>{"before\n", "after\n"}));
}

TEST(ConsoleCapture, ManyWritesUnreadNeverStallTheWriter) {
    // More than every test's output together, left unread until the end.
    const std::string line(1000, 'y');
    ScopedConsoleCapture capture;
    for (int i = 0; i < 2000; ++i) write_stderr(line);
    ASSERT_EQ(capture.writes().size(), 2000u);
    // 2000 writes of 1000 bytes each, all kept in full.
    EXPECT_EQ(capture.text().size(), 2000u * line.size());
}
