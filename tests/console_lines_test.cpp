/*
 * Checks the tagged console output: the tag is the display name in brackets; redirected standard
 * error receives UTF-8 bytes with one line feed added per line; each printed line, inner breaks
 * included, is one write carrying a single leading tag; and printing goes on silently when there
 * is no standard error handle.
 */
#include <gtest/gtest.h>

#include "bootstrap/console_lines.hpp"
#include "bootstrap/entry.hpp"
#include "support/console_capture.hpp"
#include "support/test_support.hpp"

#include <windows.h>

TEST(ConsoleLines, TagIsTheDisplayNameInBrackets) { EXPECT_EQ(app_tag(), "[Quorrel]"); }

TEST(ConsoleLines, RedirectedStderrGetsUtf8BytesWithLineFeeds) {
    std::string bytes = capture_stderr_bytes([] {
        print_tagged("网络偏好: 国内（环境变量 KESTROVA_NET）");
        print_plain("   已下载 5.0 / 24.4 MB");
    });
    EXPECT_EQ(bytes,
              "[Quorrel] 网络偏好: 国内（环境变量 KESTROVA_NET）\n"
              "   已下载 5.0 / 24.4 MB\n");
}

TEST(ConsoleLines, InnerLineBreakCarriesNoSecondTag) {
    std::string bytes = capture_stderr_bytes([] { print_tagged("first\nsecond"); });
    EXPECT_EQ(bytes, "[Quorrel] first\nsecond\n");
}

TEST(ConsoleLines, EachLineIsOneWrite) {
    ScopedConsoleCapture capture;
    print_tagged("a\nb");
    print_plain("c");
    ASSERT_EQ(capture.writes().size(), 2u);
    EXPECT_EQ(capture.writes()[0], "[Quorrel] a\nb\n");
    EXPECT_EQ(capture.writes()[1], "c\n");
}

// With a null standard error handle both printers return without failing, and the saved handle is
// put back before the test ends.
TEST(ConsoleLines, DetachedStderrDropsWritesSilently) {
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
    print_tagged("nobody sees this");
    print_failure_report(LauncherError::message("x"));
    SetStdHandle(STD_ERROR_HANDLE, saved);
    SUCCEED();
}
