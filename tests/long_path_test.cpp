// The plain and the extended-length form of a path, as pure text. Wine takes
// plain paths of any length, so only these tables show which form a call or
// a tool gets on a machine that holds to MAX_PATH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conventions/long_path.hpp"

namespace {

// "<deep>" in a case stands for folders that make the path too long for a
// plain call (Chinese and spaces, as in a real profile).
const std::wstring kDeep = [] {
    std::wstring deep;
    while (deep.size() < 250) deep += L"深层 目录\\";
    deep.pop_back();
    return deep;
}();

std::wstring expand(std::wstring text) {
    for (auto at = text.find(L"<deep>"); at != std::wstring::npos; at = text.find(L"<deep>")) {
        text.replace(at, 6, kDeep);
    }
    return text;
}

struct Case {
    const wchar_t* path;
    const wchar_t* expected;  // nullptr: the path itself
};

template <typename Convert>
void check(const std::vector<Case>& cases, Convert convert) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const std::wstring path = expand(cases[i].path);
        EXPECT_EQ(convert(path), cases[i].expected ? expand(cases[i].expected) : path);
    }
}

}  // namespace

TEST(ExtendedLengthPath, LongAbsolutePathsTakeThePrefixEverythingElseStaysAsGiven) {
    check({
        // Drive and UNC forms.
        {L"C:\\<deep>\\.kestrova\\quorrel", L"\\\\?\\C:\\<deep>\\.kestrova\\quorrel"},
        {L"p:\\<deep>\\app.stamp", L"\\\\?\\p:\\<deep>\\app.stamp"},
        {L"\\\\server\\share\\<deep>\\uv.exe", L"\\\\?\\UNC\\server\\share\\<deep>\\uv.exe"},
        {L"//server/share/<deep>/uv.exe", L"\\\\?\\UNC\\server\\share\\<deep>\\uv.exe"},
        // Already extended, device paths, and what is not absolute.
        {L"\\\\?\\C:\\<deep>\\a", nullptr},
        {L"\\\\?\\UNC\\server\\share\\<deep>", nullptr},
        {L"//?/C:/<deep>", nullptr},
        {L"\\\\.\\C:\\<deep>", nullptr},
        {L"\\??\\C:\\<deep>", nullptr},
        {L"<deep>\\relative", nullptr},
        {L"C:<deep>", nullptr},
        {L"\\<deep>", nullptr},
        {L"\\\\server\\<deep>", L"\\\\?\\UNC\\server\\<deep>"},
        {L"\\\\\\share\\<deep>", nullptr},
        // Resolved as the plain form is: '/', repeated separators, "." and "..".
        {L"C:/<deep>//a///b", L"\\\\?\\C:\\<deep>\\a\\b"},
        {L"C:\\<deep>\\a\\.\\b\\..\\c\\.", L"\\\\?\\C:\\<deep>\\a\\c"},
        {L"C:\\..\\..\\<deep>", L"\\\\?\\C:\\<deep>"},
        {L"\\\\server\\share\\..\\<deep>", L"\\\\?\\UNC\\server\\share\\<deep>"},
        {L"C:\\<deep>\\dir\\", L"\\\\?\\C:\\<deep>\\dir\\"},
        {L"C:\\<deep>\\*", L"\\\\?\\C:\\<deep>\\*"},
        // Names that merely hold dots, spaces or a device name's letters.
        {L"C:\\<deep>\\v1.2 x\\CONSOLE\\COM10\\nul-1\\..x", L"\\\\?\\C:\\<deep>\\v1.2 x\\CONSOLE\\COM10\\nul-1\\..x"},
        // Names the plain form would not reach as written: left alone.
        {L"C:\\<deep>\\dir.\\x", nullptr},
        {L"C:\\<deep>\\dir \\x", nullptr},
        {L"C:\\<deep>\\...", nullptr},
        {L"C:\\<deep>\\NUL", nullptr},
        {L"C:\\<deep>\\com1.txt", nullptr},
        {L"C:\\<deep>\\Con .log\\x", nullptr},
        {L"C:\\<deep>\\LPT\u00B9", nullptr},
        {L"\\\\server.\\share\\<deep>", nullptr},
    }, [](std::wstring_view path) { return extended_length_path(path); });
}

TEST(ExtendedLengthPath, TheLimitsOfThePlainForm) {
    const std::wstring fits = L"C:\\" + std::wstring(kPlainCallLimit - 4, L'a');
    const std::wstring too_long = fits + L'a';
    ASSERT_EQ(fits.size(), 247u);
    EXPECT_EQ(extended_length_path(fits), fits);
    EXPECT_EQ(extended_length_path(too_long), L"\\\\?\\" + too_long);
    // A process start holds to MAX_PATH itself.
    EXPECT_EQ(extended_length_path(too_long, kMaxPath), too_long);
    const std::wstring program = L"C:\\" + std::wstring(kMaxPath - 3, L'a');
    EXPECT_EQ(extended_length_path(program.substr(0, kMaxPath - 1), kMaxPath), program.substr(0, kMaxPath - 1));
    EXPECT_EQ(extended_length_path(program, kMaxPath), L"\\\\?\\" + program);
    EXPECT_EQ(extended_length_path(L"C:\\a\\..\\b"), L"C:\\a\\..\\b");
    EXPECT_EQ(extended_length_path(L""), L"");
}

