// The pure rules of updates: archive entry names, the tree check, when a
// check is due and what the settings say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bootstrap/update_schedule.hpp"
#include "conventions/app_tree.hpp"
#include "conventions/archive_entry_name.hpp"

namespace {

// Each case is an entry name, the relative Windows path expected and whether it names a directory:
// slashes become backslashes and a trailing slash marks a directory and is dropped. COM10 and
// console.py pass, unlike the exact device names below.
TEST(ArchiveEntryName, KeepsPlainRelativeNames) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"pyproject.toml", "pyproject.toml", false},
        {"quorrel_app/__init__.py", "quorrel_app\\__init__.py", false},
        {"quorrel_app/", "quorrel_app", true},
        {"src\\pkg\\mod.py", "src\\pkg\\mod.py", false},
        {"数据/说明.txt", "数据\\说明.txt", false},
        {"a/.hidden", "a\\.hidden", false},
        {"console.py", "console.py", false},
        {"COM10", "COM10", false},
    };
    for (const auto& [name, relative, directory] : cases) {
        auto p = checked_entry_path(name);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->relative, relative);
        EXPECT_EQ(p->directory, directory) << name;
    }
}

// Refused: empty names, absolute and drive paths, dot and dot-dot segments, empty segments,
// alternate streams, device names in any case and with any extension, a trailing dot or space,
// control characters, characters Windows forbids in names, and invalid UTF-8.
TEST(ArchiveEntryName, RefusesNamesThatLeaveTheFolderOrMeanSomethingElse) {
    for (const char* name : {"", "/", "../x", "a/../../x", "a/..", "./a", "a/./b", "/etc/passwd", "\\x", "C:x",
                             "C:\\x", "c:/x", "a:b", "file.txt:stream", "a//b", "a\\\\b", "CON", "con.txt", "a/NUL",
                             "aux.tar.gz", "Com1", "lpt9.py", "COM\xC2\xB9", "conin$", "prn .txt", "a.", "a/b ",
                             "a\x01", "a|b", "a*b", "a?b", "a<b", "a\"b", "\xff.py", "a//", "dir//"}) {
        EXPECT_FALSE(checked_entry_path(name)) << '"' << name << '"';
    }
}

TEST(ArchiveEntryName, LinksFromEitherSystem) {
    // With 3 in the high byte of the first argument (made on Unix), a link is the file type
    // 0120000 in the upper 16 bits of the external attributes; regular files and directories are
    // not.
    EXPECT_TRUE(is_link_entry(3 << 8, 0120777u << 16));
    EXPECT_FALSE(is_link_entry(3 << 8, 0100644u << 16));
    EXPECT_FALSE(is_link_entry(3 << 8, 040755u << 16));
    // Made on DOS, with 0 in that high byte, the reparse-point attribute 0x400 marks a link while
    // the archive attribute 0x20 does not.
    EXPECT_TRUE(is_link_entry(0, 0x400));
    EXPECT_FALSE(is_link_entry(0, 0x20));
    // A DOS-made entry's high half is no Unix mode.
    EXPECT_FALSE(is_link_entry(0, 0120777u << 16));
}

TEST(AppTree, NeedsPyprojectAndTheModule) {
    using Files = std::set<std::string>;
    // Besides pyproject.toml, the module must exist as a package with __main__.py or a plain
    // module file, at the root or under src; a dotted name such as a.b also needs __init__.py in
    // its parent package.
    const Files package{"pyproject.toml", "quorrel_app\\__init__.py", "quorrel_app\\__main__.py"};
    EXPECT_TRUE(is_runnable_app_tree(package, "quorrel_app"));
    EXPECT_TRUE(is_runnable_app_tree({"pyproject.toml", "quorrel_app.py"}, "quorrel_app"));
    EXPECT_TRUE(is_runnable_app_tree({"pyproject.toml", "src\\quorrel_app\\__init__.py", "src\\quorrel_app\\__main__.py"},
                                     "quorrel_app"));
    EXPECT_TRUE(is_runnable_app_tree({"pyproject.toml", "a\\__init__.py", "a\\b.py"}, "a.b"));
    EXPECT_FALSE(is_runnable_app_tree({"pyproject.toml", "a\\b.py"}, "a.b"));
    EXPECT_FALSE(is_runnable_app_tree({"quorrel_app.py"}, "quorrel_app"));
    EXPECT_FALSE(is_runnable_app_tree({"pyproject.toml", "quorrel_app\\__init__.py"}, "quorrel_app"));
    EXPECT_FALSE(is_runnable_app_tree({"pyproject.toml", "other.py"}, "quorrel_app"));
}

