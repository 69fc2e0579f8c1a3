/*
 * Checks the command-line helpers against the runtime's splitting rules: a table of lines with
 * their expected arguments, a table of arguments with their quoted forms, and a round trip where
 * building a line and splitting it again must return the program and every argument unchanged.
 */
#include <gtest/gtest.h>

#include "conventions/command_line.hpp"

namespace {

using Args = std::vector<std::wstring>;

struct SplitCase {
    const wchar_t* line;
    // An empty line gives an empty list, with no program entry.
    Args expected;  // program name first
};

// Microsoft's documented examples, then the program name's own rule.
const SplitCase kSplitCases[] = {
    {L"p a b c", {L"p", L"a", L"b", L"c"}},
    {L"p \"abc\" d e", {L"p", L"abc", L"d", L"e"}},
    {L"p a\\\\\\b d\"e f\"g h", {L"p", L"a\\\\\\b", L"de fg", L"h"}},
    {L"p a\\\\\\\"b c d", {L"p", L"a\\\"b", L"c", L"d"}},
    {L"p a\\\\\\\\\"b c\" d e", {L"p", L"a\\\\b c", L"d", L"e"}},
    {L"p a\"b\"\" c d", {L"p", L"ab\" c d"}},
    {L"p \"a b\\\\\" c", {L"p", L"a b\\", L"c"}},
    {L"p \"\" x", {L"p", L"", L"x"}},
    {L"p \t a\t\tb  ", {L"p", L"a", L"b"}},
    {L"p \"unterminated arg", {L"p", L"unterminated arg"}},
    {L"p 中文 \"带 空格\"", {L"p", L"中文", L"带 空格"}},
    // Program name: quotes toggle, backslashes stay, a blank outside quotes ends it.
    {L"\"C:\\Program Files\\q.exe\" gui", {L"C:\\Program Files\\q.exe", L"gui"}},
    {L"C:\\dir\\q.exe gui", {L"C:\\dir\\q.exe", L"gui"}},
    {L"\"C:\\dir\\\\\"x y", {L"C:\\dir\\\\x", L"y"}},
    {L"C:\\a\\\"b c\" d", {L"C:\\a\\b c", L"d"}},
    {L"q.exe", {L"q.exe"}},
    {L"", {}},
};

TEST(CommandLineTest, SplitsByTheRuntimeRules) {
    for (const auto& c : kSplitCases) {
        EXPECT_EQ(split_command_line(c.line), c.expected) << "line: " << std::string(c.line, c.line + wcslen(c.line));
    }
}

struct QuoteCase {
    const wchar_t* argument;
    const wchar_t* quoted;
};

// Quoting happens only for an empty argument or one holding a blank, tab or quote; backslashes are
// doubled only where they come before a quote, so "C:\dir with space\" gets its trailing backslash
// doubled before the closing quote, while "C:\no\space\" stays as it is.
const QuoteCase kQuoteCases[] = {
    {L"plain", L"plain"},
    {L"", L"\"\""},
    {L"a b", L"\"a b\""},
    {L"a\tb", L"\"a\tb\""},
    {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
    {L"C:\\dir with space\\", L"\"C:\\dir with space\\\\\""},
    {L"C:\\no\\space\\", L"C:\\no\\space\\"},
    {L"a\\\"b", L"\"a\\\\\\\"b\""},
    {L"\"", L"\"\\\"\""},
};

TEST(CommandLineTest, QuotesOnlyWhatNeedsIt) {
    for (const auto& c : kQuoteCases) EXPECT_EQ(quote_argument(c.argument), c.quoted);
}

TEST(CommandLineTest, EveryArgumentSurvivesBuildThenSplit) {
    const Args arguments = {
        L"", L" ", L"a b", L"\"", L"\"\"", L"a\"b\"\" c", L"\\", L"\\\\", L"a\\", L"a b\\", L"a b\\\\",
        L"\\\"", L"end\\\\\"", L"tab\there", L"line\nbreak", L"中文 参数", L"😀", L"-m", L"gui", L"x=\"y z\"",
    };
    const std::wstring program = L"C:\\Program Files\\Kestrova\\python.exe";
    // The program path holds a space, so its quoting is checked together with the arguments'.
    auto split = split_command_line(build_command_line(program, arguments));
    ASSERT_FALSE(split.empty());
    EXPECT_EQ(split.front(), program);
    EXPECT_EQ(Args(split.begin() + 1, split.end()), arguments);
}

}  // namespace
