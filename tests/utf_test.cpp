/*
 * Checks conversion between UTF-16 code units held in std::wstring and UTF-8, in both directions.
 * to_utf8 turns each ill-formed unit into U+FFFD (bytes EF BF BD), while to_utf8_strict gives no
 * value for such text. to_wide replaces each maximal ill-formed subpart of UTF-8 with one U+FFFD.
 * units() builds input unit by unit, so the same expectations hold whatever the width of wchar_t.
 */
#include <gtest/gtest.h>

#include "conventions/utf.hpp"

namespace {

// UTF-16 text built unit by unit: wchar_t is 32 bits in the native build.
std::wstring units(std::initializer_list<std::uint32_t> list) {
    std::wstring out;
    for (auto u : list) out += static_cast<wchar_t>(u);
    return out;
}

}  // namespace

// The pair D83D DE00 becomes one four-byte sequence. A lone or reversed surrogate gives one
// replacement per unit. U+FFFF is valid and round-trips through to_wide.
TEST(Utf, Utf16UnitsToUtf8) {
    struct Case { std::wstring text; std::string utf8; bool valid; } cases[] = {
        {units({0x41, 0xE9, 0x4E2D}), "A\xC3\xA9\xE4\xB8\xAD", true},
        {units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80", true},
        {units({0xD83D}), "\xEF\xBF\xBD", false},
        {units({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {units({0xD83D, 0x41}), "\xEF\xBF\xBD" "A", false},
        {units({0xFFFF}), "\xEF\xBF\xBF", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_utf8(c.text), c.utf8);
        EXPECT_EQ(to_utf8_strict(c.text).has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(to_wide(c.utf8), c.text);
        }
    }
}

// F0 9F 98 is a valid prefix cut short, so it gets one replacement. E0 80 80, ED A0 80 and F4 90
// 80 80 break at their second byte, so each byte is its own subpart and gets its own U+FFFD.
TEST(Utf, Utf8ToUtf16UnitsWithOneReplacementPerMaximalSubpart) {
    struct Case { std::string utf8; std::wstring text; } cases[] = {
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {"\xF0\x9F\x98", units({0xFFFD})},
        {"\xE0\x80\x80", units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"\xED\xA0\x80", units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"\xF4\x90\x80\x80", units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"a\xC2", units({0x61, 0xFFFD})},
    };
    for (const auto& c : cases) EXPECT_EQ(to_wide(c.utf8), c.text);
}

TEST(Utf, UnitBeyondUtf16IsIllFormedWhereWcharIsWider) {
    // With a 32-bit wchar_t, 0x1F600 fits in one unit but is no UTF-16 unit, so it is replaced
    // like a lone surrogate and strict conversion refuses it.
    if constexpr (sizeof(wchar_t) > 2) {
        const std::wstring text = units({0x41, 0x1F600, 0x42});
        EXPECT_EQ(to_utf8(text), "A\xEF\xBF\xBD" "B");
        EXPECT_FALSE(to_utf8_strict(text));
    } else {
        GTEST_SKIP() << "wchar_t is a UTF-16 unit here";
    }
}
