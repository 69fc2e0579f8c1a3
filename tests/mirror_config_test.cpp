/*
 * Tests the [mirror] table reader and the URL helpers around it. read_mirror_table takes raw
 * config text and returns warnings plus an optional MirrorSet: each fault gets exactly one
 * warning, and in every case here any warning leaves no set. Other tests cover how
 * config_net_value finds net outside the table, how config_encoding_warning treats text that is
 * not UTF-8, how mirror_url_fault judges URLs, and how references resolve, origins form and
 * percent escapes decode.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conventions/credentials.hpp"
#include "conventions/url_reference.hpp"
#include "network/catalogue.hpp"
#include "network/config_file.hpp"
#include "network/mirror_config.hpp"

namespace {

// Every per-key warning starts with this prefix. The key follows, then a reason in parentheses,
// then the offending value where there is one. Header and encoding warnings use their own wording.
const std::string kWarn = "警告: kestrova.config.toml 的 [mirror] 中 ";

// One reader case: the config text, the exact warnings in order, and the expected set, nullopt
// when none should be read.
struct TableCase {
    const char* name;
    std::string file;
    std::vector<std::string> warnings;
    std::optional<MirrorSet> set;
};

// Builds an expected set in the order label, bases, index, python, fallback. The defaults are the
// label the reader gives when the file sets none, and fallback off.
MirrorSet set(std::vector<std::string> bases, std::string index, std::string python, std::string label = "自定义",
              bool fallback = false) {
    return MirrorSet{std::move(label), std::move(bases), std::move(index), std::move(python), fallback};
}

// The three required keys, quoted in different ways, so a header plus this text is a valid minimal
// table. Most cases append one more line to it to test a single thing.
const std::string kGood = "uv = 'https://n/r/uv'\nindex = \"https://n/r/simple/\"\npython = \"https://n/r/py\"\n";

}  // namespace

TEST(MirrorTable, ReadsTheSubsetAndRefusesEachFaultOnce) {
    // In the third case the escapes decode and the array spans lines, but the label holds a tab.
    // That label alone is refused, shown with the tab written as \x09, and that one fault is
    // enough to leave no set. Repeated keys and tables are refused on their second appearance.
    // Bracketed lines inside arrays or multi-line strings are not headers. User info in warnings
    // is masked as "***".
    const std::vector<TableCase> cases = {
        {"no table", "net = cn\n[network]\nuv = 'x'\n", {}, std::nullopt},
        {"minimal", "[mirror]\n" + kGood, {}, set({"https://n/r/uv"}, "https://n/r/simple/", "https://n/r/py")},
        {"bom, crlf, comments, array over lines, quoted key, escapes",
         "\xEF\xBB\xBF# x\r\n[ mirror ] # ours\r\n\"uv\" = [ # bases\r\n  \"https://a/\\u0075v\",\r\n"
         "  'https://b/uv', # two\r\n]\r\nindex='https://n/s'\r\npython = \"https://n/p\"\r\n"
         "label = \"总部\\t1\"\r\nfallback = true\r\n[next]\r\nuv = 1\r\n",
         {kWarn + "label 无效（需要可显示的文字），已忽略: 总部\\x091"},
         std::nullopt},
        {"label and fallback", "[mirror]\n" + kGood + "label = '总部'\nfallback = true # yes\n", {},
         set({"https://n/r/uv"}, "https://n/r/simple/", "https://n/r/py", "总部", true)},
        {"user info over https kept as written", "[mirror]\nuv = 'https://u:p%40w@n/uv'\nindex = 'https://n/s'\npython = 'https://n/p'\n",
         {}, set({"https://u:p%40w@n/uv"}, "https://n/s", "https://n/p")},
        {"user info over http", "[mirror]\nuv = 'https://n/uv'\npython = 'https://n/p'\nindex = 'http://u:pw@n/s'\n",
         {kWarn + "index 无效（用户信息只能用于 https://），已忽略: http://***@n/s"}, std::nullopt},
        {"a key twice", "[mirror]\n" + kGood + "index = 'https://n/t'\n",
         {kWarn + "index 无效（重复），已忽略: 'https://n/t'"}, std::nullopt},
        {"every fault", "[mirror]\nuv = []\nindex = \"n/s\"\npython = 'ftp://n/p'\nfallback = 'yes'\nnet = 'cn'\nlabel = 1\n",
         {kWarn + "uv 无效（需要网址或网址数组），已忽略: []", kWarn + "index 无效（需要 http:// 或 https:// 网址），已忽略: n/s",
          kWarn + "python 无效（需要 http:// 或 https:// 网址），已忽略: ftp://n/p",
          kWarn + "fallback 无效（需要 true 或 false），已忽略: 'yes'", kWarn + "net 无效（未知的键），已忽略",
          kWarn + "label 无效（需要字符串），已忽略: 1"},
         std::nullopt},
        {"missing ones", "[mirror]\nindex = 'https://n/s'\n",
         {kWarn + "uv 无效（缺少此项），已忽略", kWarn + "python 无效（缺少此项），已忽略"}, std::nullopt},
        {"unreadable values", "[mirror]\n" + kGood + "label = \"open\nfallback = true false\nx\n",
         {kWarn + "label 无效（无法解析），已忽略: \"open", kWarn + "fallback 无效（无法解析），已忽略: true false",
          kWarn + "x 无效（无法解析），已忽略"},
         std::nullopt},
        {"broken header", "[mirror\n" + kGood, {"警告: kestrova.config.toml 中表头无效（无法解析），已忽略: [mirror"},
         std::nullopt},
        {"table twice", "[mirror]\n" + kGood + "[mirror]\n",
         {"警告: kestrova.config.toml 中表头无效（[mirror] 重复），已忽略: [mirror]"}, std::nullopt},
        {"array of tables is another table", "[[mirror]]\n" + kGood, {}, std::nullopt},
        {"a header naming another table, before and after", "[mirrors\n[mirror]\n" + kGood + "[mirrors\nuv = 1\n",
         {}, set({"https://n/r/uv"}, "https://n/r/simple/", "https://n/r/py")},
        {"array lines outside the table", "pkgs = [\n  [\"mirror\", 1],\n  [\"mirror\"],\n  { a = ']' },\n]\n[mirror]\n" + kGood,
         {}, set({"https://n/r/uv"}, "https://n/r/simple/", "https://n/r/py")},
        {"a table inside a multi-line literal", "notes = '''\n[mirror]\n" + kGood + "'''\n", {}, std::nullopt},
        {"a table inside a multi-line string, then the table",
         "notes = \"\"\"a \\\"\"\"\n[mirror]\nuv = 1\n\"\"\"\"\n[mirror]\n" + kGood, {},
         set({"https://n/r/uv"}, "https://n/r/simple/", "https://n/r/py")},
        {"multi-line strings as values", "[mirror]\n" + kGood + "label = '''\n总部'''\nfallback = true\n", {},
         set({"https://n/r/uv"}, "https://n/r/simple/", "https://n/r/py", "总部", true)},
        {"a line-ending backslash", "[mirror]\n" + kGood + "label = \"\"\"总\\\r\n   部\"\"\"\n", {},
         set({"https://n/r/uv"}, "https://n/r/simple/", "https://n/r/py", "总部")},
        {"a multi-line string that does not end", "[mirror]\n" + kGood + "label = '''a\n[other]\nx = 1\n",
         {kWarn + "label 无效（无法解析），已忽略: '''a"}, std::nullopt},
        {"not UTF-8: nothing read, the caller warns", "[mirror]\n" + kGood + "label = '\xD7\xDC\xB2\xBF'\n", {},
         std::nullopt},
        {"user info in a broken line is hidden", "[mirror]\n" + kGood + "https://u:secret@n\n",
         {kWarn + "https://***@n 无效（无法解析），已忽略"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MirrorTableRead read = read_mirror_table(c.file);
        EXPECT_EQ(read.warnings, c.warnings);
        // ASSERT returns from the whole test, so a presence mismatch skips the remaining cases
        // instead of dereferencing an empty set below.
        ASSERT_EQ(read.set.has_value(), c.set.has_value());
        if (!c.set) continue;
        // Fields are compared one by one, so a failure names the field that differs.
        EXPECT_EQ(read.set->display_label, c.set->display_label);
        EXPECT_EQ(read.set->uv_download_bases, c.set->uv_download_bases);
        EXPECT_EQ(read.set->pypi_index_url, c.set->pypi_index_url);
        EXPECT_EQ(read.set->python_install_mirror_url, c.set->python_install_mirror_url);
        EXPECT_EQ(read.set->builtin_fallback, c.set->builtin_fallback);
    }
}

// A net key inside [mirror] is skipped, while one at top level or in [network] is read. A
// top-level net before [mirror] wins. A broken "[mirror" header still hides the net below it.
TEST(MirrorTable, NetInsideTheTableIsNotTheEditionSetting) {
    EXPECT_EQ(config_net_value("[mirror]\nnet = cn\n[network]\nnet = en\n"), "en");
    EXPECT_EQ(config_net_value("[mirror]\nnet = cn\n"), std::nullopt);
    EXPECT_EQ(config_net_value("[mirror\nnet = cn\n"), std::nullopt);
    EXPECT_EQ(config_net_value("net = cn\n[mirror]\nnet = en\n"), "cn");
}

// net is found only on a line that starts a key, not inside a multi-line string or array. The
// first net line wins even with an unclosed quote. A comment of bytes that are not UTF-8 does not
// stop the search. Text starting with a UTF-16 byte-order mark yields nothing.
TEST(MirrorTable, NetLinesOutsideValuesThatRunOverLines) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"[mirrors\nnet = cn\n", "cn"},
        {"x = '''\nnet = en\n'''\nnet = cn\n", "cn"},
        {"x = \"\"\"\n[mirror]\n\"\"\"\nnet = cn\n", "cn"},
        {"a = [\n  'x', # ]\n  [\"mirror\"],\n]\nnet = cn\n", "cn"},
        {"net = \"cn\nnet = en\n", "cn"},
        {"# \xB9\xAB\xCB\xBE\nnet = \"cn\"\n", "cn"},
        {std::string("\xFF\xFEn\0e\0t\0 \0=\0 \0c\0n\0", 18), std::nullopt},
    };
    for (const auto& [file, net] : cases) EXPECT_EQ(config_net_value(file), net) << file;
}

TEST(MirrorTable, TextThatIsNotUtf8GetsOneWarning) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\xEF\xBB\xBF[mirror]\nlabel = '总部'\n", std::nullopt},
        {"", std::nullopt},
        {std::string("\xFF\xFE[\0", 4), "警告: kestrova.config.toml 是 UTF-16 编码（需要 UTF-8），已忽略"},
        {std::string("\xFE\xFF\0[", 4), "警告: kestrova.config.toml 是 UTF-16 编码（需要 UTF-8），已忽略"},
        {"[mirror]\r\nuv = 'https://n/uv'\r\nlabel = '\xD7\xDC\xB2\xBF'\r\n\xFF\n",
         "警告: kestrova.config.toml 不是 UTF-8 编码（第 3 行），[mirror] 表不会被读取，请另存为 UTF-8"},
        {"uv = 'https://n/\xC0\xAF'", "警告: kestrova.config.toml 不是 UTF-8 编码（第 1 行），[mirror] 表不会被读取，请另存为 UTF-8"},
    };
    for (const auto& [file, warning] : cases) EXPECT_EQ(config_encoding_warning(file), warning) << file;
}

// A nullopt fault means the URL is accepted. The scheme is matched without regard to case, user
// info is accepted only with https, and an '@' in the path or query is not user info.
TEST(MirrorTable, UrlFaults) {
    const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
        {"https://n/s", std::nullopt},
        {"HTTP://n:8081/repository/pypi/simple/", std::nullopt},
        {"https://u:p@n/s", std::nullopt},
        {"https://n/@scope/s", std::nullopt},
        {"http://u@n/s", "用户信息只能用于 https://"},
        {"https:///s", "需要 http:// 或 https:// 网址"},
        {"https://n/a b", "需要 http:// 或 https:// 网址"},
        {"file:///c:/x", "需要 http:// 或 https:// 网址"},
        {"n/s", "需要 http:// 或 https:// 网址"},
        // Read to the first '/', these hold user info; read to the first '?' or '#', none.
        {"http://u:p#w@n/uv", "用户信息中的 ? 和 # 需写作 %3F 和 %23"},
        {"https://u:p?w@n/uv", "用户信息中的 ? 和 # 需写作 %3F 和 %23"},
        {"https://n#@m/uv", "用户信息中的 ? 和 # 需写作 %3F 和 %23"},
        {"https://u:p%23w@n/uv?a=b@c#d@e", std::nullopt},
        {"https://n/uv?next=u@m", std::nullopt},
    };
    for (const auto& [url, fault] : cases) EXPECT_EQ(mirror_url_fault(url), fault) << url;
}

TEST(UrlOrigins, RedirectTargetsAndOrigins) {
    struct Case {
        const char* url;
        const char* location;
        const char* next;
        const char* origin;
    };
    const Case cases[] = {
        {"https://n:8443/r/uv/a.zip", "/other/b.zip", "https://n:8443/other/b.zip", "https://n:8443"},
        {"https://n/r/uv/a.zip?x=1", "b.zip", "https://n/r/uv/b.zip", "https://n:443"},
        {"https://n/r/uv/a.zip", "?x=1", "https://n/r/uv/a.zip?x=1", "https://n:443"},
        {"https://n/r/uv/a.zip", "#f", "https://n/r/uv/a.zip#f", "https://n:443"},
        {"https://n/r/uv/a.zip", "../b.zip", "https://n/r/b.zip", "https://n:443"},
        {"https://n/r/uv/a.zip", "//cdn.example/b", "https://cdn.example/b", "https://cdn.example:443"},
        {"https://n/a", "HTTP://Other:80/b", "HTTP://Other:80/b", "http://other:80"},
        {"http://n", "x", "http://n/x", "http://n:80"},
        {"https://[::1]/a", "/b", "https://[::1]/b", "https://[::1]:443"},
        {"https://n:/a", "/b", "https://n:/b", "https://n:443"},
    };
    for (const auto& c : cases) {
        const std::string next = resolve_reference(c.url, c.location);
        EXPECT_EQ(next, c.next) << c.url << " " << c.location;
        EXPECT_EQ(url_origin(next), c.origin) << next;
    }
    // Only the user info before the authority's '@' is dropped; the '@' in the path stays.
    EXPECT_EQ(without_user_info("https://u:p@n:1/a@b"), "https://n:1/a@b");
    // Valid escapes decode whatever their case, so "%40" gives '@' and "%2f" gives '/'. Malformed
    // ones such as "%zz" and a trailing "%4" are left as written.
    EXPECT_EQ(percent_decode("t0k%40n%2f1%zz%4"), "t0k@n/1%zz%4");
}

TEST(UrlReferences, ResolveAsRfc3986Section5_4) {
    // The RFC's own examples, normal and abnormal, against its base.
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"}, {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"}, {"//g", "http://g"}, {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"}, {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"}, {"./", "http://a/b/c/"}, {"..", "http://a/b/"},
        {"../", "http://a/b/"}, {"../g", "http://a/b/g"}, {"../..", "http://a/"}, {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
        {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"}, {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"}, {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"}, {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"}, {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"}, {"http:g", "http:g"},
    };
    for (const auto& [reference, target] : cases) {
        EXPECT_EQ(resolve_reference("http://a/b/c/d;p?q", reference), target) << reference;
    }
    // Traced: "." is dropped, then each ".." removes the segment before it, first c and then b,
    // leaving "/a/g".
    EXPECT_EQ(remove_dot_segments("/a/b/c/./../../g"), "/a/g");
    // A relative path keeps no leading slash: "content=5" is removed by "..", giving "mid/6".
    EXPECT_EQ(remove_dot_segments("mid/content=5/../6"), "mid/6");
}
