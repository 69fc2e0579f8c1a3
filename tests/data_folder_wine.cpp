// Windows' own upper-casing, which names the data directory's fallback.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_case.hpp"

TEST(UpperCaseInvariant, MapsUnitByUnitAsTheFileSystemDoes) {
    struct Case {
        std::wstring text, upper;
    };
    // é ω ж to their capitals; ß has no single-unit capital and stays; Chinese has no case.
    for (const Case& c : {Case{L"c:\\Program Files\\quorrel", L"C:\\PROGRAM FILES\\QUORREL"},
                          Case{L"p:\\\x00e9\x03c9\x0436\x00df", L"P:\\\x00c9\x03a9\x0416\x00df"},
                          Case{L"P:\\\x53ea\x8bfb \x5b89\x88c5", L"P:\\\x53ea\x8bfb \x5b89\x88c5"},
                          Case{L"", L""}}) {
        auto upper = upper_case_invariant(c.text);
        ASSERT_TRUE(upper);
        EXPECT_EQ(*upper, c.upper);
    }
}