TEST(PlainFormPath, ThePlainFormWhereItNamesTheSameFolder) {
    check({
        {L"\\\\?\\C:\\Users\\李雷\\apps\\quorrel", L"C:\\Users\\李雷\\apps\\quorrel"},
        {L"\\\\?\\d:\\测试 目录\\apps\\quorrel", L"d:\\测试 目录\\apps\\quorrel"},
        {L"\\\\?\\UNC\\server\\share\\apps\\quorrel", L"\\\\server\\share\\apps\\quorrel"},
        {L"\\\\?\\unc\\server\\share", L"\\\\server\\share"},
        {L"\\\\?\\C:\\", L"C:\\"},
        {L"\\\\?\\C:\\apps\\", L"C:\\apps\\"},
        {L"\\\\?\\C:\\.kestrova\\v1.2 x\\CONSOLE\\COM10\\nul-1\\..x", L"C:\\.kestrova\\v1.2 x\\CONSOLE\\COM10\\nul-1\\..x"},
        // Not extended: nothing to do.
        {L"C:\\apps\\quorrel", nullptr},
        {L"\\\\server\\share\\apps", nullptr},
        {L"apps\\quorrel", nullptr},
        {L"\\\\.\\C:\\apps", nullptr},
        // No plain form names the same thing: the prefix stays.
        {L"\\\\?\\C:\\apps.\\quorrel", nullptr},
        {L"\\\\?\\C:\\apps \\quorrel", nullptr},
        {L"\\\\?\\C:\\apps\\...", nullptr},
        {L"\\\\?\\C:\\apps\\CON", nullptr},
        {L"\\\\?\\C:\\apps\\nul.txt\\x", nullptr},
        {L"\\\\?\\C:\\apps\\Com1.tar.gz", nullptr},
        {L"\\\\?\\C:\\apps\\con .log", nullptr},
        {L"\\\\?\\C:\\apps\\LPT\u00B3", nullptr},
        {L"\\\\?\\C:\\apps\\CONIN$", nullptr},
        {L"\\\\?\\C:\\apps\\a<b", nullptr},
        {L"\\\\?\\C:\\apps\\a:stream", nullptr},
        {L"\\\\?\\C:\\apps\\a|b", nullptr},
        {L"\\\\?\\C:\\apps\\a\"b", nullptr},
        {L"\\\\?\\C:\\apps\\a?", nullptr},
        {L"\\\\?\\C:\\apps\\*", nullptr},
        {L"\\\\?\\C:\\apps\\a\tb", nullptr},
        {L"\\\\?\\C:\\apps/quorrel", nullptr},
        {L"\\\\?\\C:\\apps\\.\\quorrel", nullptr},
        {L"\\\\?\\C:\\apps\\..\\quorrel", nullptr},
        {L"\\\\?\\C:\\apps\\\\quorrel", nullptr},
        {L"\\\\?\\C:", nullptr},
        {L"\\\\?\\C:apps", nullptr},
        {L"\\\\?\\Volume{0b3c5f9a-0000-0000-0000-100000000000}\\apps", nullptr},
        {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\apps", nullptr},
        {L"\\\\?\\UNC\\server", nullptr},
        {L"\\\\?\\UNC\\server\\", nullptr},
        {L"\\\\?\\UNC\\\\share\\apps", nullptr},
        {L"\\\\?\\UNC\\.\\share\\apps", nullptr},
        {L"\\\\?\\UNC\\?\\share\\apps", nullptr},
        {L"\\\\?\\C:\\<deep>\\apps\\quorrel", nullptr},
    }, plain_form_path);
}

TEST(PlainFormPath, ShorterThanMaxPath) {
    const std::wstring longest = L"C:\\" + std::wstring(kMaxPath - 4, L'a');
    ASSERT_EQ(longest.size(), 259u);
    EXPECT_EQ(plain_form_path(L"\\\\?\\" + longest), longest);
    EXPECT_EQ(plain_form_path(L"\\\\?\\" + longest + L'a'), L"\\\\?\\" + longest + L'a');
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(kMaxPath - 16, L'a');
    ASSERT_EQ(share.size(), 259u);
    EXPECT_EQ(plain_form_path(L"\\\\?\\UNC" + share.substr(1)), share);
    EXPECT_EQ(plain_form_path(L"\\\\?\\UNC" + share.substr(1) + L'a'), L"\\\\?\\UNC" + share.substr(1) + L'a');
}

// Every plain form a tool gets names what the launcher reaches: taken back
// to the extended-length form, it is the path it came from.
TEST(PlainFormPath, LongEnoughForTheCallsItGoesBackToTheSamePath) {
    for (const wchar_t* path : {L"\\\\?\\C:\\<deep>", L"\\\\?\\UNC\\server\\share\\<deep>"}) {
        std::wstring extended = expand(path).substr(0, kMaxPath);
        while (extended.back() == L'\\' || extended.back() == L' ') extended.pop_back();
        const std::wstring plain = plain_form_path(extended);
        ASSERT_NE(plain, extended);
        EXPECT_GE(plain.size(), kPlainCallLimit);
        EXPECT_EQ(extended_length_path(plain), extended);
    }
}
