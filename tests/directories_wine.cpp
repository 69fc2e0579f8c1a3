// Directories and shared locations on drive letters of the test prefix:
// D: is the launcher's drive, G: another one. Each case brings its own
// LOCALAPPDATA. Tests run as root, so a candidate is made to fail by a file
// standing where its directory should be.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "bootstrap/announced_steps.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "storage/directories.hpp"
#include "storage/file_replace.hpp"
#include "support/console_capture.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

// The hint prefixes pick_shared_dir prints, followed by the private fallback path and a newline.
const std::string kBaseHint = "提示：共享基目录不可用，退回私有目录 ";
const std::string kCacheHint = "提示：共享缓存目录不可用，退回私有缓存 ";

// Leftovers at the drive roots would decide later cases, so they are removed before and after each
// install. Errors are ignored.
void clear_root_candidates() {
    std::error_code ec;
    for (const wchar_t* p : {L"D:\\kestrova-shared", L"D:\\UV_CACHE", L"G:\\kestrova-shared", L"G:\\UV_CACHE"}) {
        fs::remove_all(p, ec);
    }
}

// An install folder on D: with its data directory created.
struct Install {
    // D: is the launcher's drive in this prefix.
    TempDir dir{L"D:"};
    std::wstring data_dir;
    Install() {
        clear_root_candidates();
        // data_dir stays empty if the data directory could not be made.
        auto made = ensure_data_dir(dir.path(), L"quorrel");
        if (made) data_dir = *made;
    }
    ~Install() { clear_root_candidates(); }
};

struct Picked {
    std::wstring base, cache;
    std::string console;
};

// Base is picked before cache, so the base hint always comes first in the captured text.
Picked pick_both(const std::wstring& data_dir) {
    ScopedConsoleCapture console;
    Picked p;
    p.base = pick_shared_dir(data_dir, L"kestrova-shared", L"shared", kSharedBaseHint);
    p.cache = pick_shared_dir(data_dir, L"UV_CACHE", L"cache", kSharedCacheHint);
    p.console = console.text();
    return p;
}

std::string utf8(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) out += static_cast<char>(c);  // ASCII paths only in these tests
    return out;
}

// A listing failure counts as not empty.
bool is_empty_dir(const std::wstring& path) {
    auto entries = list_directory(path);
    return entries && entries->empty();
}

}  // namespace

// ensure_data_dir makes exe_dir\.kestrova\quorrel with its parents and accepts an existing one. A
// file named .kestrova blocks it. The error chain then starts with the path and has at least one
// more entry carrying an OS code.
TEST(EnsureDataDir, CreatesWithParentsOrReportsThePath) {
    TempDir dir{L"D:"};
    auto made = ensure_data_dir(dir.path(), L"quorrel");
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, dir / L".kestrova\\quorrel");
    EXPECT_TRUE(file_metadata(*made)->is_directory());
    EXPECT_TRUE(ensure_data_dir(dir.path(), L"quorrel"));  // existing is fine

    TempDir blocked{L"D:"};
    put_file(blocked / L".kestrova", "");
    auto failed = ensure_data_dir(blocked.path(), L"quorrel");
    ASSERT_FALSE(failed);
    ASSERT_GE(failed.error().chain().size(), 2u);
    EXPECT_EQ(failed.error().chain()[0], "无法创建数据目录 " + utf8(blocked / L".kestrova\\quorrel"));
    EXPECT_TRUE(failed.error().os_code().has_value());
}

// Writable roots win for both names with no hint. The probe file is removed, and the LOCALAPPDATA
// folder is never created.
TEST(PickSharedDir, WritableDriveRootWinsAndLocalAppDataIsNotTouched) {
    Install install;
    ScopedEnv local(L"LOCALAPPDATA", install.dir / L"local");
    auto p = pick_both(install.data_dir);
    EXPECT_EQ(p.base, L"D:\\kestrova-shared");
    EXPECT_EQ(p.cache, L"D:\\UV_CACHE");
    EXPECT_EQ(p.console, "");
    EXPECT_TRUE(is_empty_dir(L"D:\\kestrova-shared"));  // created, probe file gone
    EXPECT_TRUE(is_empty_dir(L"D:\\UV_CACHE"));
    EXPECT_FALSE(path_exists(install.dir / L"local"));
}

