/*
 * Pins down the text of the failure notice: how an exit code is written, which lines of captured
 * output are kept as the tail, and how failure_notice_text joins a name, a code, that tail and a
 * log path. Every check compares against an exact expected string, so any change in formatting
 * shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include "conventions/failure_notice.hpp"

namespace {

// Codes up to 0x7FFFFFFF are written in decimal, and codes with the top bit set are written in
// upper-case hexadecimal with a 0x prefix; 0x7FFFFFFF and 0x80000003 sit on either side of that
// boundary.
TEST(FailureNotice, ExitCodeInDecimalOrWithTheHighBitInHexadecimal) {
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {{1, "1"},
                 {3, "3"},
                 {255, "255"},
                 {0x7FFFFFFF, "2147483647"},
                 {0x80000003, "0x80000003"},
                 {0xC0000005, "0xC0000005"},
                 {0xC0000409, "0xC0000409"},
                 {0xE06D7363, "0xE06D7363"},
                 {0xFFFFFFFF, "0xFFFFFFFF"}};
    for (const auto& c : cases) EXPECT_EQ(exit_code_text(c.code), c.text) << c.code;
}

std::string numbered_lines(int first, int last, const char* end = "\n") {
    std::string text;
    for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + end;
    return text;
}

// The text must not be empty, because pop_back on an empty string is undefined.
std::string without_last_newline(std::string text) {
    text.pop_back();
    return text;
}

TEST(FailureNotice, TailKeepsTheLastLinesAsUtf8) {
    const std::string long_line(3000, 'x');
    const struct {
        const char* name;
        std::string end;
        bool whole;
        std::string tail;
    } cases[] = {
        {"empty", "", true, ""},
        {"blank lines only", "\r\n \n\t\n", true, ""},
        {"one line without an end", "boom", true, "boom"},
        {"CRLF and trailing blank lines", "a\r\nb\r\n\r\n  \r\n", true, "a\nb"},
        {"blank line inside stays", "a\n\nb\n", true, "a\n\nb"},
        {"exactly twenty", numbered_lines(1, 20), true, without_last_newline(numbered_lines(1, 20))},
        {"more than twenty", numbered_lines(1, 25, "\r\n"), true, without_last_newline(numbered_lines(6, 25))},
        {"invalid bytes replaced", "ok \xff\xfe\n\xe4\xb8\n\xe4\xb8\xad\xe6\x96\x87\n", true,
         "ok \xef\xbf\xbd\xef\xbf\xbd\n\xef\xbf\xbd\n中文"},
        {"cut line at the start dropped", "ne 7\nline 8\nline 9\n", false, "line 8\nline 9"},
        {"cut character of one long line dropped", "\x96\x87" + long_line.substr(0, 100) + "\n", false,
         long_line.substr(0, 100)},
        {"whole file keeps its first line", "ne 7\nline 8\n", true, "ne 7\nline 8"},
    };
    for (const auto& c : cases) EXPECT_EQ(output_tail(c.end, c.whole), c.tail) << c.name;
}

// The first call shows the layout: the first line with the exit code, a blank line, the tail, a
// blank line, then the path line. The other two calls show that an empty tail or an empty path
// drops its part together with its blank line.
TEST(FailureNotice, TextHasTheFirstLineThenTheTailThenThePath) {
    EXPECT_EQ(failure_notice_text("Quorrel", 1, "Traceback\nError: 界面", "D:\\Q\\.kestrova\\quorrel\\app-output-7.log"),
              "Quorrel 异常退出（退出码 1）\n\nTraceback\nError: 界面\n\n完整输出：D:\\Q\\.kestrova\\quorrel\\app-output-7.log");
    EXPECT_EQ(failure_notice_text("Inkwell 墨水", 0xC0000005, "", "D:\\a.log"),
              "Inkwell 墨水 异常退出（退出码 0xC0000005）\n\n完整输出：D:\\a.log");
    EXPECT_EQ(failure_notice_text("Quorrel", 2, "", ""), "Quorrel 异常退出（退出码 2）");
}

}  // namespace
