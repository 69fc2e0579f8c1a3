/*
 * Checks, case by case, how os_error_text turns an error code and a system message into UTF-8
 * text, and where the WinHTTP code range begins and ends.
 */
#include <gtest/gtest.h>

#include "conventions/os_error_text.hpp"

TEST(OsErrorText, TrailingWhiteSpaceCutAndAnEmptyMessageFallsBack) {
    // Trailing white space, including ideographic and no-break spaces, is cut, while leading
    // spaces stay. A byte order mark is kept. An empty or blank message falls back by code range,
    // and a lone surrogate becomes the replacement character.
    struct Case { std::uint32_t code; std::wstring message; std::string text; } cases[] = {
        {2, L"File not found.\r\n", "File not found. (os error 2)"},
        {5, L"  Access denied. \u3000\u00A0\t", "  Access denied. (os error 5)"},
        {5, L"Access denied.\uFEFF", "Access denied.\xEF\xBB\xBF (os error 5)"},
        {12002, L"", "The operation timed out. (os error 12002)"},
        {12002, L"Zeitüberschreitung\r\n", "Zeit\xC3\xBC" "berschreitung (os error 12002)"},
        {12199, L"", "A WinHTTP error occurred. (os error 12199)"},
        {12200, L"", "Unknown error (os error 12200)"},
        {87, L" \r\n", "Unknown error (os error 87)"},
        {1, std::wstring{wchar_t(0xD800)}, "\xEF\xBF\xBD (os error 1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(os_error_text(c.code, c.message), c.text) << c.code;
}

TEST(OsErrorText, WinHttpRangeIs12000To12199) {
    // One code on each side of both bounds.
    for (std::uint32_t code : {11999u, 12000u, 12199u, 12200u}) {
        EXPECT_EQ(is_winhttp_code(code), code >= 12000 && code <= 12199) << code;
    }
    EXPECT_EQ(winhttp_error_text(12029), "A connection with the server could not be established.");
}
