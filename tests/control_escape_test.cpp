// Echoed outside text: escapes for what could end a line or steer the
// terminal, and a reading back that gives the text again.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "conventions/control_escape.hpp"
#include "conventions/utf.hpp"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The reading of the escaped form, written from the rules in the header.
std::string read_back(std::string_view escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size();) {
        if (escaped[i] == '\\' && i + 1 < escaped.size()) {
            const char kind = escaped[i + 1];
            const std::size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 0;
            if (kind == '\\') {
                out += '\\';
                i += 2;
                continue;
            }
            if (digits && i + 2 + digits <= escaped.size()) {
                unsigned value = 0;
                bool hex = true;
                for (std::size_t k = 0; k < digits; ++k) {
                    const int d = hex_digit(escaped[i + 2 + k]);
                    hex = hex && d >= 0;
                    value = value * 16 + static_cast<unsigned>(d);
                }
                if (hex) {
                    out += to_utf8(std::wstring(1, static_cast<wchar_t>(value)));
                    i += 2 + digits;
                    continue;
                }
            }
        }
        out += escaped[i++];
    }
    return out;
}

bool is_escaped_class(unsigned c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

}  // namespace

TEST(EscapeControls, Table) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {"cn", "cn"},
        {"china 国内 \u00A0\u3000", "china 国内 \u00A0\u3000"},
        {"a\nb", "a\\x0ab"},
        {"x\r\n[Quorrel] uv", "x\\x0d\\x0a[Quorrel] uv"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"a\tb\x7f", "a\\x09b\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x01\x1f", "\\x01\\x1f"},
        {"\u0080|\u0085|\u009f|\u00a0", "\\u0080|\\u0085|\\u009f|\u00a0"},
        {"\u2027\u2028\u2029\u202a", "\u2027\\u2028\\u2029\u202a"},
        // A backslash is doubled only where it would start an escape.
        {"C:\\dir\\app", "C:\\dir\\app"},
        {"DOMAIN\\User", "DOMAIN\\User"},
        {"end\\", "end\\"},
        {"\\x0a", "\\\\x0a"},
        {"\\u2028", "\\\\u2028"},
        {"a\\\\b", "a\\\\\\b"},
        {"\\\n", "\\\\\\x0a"},
        {"\\\u0085", "\\\\\\u0085"},
        // Invalid UTF-8 is replaced first.
        {"\xff", "\xEF\xBF\xBD"},
        {"a\xC2", "a\xEF\xBF\xBD"},
        {"\xE2\x80", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_controls(c.text), c.shown) << c.text;
        EXPECT_EQ(read_back(escape_controls(c.text)), utf8_lossy(c.text)) << c.text;
    }
}

// Every character of the ranges around the escaped ones, alone and between
// backslashes and the letters that follow one in an escape: the result holds
// no character of the escaped classes and reads back as the text.
TEST(EscapeControls, CharactersStayOnTheLineAndReadBack) {
    struct Range {
        unsigned first, last;
    };
    for (const Range range : {Range{0x01, 0x3FF}, Range{0x2000, 0x206F}, Range{0x3000, 0x3000},
                              Range{0xFEFF, 0xFEFF}, Range{0xFFFD, 0xFFFF}}) {
        for (unsigned c = range.first; c <= range.last; ++c) {
            const std::string one = to_utf8(std::wstring(1, static_cast<wchar_t>(c)));
            for (const std::string& text : {one, "\\" + one + "x", "\\\\" + one + "\\u", one + "\\"}) {
                const std::string shown = escape_controls(text);
                bool clean = true;
                for (wchar_t u : to_wide(shown)) clean = clean && !is_escaped_class(static_cast<unsigned>(u));
                ASSERT_TRUE(clean) << std::hex << c;
                ASSERT_EQ(read_back(shown), text) << std::hex << c;
            }
        }
    }
    EXPECT_EQ(escape_controls(std::string(1, '\0')), "\\x00");
}