TEST(UpdateSchedule, AtMostOnceADay) {
    // A check is due once 86,400 seconds have passed since the stamp, or when the stamp is
    // missing, empty, unparsable, too large or in the future.
    const std::int64_t now = 1'800'000'000;
    EXPECT_TRUE(check_due(std::nullopt, now));
    EXPECT_TRUE(check_due(std::string(""), now));
    EXPECT_TRUE(check_due(std::to_string(now - 86'400), now));
    EXPECT_FALSE(check_due(std::to_string(now - 86'399), now));
    EXPECT_FALSE(check_due(std::to_string(now), now));
    EXPECT_TRUE(check_due(std::to_string(now + 1), now));  // a clock set back
    EXPECT_TRUE(check_due(std::string("12x"), now));
    EXPECT_TRUE(check_due(std::string("9999999999999999999999"), now));
}

TEST(UpdateSchedule, SettingsFromTheVariableAndTheConfigFile) {
    // The baked list holds two space-separated URLs and stays in force unless the file supplies a
    // list in which every URL is https and carries no user info.
    const std::string baked = "https://a.example/u.toml https://b.example/u.toml";
    using Urls = std::vector<std::string>;
    const Urls both{"https://a.example/u.toml", "https://b.example/u.toml"};
    const struct {
        const char* what;
        std::optional<std::string> variable, config;
        UpdateMode mode;
        Urls urls;
    } cases[] = {
        {"nothing set", std::nullopt, std::nullopt, UpdateMode::Daily, both},
        {"off", std::string(" OFF "), std::nullopt, UpdateMode::Off, both},
        {"now", std::string("now"), std::nullopt, UpdateMode::Now, both},
        {"unknown value", std::string("sometimes"), std::nullopt, UpdateMode::Daily, both},
        {"disabled in the file", std::nullopt, std::string("net = \"cn\"\n[update]\nenabled = false\n"), UpdateMode::Off,
         both},
        {"enabled in the file", std::nullopt, std::string("[update]\nenabled = true\n"), UpdateMode::Daily, both},
        {"now beats the file", std::string("now"), std::string("[update]\nenabled = false\n"), UpdateMode::Now, both},
        {"urls replaced", std::nullopt, std::string("[update]\nurls = [\"https://corp.example/u.toml\"]\n"),
         UpdateMode::Daily, Urls{"https://corp.example/u.toml"}},
        {"an http url drops the list", std::nullopt,
         std::string("[update]\nurls = [\"https://corp.example/u.toml\", \"http://corp.example/u.toml\"]\n"),
         UpdateMode::Daily, both},
        {"user info drops the list", std::nullopt, std::string("[update]\nurls = [\"https://u:p@corp.example/u.toml\"]\n"),
         UpdateMode::Daily, both},
        {"another table's keys", std::nullopt, std::string("[mirror]\nenabled = false\n"), UpdateMode::Daily, both},
        {"a broken table is ignored", std::nullopt, std::string("[update]\nenabled = fals\"\n"), UpdateMode::Daily, both},
    };
    // The variable is trimmed and matched without case, unknown values fall back to daily, now
    // overrides enabled = false in the file, and a table that fails to parse or another table's
    // keys leave the defaults.
    for (const auto& c : cases) {
        auto read = read_update_settings(c.variable, c.config, baked);
        EXPECT_EQ(read.mode, c.mode) << c.what;
        EXPECT_EQ(read.urls, c.urls) << c.what;
    }
}

}  // namespace
