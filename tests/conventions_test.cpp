// The Windows rules of src/conventions, as plain code.
#include <gtest/gtest.h>

#include "conventions/entry_kind.hpp"
#include "conventions/environment_block.hpp"
#include "conventions/os_error_text.hpp"
#include "conventions/probe_address.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"

namespace {

using Args = std::vector<std::wstring>;

// Ordinal comparison by UTF-16 code unit, so names that differ only in case stay distinct; this is
// the contrast to compare_env_names in the merge test.
int exact(std::wstring_view a, std::wstring_view b) { return a.compare(b); }

}  // namespace

// The name runs up to the first '=' found from the second character on, so a leading '=' belongs
// to the name: "=C:=C:\dir" gives "=C:", "A==b" gives "A", and an entry with no later '='
// ("NOVALUE", "=") is all name.
TEST(EnvironmentEntryName, NameEndsAtTheFirstEqualsSignAfterTheFirstCharacter) {
    struct Case { const wchar_t* entry; const wchar_t* name; } cases[] = {
        {L"Path=C:\\bin", L"Path"}, {L"=C:=C:\\dir", L"=C:"}, {L"A==b", L"A"}, {L"NOVALUE", L"NOVALUE"}, {L"=", L"="},
    };
    for (const auto& c : cases) EXPECT_EQ(environment_entry_name(c.entry), c.name) << c.entry;
}

// With compare_env_names, "kestrova_x" and "ZED" match the additions regardless of case, so the
// addition's spelling and value replace them. "b=2" is inserted, and the result sorts with '='
// before letters and ignores case. A value starting with '=' follows the name's '=', giving
// "Zed==3". With exact nothing matches, so every entry survives and sorts by code unit: upper case
// before lower case, so "ZED" comes before "Zed" and "b" before "kestrova_x".
TEST(MergeEnvironment, TheComparisonPassedInDecidesSameNameAndOrder) {
    const Args current = {L"=C:=C:\\dir", L"Path=C:\\bin", L"kestrova_x=old", L"ZED=1"};
    const std::vector<std::pair<std::wstring, std::wstring>> additions = {
        {L"KESTROVA_X", L"new"}, {L"b", L"2"}, {L"Zed", L"=3"}};
    EXPECT_EQ(merge_environment(current, additions, compare_env_names),
              (Args{L"=C:=C:\\dir", L"b=2", L"KESTROVA_X=new", L"Path=C:\\bin", L"Zed==3"}));
    EXPECT_EQ(merge_environment(current, additions, exact),
              (Args{L"=C:=C:\\dir", L"KESTROVA_X=new", L"Path=C:\\bin", L"ZED=1", L"Zed==3", L"b=2", L"kestrova_x=old"}));
}

// The last colon splits host from port, so "::1:80" gives host "::1". Brackets are stripped only
// when they close ("[]" gives an empty host), while "[:1" keeps "[". An empty host or port is
// still a split, and only a target with no colon at all yields nullopt.
TEST(SplitHostPort, LastColonSeparatesThePortAndBracketsLeaveAnIpv6Literal) {
    struct Case { std::string_view target; std::optional<HostPort> parts; } cases[] = {
        {"pypi.org:443", HostPort{"pypi.org", "443"}},
        {"127.0.0.3:47480", HostPort{"127.0.0.3", "47480"}},
        {"[::1]:47480", HostPort{"::1", "47480"}},
        {"::1:80", HostPort{"::1", "80"}},
        {"host:", HostPort{"host", ""}},
        {":443", HostPort{"", "443"}},
        {"[]:1", HostPort{"", "1"}},
        {"[:1", HostPort{"[", "1"}},
        {"no-port", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(split_host_port(c.target), c.parts) << c.target;
}

// connect_order returns indices into the resolver's list, with IPv4 first and then IPv6, each
// keeping its order. For example, {6, 4, 6, 4} gives {1, 3, 0, 2}. An empty list gives an empty
// order.
TEST(ConnectOrder, Ipv4FirstThenIpv6EachInResolverOrder) {
    using F = AddressFamily;
    struct Case { std::vector<F> families; std::vector<std::size_t> order; } cases[] = {
        {{}, {}},
        {{F::IPv6, F::IPv4}, {1, 0}},
        {{F::IPv6, F::IPv4, F::IPv6, F::IPv4}, {1, 3, 0, 2}},
        {{F::IPv4, F::IPv4, F::IPv6}, {0, 1, 2}},
        {{F::IPv6, F::IPv6}, {0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(connect_order(c.families), c.order);
}

// A DirectoryEntry counts as a directory only when the directory attribute is set and it is not a
// reparse point tagged as a symbolic link or junction. A tag without the reparse attribute is
// ignored, and a data tag such as dedup keeps the directory.
TEST(EntryKind, DirectoriesButNotLinksThatStandForAnotherName) {
    constexpr std::uint32_t kSymlinkTag = 0xA000000C, kJunctionTag = 0xA0000003, kDedupTag = 0x80000013;
    struct Case { const char* name; std::uint32_t attributes; std::uint32_t tag; bool directory; } cases[] = {
        {"plain directory", kFileAttributeDirectory, 0, true},
        {"file", 0x80, 0, false},
        {"directory symbolic link", kFileAttributeDirectory | kFileAttributeReparsePoint, kSymlinkTag, false},
        {"junction", kFileAttributeDirectory | kFileAttributeReparsePoint, kJunctionTag, false},
        {"directory with a data reparse point", kFileAttributeDirectory | kFileAttributeReparsePoint, kDedupTag, true},
        {"surrogate tag without the reparse attribute", kFileAttributeDirectory, kSymlinkTag, true},
        {"file symbolic link", kFileAttributeReparsePoint, kSymlinkTag, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((DirectoryEntry{L"x", c.attributes, c.tag}.is_directory()), c.directory) << c.name;
        // Metadata describes the link itself, whatever it points at.
        EXPECT_EQ((FileMetadata{c.attributes, 0}.is_directory()), (c.attributes & kFileAttributeDirectory) != 0)
            << c.name;
    }
}

// Trailing white space is cut, including tab, U+00A0 and U+3000, but U+FEFF is kept and emitted as
// its UTF-8 bytes. Leading spaces stay. A message that trims to empty falls back to WinHTTP text
// for codes in that range and to "Unknown error" otherwise. A lone surrogate becomes U+FFFD, and "
// (os error N)" is always appended.
TEST(OsErrorText, TrailingWhiteSpaceCutAndAnEmptyMessageFallsBack) {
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

// Both bounds are checked from each side: 11999 and 12200 fall outside, while 12000 and 12199 fall
// inside.
TEST(OsErrorText, WinHttpRangeIs12000To12199) {
    for (std::uint32_t code : {11999u, 12000u, 12199u, 12200u}) {
        EXPECT_EQ(is_winhttp_code(code), code >= 12000 && code <= 12199) << code;
    }
    EXPECT_EQ(winhttp_error_text(12029), "A connection with the server could not be established.");
}
