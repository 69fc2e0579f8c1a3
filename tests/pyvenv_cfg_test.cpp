/*
 * Tests pyvenv_home, which returns the value of the first home key in pyvenv.cfg text. The key
 * matches case-insensitively and only as the whole key, and lines end at LF, CR or CRLF. Key and
 * value are trimmed of white space. A missing key, a blank value, or text that is not UTF-8 gives
 * nullopt.
 */
#include <gtest/gtest.h>

#include "conventions/pyvenv_cfg.hpp"

namespace {

struct HomeCase {
    const char* name;
    std::string text;
    std::optional<std::string> home;
};

// The line is split at its first '=' only, so any later '=' stays in the value. A line starting
// with '#' is read as an ordinary key.
TEST(PyvenvHome, TheFirstHomeLineAsPythonReadsIt) {
    const HomeCase cases[] = {
        {"as uv writes it", "home = C:\\py\\cpython-3.13.5\nimplementation = CPython\nuv = 0.11.28\n",
         "C:\\py\\cpython-3.13.5"},
        {"key in capitals, no spaces, CRLF", "HOME=C:\\a b \r\nversion_info = 3.13.5\r\n", "C:\\a b"},
        {"spaces around key and value", "  home\t =  D:\\x  ", "D:\\x"},
        {"Unicode white space trimmed", "home\xe3\x80\x80= D:\\\xe4\xb8\xad\xe6\x96\x87\xe3\x80\x80\n",
         "D:\\\xe4\xb8\xad\xe6\x96\x87"},
        {"the first of two", "implementation = CPython\nhome = first\nhome = second\n", "first"},
        {"CR alone ends a line", "x = 1\rhome = y", "y"},
        {"the value keeps a later '='", "home = a=b", "a=b"},
        {"another key that starts with home", "homes = x\n", std::nullopt},
        {"a comment is a key too", "# home = x\n", std::nullopt},
        {"no '='", "home\n", std::nullopt},
        {"blank value", "home =  \nversion = 3\n", std::nullopt},
        {"empty file", "", std::nullopt},
        {"not UTF-8", "home = C:\\\xff\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pyvenv_home(c.text), c.home);
    }
}

}  // namespace
