// Drive prefixes are pure text: no file access, so UNC and device forms that
// Wine cannot serve are covered here.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "storage/directories.hpp"

TEST(DriveRoot, ByFirstComponent) {
    const std::vector<std::pair<std::wstring, std::optional<std::wstring>>> cases = {
        {L"C:\\dist\\Quorrel.exe", L"C:\\"},
        {L"C:", L"C:\\"},
        {L"d:\\x", L"D:\\"},
        {L"C:relative", L"C:\\"},
        {L"\\\\?\\C:\\dist", L"C:\\"},
        {L"\\\\?\\e:", L"E:\\"},
        {L"\\\\?\\C:relative", std::nullopt},
        {L"\\\\?\\UNC\\server\\share\\x", std::nullopt},
        {L"\\\\server\\share\\x", std::nullopt},
        {L"\\\\.\\C:\\x", std::nullopt},
        {L"\\\\?\\Volume{0}\\x", std::nullopt},
        {L"\\dist\\x", std::nullopt},
        {L"dist\\x", std::nullopt},
        {L"", std::nullopt},
        {L"1:\\x", std::nullopt},
    };
    for (const auto& [path, root] : cases) {
        // Narrowing each unit is enough for these ASCII paths in failure messages.
        EXPECT_EQ(drive_root(path), root) << std::string(path.begin(), path.end());
    }
}

// The result is true only when both paths have a drive root with the same letter, ignoring ASCII
// case. Two identical UNC, relative or rooted paths are not the same drive.
TEST(SameDrive, LettersEqualIgnoringAsciiCase) {
    struct Case {
        std::wstring a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {L"C:\\a", L"C:\\b", true},
        {L"c:\\a", L"C:\\Users\\x\\AppData\\Local", true},
        {L"\\\\?\\D:\\a", L"d:\\b", true},
        {L"\\\\?\\d:\\a", L"\\\\?\\D:", true},
        {L"C:\\a", L"D:\\a", false},
        {L"\\\\server\\share\\a", L"\\\\server\\share\\b", false},
        {L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a", false},
        {L"\\\\?\\UNC\\server\\share\\a", L"C:\\a", false},
        {L"relative\\a", L"relative\\a", false},
        {L"\\root\\a", L"\\root\\a", false},
        {L"\\\\.\\C:\\a", L"C:\\a", false},
        {L"", L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_drive(c.a, c.b), c.same) << std::string(c.a.begin(), c.a.end()) << " / "
                                                 << std::string(c.b.begin(), c.b.end());
    }
}