// With both roots blocked by files, LOCALAPPDATA is used when its drive letter matches the data
// directory's, compared ignoring case on either side.
TEST(PickSharedDir, LocalAppDataOnTheSameDriveWhenTheRootFails) {
    struct Case {
        const char* name;
        bool lower_case_data_dir;
        const wchar_t* local_letter;
    };
    for (const Case& c : {Case{"same case", false, L"D"}, Case{"lower-case data dir", true, L"D"},
                          Case{"lower-case LOCALAPPDATA", false, L"d"}}) {
        SCOPED_TRACE(c.name);
        Install install;
        put_file(L"D:\\kestrova-shared", "");
        put_file(L"D:\\UV_CACHE", "");
        // Swaps the temp folder's drive letter for the case's letter; substr(1) keeps ":\..."
        // onward.
        std::wstring local = c.local_letter + install.dir.path().substr(1) + L"\\Local";
        ScopedEnv env(L"LOCALAPPDATA", local);
        std::wstring data_dir = install.data_dir;
        if (c.lower_case_data_dir) data_dir[0] = L'd';
        auto p = pick_both(data_dir);
        EXPECT_EQ(p.base, local + L"\\kestrova-shared");
        EXPECT_EQ(p.cache, local + L"\\UV_CACHE");
        EXPECT_EQ(p.console, "");
        EXPECT_TRUE(is_empty_dir(local + L"\\kestrova-shared"));
    }
}

