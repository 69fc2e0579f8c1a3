/*
 * Checks environment_entry_name, where the name runs to the first = after the first character, so
 * "=C:=C:\dir" gives "=C:" and "=" gives "=". It also checks merge_environment, whose comparison
 * decides both which entries share a name and the sorted order of the result.
 */
#include <gtest/gtest.h>

#include "conventions/environment_block.hpp"
#include "platform/environment.hpp"

namespace {

using Args = std::vector<std::wstring>;

// Plain code-unit comparison: names differing in case stay distinct, and upper-case letters sort
// before lower-case ones.
int exact(std::wstring_view a, std::wstring_view b) { return a.compare(b); }

}  // namespace

TEST(EnvironmentEntryName, NameEndsAtTheFirstEqualsSignAfterTheFirstCharacter) {
    struct Case { const wchar_t* entry; const wchar_t* name; } cases[] = {
        {L"Path=C:\\bin", L"Path"}, {L"=C:=C:\\dir", L"=C:"}, {L"A==b", L"A"}, {L"NOVALUE", L"NOVALUE"}, {L"=", L"="},
    };
    for (const auto& c : cases) EXPECT_EQ(environment_entry_name(c.entry), c.name) << c.entry;
}

TEST(MergeEnvironment, TheComparisonPassedInDecidesSameNameAndOrder) {
    const Args current = {L"=C:=C:\\dir", L"Path=C:\\bin", L"kestrova_x=old", L"ZED=1"};
    const std::vector<std::pair<std::wstring, std::wstring>> additions = {
        {L"KESTROVA_X", L"new"}, {L"b", L"2"}, {L"Zed", L"=3"}};
    // With compare_env_names, KESTROVA_X replaces kestrova_x and Zed replaces ZED, the value "=3"
    // follows the first =, and b sorts before KESTROVA_X.
    EXPECT_EQ(merge_environment(current, additions, compare_env_names),
              (Args{L"=C:=C:\\dir", L"b=2", L"KESTROVA_X=new", L"Path=C:\\bin", L"Zed==3"}));
    EXPECT_EQ(merge_environment(current, additions, exact),
              (Args{L"=C:=C:\\dir", L"KESTROVA_X=new", L"Path=C:\\bin", L"ZED=1", L"Zed==3", L"b=2", L"kestrova_x=old"}));
}
