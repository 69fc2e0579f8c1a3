// The bundle's Python folder as the file: URL handed to uv.
#include <gtest/gtest.h>

#include <string>

#include "conventions/file_url.hpp"

namespace {

struct Case {
    const wchar_t* path;
    const char* url;
};

const Case kCases[] = {
    {LR"(C:\Quorrel\bundle\python)", "file:///C:/Quorrel/bundle/python"},
    {LR"(d:\a b\bundle\python)", "file:///d:/a%20b/bundle/python"},
    // Chinese as its UTF-8 bytes: 发 E5 8F 91, 布 E5 B8 83.
    {LR"(E:\发布 1\bundle\python)", "file:///E:/%E5%8F%91%E5%B8%83%201/bundle/python"},
    {LR"(\\?\C:\x y\bundle\python)", "file:///C:/x%20y/bundle/python"},
    {LR"(\\server\share\rel\bundle\python)", "file://server/share/rel/bundle/python"},
    {LR"(\\?\UNC\server\share\rel 2\python)", "file://server/share/rel%202/python"},
    // What a URL holds with a meaning of its own is encoded; unreserved stays.
    {LR"(C:\a#b?c%d+e;f&g=h@i[j]k'l~m_n-o.p)",
     "file:///C:/a%23b%3Fc%25d%2Be%3Bf%26g%3Dh%40i%5Bj%5Dk%27l~m_n-o.p"},
    {LR"(C:\a:b)", "file:///C:/a%3Ab"},
    {L"C:/mixed\\slashes/x", "file:///C:/mixed/slashes/x"},
    {LR"(\rooted\no drive)", "file:///rooted/no%20drive"},
};

TEST(FileUrl, TableOfPathForms) {
    for (const Case& c : kCases) {
        EXPECT_EQ(file_url(c.path), c.url) << c.url;
    }
}

TEST(FileUrl, LoneSurrogateBecomesReplacementCharacter) {
    std::wstring path = L"C:\\x";
    path += static_cast<wchar_t>(0xD800);
    EXPECT_EQ(file_url(path), "file:///C:/x%EF%BF%BD");
}

}  // namespace