// With no candidate passing, both names fall back to data_dir\shared and data_dir\cache with both
// hints. The reasons covered are another drive, unset, a file, invalid Unicode and empty. Nothing
// is created at the fallback or the rejected LOCALAPPDATA.
TEST(PickSharedDir, PrivateFallbacksWithBothHintsWhenNoCandidatePasses) {
    struct Case {
        const char* name;
        void (*block)(const Install&);       // how the candidates are made to fail
        std::optional<std::wstring> local;   // LOCALAPPDATA ({dir} prefix stripped)
    };
    const std::vector<Case> cases = {
        {"root blocked, LOCALAPPDATA on another drive", nullptr, L"G:\\Local"},
        {"root blocked, LOCALAPPDATA unset", nullptr, std::nullopt},
        {"root blocked, LOCALAPPDATA is a file",
         [](const Install& i) { put_file(i.dir / L"localfile", ""); }, L"{dir}\\localfile"},
        {"root blocked, LOCALAPPDATA not valid Unicode", nullptr,
         std::wstring(L"{dir}\\bad") + static_cast<wchar_t>(0xDC00)},
        {"root blocked, LOCALAPPDATA empty", nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install install;
        put_file(L"D:\\kestrova-shared", "");
        put_file(L"D:\\UV_CACHE", "");
        if (c.block) c.block(install);
        std::optional<std::wstring> local = c.local;
        // substr(5) drops the five-character "{dir}" marker.
        if (local && local->starts_with(L"{dir}")) local = install.dir.path() + local->substr(5);
        ScopedEnv env(L"LOCALAPPDATA", local);

        auto p = pick_both(install.data_dir);
        EXPECT_EQ(p.base, install.data_dir + L"\\shared");
        EXPECT_EQ(p.cache, install.data_dir + L"\\cache");
        EXPECT_EQ(p.console, kBaseHint + utf8(install.data_dir) + "\\shared\n" + kCacheHint +
                                 utf8(install.data_dir) + "\\cache\n");
        // Neither fallback is created here; later steps do that.
        EXPECT_FALSE(path_exists(p.base));
        EXPECT_FALSE(path_exists(p.cache));
        EXPECT_FALSE(path_exists(L"G:\\Local"));
        EXPECT_FALSE(path_exists(install.dir / L"bad"));
    }
}

// The candidate exists but the probe name is taken by a directory, so it is skipped and left as it
// was. LOCALAPPDATA is unset, so the private fallback follows directly.
TEST(PickSharedDir, ExistingCandidateThatRefusesFilesIsSkippedAndLeftInPlace) {
    Install install;
    // The probe file's name taken by a directory: the directory exists but no
    // file can be created under that name.
    const std::wstring probe = write_probe_name(current_process_id());
    // Same name pick_shared_dir probes with, since the process id matches.
    ASSERT_TRUE(create_directories(L"D:\\kestrova-shared\\" + probe));
    ScopedEnv env(L"LOCALAPPDATA", std::nullopt);
    ScopedConsoleCapture console;
    auto base = pick_shared_dir(install.data_dir, L"kestrova-shared", L"shared", kSharedBaseHint);
    EXPECT_EQ(base, install.data_dir + L"\\shared");
    EXPECT_EQ(console.text(), kBaseHint + utf8(install.data_dir) + "\\shared\n");
    EXPECT_TRUE(file_metadata(L"D:\\kestrova-shared\\" + probe)->is_directory());
}

// A UNC data directory has no drive root, so both names fall back privately. D:\Local is never
// created, showing that LOCALAPPDATA is not tried.
TEST(PickSharedDir, UncDataDirectoryFallsBackWithoutTouchingTheShare) {
    ScopedEnv env(L"LOCALAPPDATA", L"D:\\Local");
    for (const std::wstring data_dir : {L"\\\\server\\share\\app\\.kestrova\\quorrel",
                                        L"\\\\?\\UNC\\server\\share\\app\\.kestrova\\quorrel"}) {
        auto p = pick_both(data_dir);
        EXPECT_EQ(p.base, data_dir + L"\\shared");
        EXPECT_EQ(p.cache, data_dir + L"\\cache");
        EXPECT_EQ(p.console, kBaseHint + utf8(data_dir) + "\\shared\n" + kCacheHint + utf8(data_dir) + "\\cache\n");
    }
    EXPECT_FALSE(path_exists(L"D:\\Local"));
}

// probe_writable makes missing parents and removes its probe. It fails on a file or under one and
// leaves that file's bytes as they were.
TEST(ProbeWritable, CreatesTheDirectoryAndLeavesNoProbeFile) {
    TempDir dir{L"D:"};
    EXPECT_TRUE(probe_writable(dir / L"a\\b"));
    EXPECT_TRUE(is_empty_dir(dir / L"a\\b"));
    put_file(dir / L"file", "x");
    EXPECT_FALSE(probe_writable(dir / L"file"));
    EXPECT_FALSE(probe_writable(dir / L"file\\below"));
    EXPECT_EQ(*read_file(dir / L"file"), "x");
}

TEST(FindAppDir, CanonicalSecondCandidateOrTheFirstAsBuilt) {
    TempDir dir{L"D:"};
    const std::wstring exe_dir = dir / L"dist\\bin";
    ASSERT_TRUE(create_directories(exe_dir));
    const std::wstring first = exe_dir + L"\\apps\\quorrel";

    // Neither candidate: the first, as joined, even though it does not exist.
    EXPECT_EQ(find_app_dir(exe_dir, L"quorrel"), first);

    // The second candidate, reached through "..\..", in canonical form.
    ASSERT_TRUE(create_directories(dir / L"apps\\quorrel"));
    put_file(dir / L"apps\\quorrel\\pyproject.toml", "");
    EXPECT_EQ(find_app_dir(exe_dir, L"quorrel"), L"\\\\?\\" + dir.path() + L"\\apps\\quorrel");

    // An empty first candidate does not qualify.
    ASSERT_TRUE(create_directories(first));
    EXPECT_EQ(find_app_dir(exe_dir, L"quorrel"), L"\\\\?\\" + dir.path() + L"\\apps\\quorrel");

    // The first candidate wins once it has pyproject.toml (a directory counts).
    ASSERT_TRUE(create_directories(first + L"\\pyproject.toml"));
    EXPECT_EQ(find_app_dir(exe_dir, L"quorrel"), L"\\\\?\\" + first);
}

// Tests run from the tests folder under the build directory.
TEST(ExecutableDir, IsTheFolderOfTheRunningProgram) {
    auto dir = executable_dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, build_dir() + L"\\tests");
}
