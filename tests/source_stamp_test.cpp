/*
 * Tests the source stamp and the dependency step that relies on it. The stamp text is the app
 * folder's path in UTF-8, a newline and the digest in hex. The digest is an Fnv1a over one framed
 * record per source file, in component-sorted order, and some names are left out. The tests check
 * the sort, file reads that race with writers, scripted FileReadOps that change length mid-read,
 * which edits change the stamp, and reparse points through a faked listing. DependenciesTest then
 * runs ensure_dependencies against FakeChildren and checks the pip commands, the console lines,
 * the fallback between mirror sets, and that the stamp file changes only after a full success.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <optional>
#include <span>

#include "bootstrap/dependencies.hpp"
#include "storage/source_stamp.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "support/console_capture.hpp"
#include "support/fake_children.hpp"
#include "support/quiet_trust.hpp"
#include "support/test_support.hpp"

namespace {

// Mirror sets of the two editions; cn_first tries the domestic one first.
const MirrorSet& cn() { return mirror_set(NetEdition::Domestic); }
const MirrorSet& en() { return mirror_set(NetEdition::International); }
// Editions decided before the step runs, domestic or international first.
EditionOnFirstUse cn_first(cn(), en());
EditionOnFirstUse en_first(en(), cn());

// A failed stamp fails the test but returns an empty string, so the caller's comparisons still
// run.
std::string stamp_of(const std::wstring& app_dir) {
    auto stamp = compute_source_stamp(app_dir);
    EXPECT_TRUE(stamp) << render_error_chain(stamp.error());
    return stamp ? stamp->text() : std::string();
}

// The text after the first newline, which is the digest alone.
std::string digest_line(const std::wstring& app_dir) {
    std::string text = stamp_of(app_dir);
    return text.substr(text.find('\n') + 1);
}

// Parent folders are made first. A failed ASSERT here ends only this helper, not the test.
void put(const std::wstring& root, const std::wstring& relative, const std::string& bytes) {
    std::wstring path = join_path(root, relative);
    ASSERT_TRUE(create_directories(parent_path(path)));
    put_file(path, bytes);
}

// One file's share of the digest input: path, 0, length (8 bytes, little
// endian), 0, contents.
std::string framed(std::string_view name, std::string_view bytes) {
    // For example, name "a" with bytes "abc" frames to 14 bytes: 'a', 0, the length 3 as 03
    // followed by seven zero bytes, 0, then "abc".
    std::string out(name);
    out += '\0';
    // Byte b is bits 8b to 8b+7 of the length, lowest byte first.
    for (int b = 0; b < 8; ++b) out += static_cast<char>((std::uint64_t{bytes.size()} >> (8 * b)) & 0xff);
    out += '\0';
    out += bytes;
    return out;
}

TEST(SourceDigestTest, KnownValues) {
    TempDir dir;
    // An empty folder gives the digest of no input at all.
    EXPECT_EQ(stamp_of(dir.path()), to_utf8(dir.path()) + "\ncbf29ce484222325");
    // A missing folder is not an error; it digests like an empty one.
    EXPECT_EQ(digest_line(dir / L"missing"), "cbf29ce484222325");
    put(dir.path(), L"a.txt", "abc");
    EXPECT_EQ(stamp_of(dir.path()), to_utf8(dir.path()) + "\naedcf7af0bdfb0d9");
}

TEST(SourceDigestTest, SortsByComponentsNotWholeText) {
    // In the whole text, '-' (0x2D) sorts before '\\' (0x5C), so "a-b.txt" would come first.
    // Compared by component, "a" is a prefix of "a-b.txt", so everything under folder a comes
    // first.
    std::vector<std::wstring> files = {L"a-b.txt", L"b", L"a\\b.txt", L"a", L"a\\a\\z", L"\uFF5E", L"\U0001F600"};
    sort_source_files(files);
    // UTF-8 bytes: U+FF5E (EF BD BE) before U+1F600 (F0 9F 98 80).
    EXPECT_EQ(files, (std::vector<std::wstring>{L"a", L"a\\a\\z", L"a\\b.txt", L"a-b.txt", L"b", L"\uFF5E",
                                                L"\U0001F600"}));

    TempDir dir;
    put(dir.path(), L"a-b.txt", "2");
    put(dir.path(), L"a\\b.txt", "1");
    Fnv1a expected;
    // Records are joined in sorted order, each path relative to the app folder and separated by
    // backslashes.
    expected.update(framed("a\\b.txt", "1") + framed("a-b.txt", "2"));
    auto stamp = compute_source_stamp(dir.path());
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->digest, expected.value);
}

// Many files, read ahead on helper threads, still enter the digest in order.
TEST(SourceDigestTest, ManyFilesMatchTheirFramedBytesInOrder) {
    TempDir dir;
    Fnv1a expected;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        // Names are zero-padded and grouped 100 per folder, so creation order is also sorted
        // order.
        std::snprintf(name, sizeof name, "d%d\\f%03d.py", i / 100, i);
        // Sizes vary as i*37 mod 5000; for example, i = 150 gives 550 bytes of 'u'.
        std::string bytes(static_cast<std::size_t>(i * 37 % 5000), static_cast<char>('a' + i % 26));
        put(dir.path(), to_wide(name), bytes);
        expected.update(framed(name, bytes));
    }
    auto stamp = compute_source_stamp(dir.path());
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->digest, expected.value);
}

// A file held open for writing by someone else (the app's own log, an editor,
// a sync client) that lets others read is digested with its current bytes.
TEST(SourceDigestTest, FileHeldOpenForWritingIsRead) {
    TempDir dir;
    put(dir.path(), L"app.log", "first line\n");
    const std::wstring log = dir / L"app.log";
    // This handle shares reading only. The stamp's own open can succeed only if it also lets
    // others write, since this handle already holds write access.
    HANDLE h = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD put_bytes = 0;
    ASSERT_TRUE(WriteFile(h, "second\n", 7, &put_bytes, nullptr));
    auto stamp = compute_source_stamp(dir.path());
    // The handle stays open while the stamp is computed and is closed only afterwards.
    CloseHandle(h);
    ASSERT_TRUE(stamp) << render_error_chain(stamp.error());
    Fnv1a expected;
    // The bytes written through the open handle are part of the digest.
    expected.update(framed("app.log", "first line\nsecond\n"));
    EXPECT_EQ(stamp->digest, expected.value);
}

// A scripted file: each pass (the first, then one per seek(0)) reports a
// length and then yields its bytes, which need not match it when the file
// changes meanwhile.
struct ScriptedFile {
    struct Pass {
        std::uint64_t length;
        std::string bytes;
    };
    std::vector<Pass> passes;
    std::optional<LauncherError> read_error;
    // pass is the index of the current pass; seek moves to the next one and rewinds the offset.
    int pass = 0;
    std::size_t offset = 0;
    Status seek(std::uint64_t) {
        ++pass;
        offset = 0;
        return {};
    }
    // Reports the current pass's length, which may differ from its bytes.
    Result<std::uint64_t> size() { return current().length; }
    Result<std::size_t> read(std::span<std::byte> buffer) {
        if (read_error) return std::unexpected(*read_error);
        const std::string& bytes = current().bytes;
        // Copies as much of the pass's remaining bytes as fits; at the end it returns 0.
        std::size_t n = std::min(buffer.size(), bytes.size() - offset);
        std::memcpy(buffer.data(), bytes.data() + offset, n);
        offset += n;
        return n;
    }
    // After the last scripted pass the last one repeats.
    const Pass& current() const { return passes[std::min<std::size_t>(pass, passes.size() - 1)]; }
};

// The lambdas keep a reference to file, so the ScriptedFile must outlive the returned ops.
FileReadOps read_ops(ScriptedFile& file) {
    return {[&file] { return file.seek(0); }, [&file] { return file.size(); },
            [&file](std::span<std::byte> buffer) { return file.read(buffer); }};
}

// The record announces the length before the bytes, so a pass whose bytes do
// not match is dropped: the file is read again, a bounded number of times.
TEST(SourceDigestTest, FileThatChangesLengthWhileReadIsReadAgain) {
    const std::string big(10000, 'b');
    struct Case {
        const char* name;
        std::vector<ScriptedFile::Pass> passes;
        std::optional<std::string> digested;  // nothing: the read fails
        // passes_made is file.pass + 1, counting the first pass, which needs no seek.
        int passes_made;
    };
    const Case cases[] = {
        {"steady", {{3, "abc"}}, "abc", 1},
        {"grew during the first pass", {{3, "abcdef"}, {6, "abcdef"}}, "abcdef", 2},
        {"shrank during the first pass", {{6, "abc"}, {3, "abc"}}, "abc", 2},
        {"larger than the buffer, grew once", {{9000, big}, {10000, big}}, big, 2},
        {"settles on the last pass", {{1, "ab"}, {1, "ab"}, {2, "ab"}}, "ab", 3},
        {"never settles", {{1, "ab"}, {2, "abc"}, {3, "abcd"}, {4, "abcd"}}, std::nullopt, 3},
    };
    for (const Case& c : cases) {
        ScriptedFile file;
        file.passes = c.passes;
        std::vector<char> buffer(4096);
        Fnv1a digest;
        digest.update("earlier files");
        // A copy of the state before the call, to check a success adds exactly one record and a
        // failure adds nothing.
        const Fnv1a before = digest;
        auto fed = feed_file_contents(read_ops(file), "f.txt", buffer, digest);
        EXPECT_EQ(file.pass + 1, c.passes_made) << c.name;
        if (c.digested) {
            ASSERT_TRUE(fed) << c.name;
            Fnv1a expected = before;
            expected.update(framed("f.txt", *c.digested));
            EXPECT_EQ(digest.value, expected.value) << c.name;
        } else {
            ASSERT_FALSE(fed) << c.name;
            EXPECT_EQ(render_error_chain(fed.error()), "文件在读取期间不断变化") << c.name;
            EXPECT_EQ(digest.value, before.value) << c.name;
        }
    }
    ScriptedFile failing;
    failing.passes = {{3, "abc"}};
    failing.read_error = os_error(23);
    std::vector<char> buffer(16);
    Fnv1a digest;
    auto fed = feed_file_contents(read_ops(failing), "f.txt", buffer, digest);
    ASSERT_FALSE(fed);
    // A read error is returned as it was raised.
    EXPECT_EQ(fed.error(), os_error(23));
}

struct ChangeCase {
    const char* name;
    std::function<void(const std::wstring&)> change;
    bool changes_stamp;
};

std::vector<ChangeCase> change_cases() {
    // Makes a change that writes one file, "x" unless other bytes are given.
    auto add = [](std::wstring rel, std::string bytes = "x") {
        return [rel, bytes](const std::wstring& root) { put(root, rel, bytes); };
    };
    std::vector<ChangeCase> cases = {
        {"touch (same bytes rewritten)", [](const std::wstring& r) { put(r, L"pkg\\main.py", "print(1)\n"); }, false},
        {"empty directory", [](const std::wstring& r) { ASSERT_TRUE(create_directories(r + L"\\empty")); }, false},
        {"rename", [](const std::wstring& r) { ASSERT_TRUE(move_file_replace(r + L"\\pkg\\main.py", r + L"\\pkg\\main2.py")); }, true},
        {"one byte", [](const std::wstring& r) { put(r, L"pkg\\main.py", "print(2)\n"); }, true},
        {"new empty file", add(L"new.txt", ""), true},
        {"file in a new folder", add(L"newdir\\f.py"), true},
        {"file named build", add(L"build"), true},
        {"file named dist, nested", add(L"pkg\\dist"), true},
        {"directory Build", add(L"Build\\x"), true},
        {"directory DIST, nested", add(L"pkg\\DIST\\x"), true},
        {"module.PYC", add(L"module.PYC"), true},
        {"UV.LOCK", add(L"UV.LOCK"), true},
        {"directory named uv.lock", add(L"uv.lock\\x"), true},
        {"directory named m.pyc", add(L"m.pyc\\x"), true},
        {"x.egg-info as a file", add(L"x.egg-info"), true},
        // The lock is a source like any other: a new hash alone installs again.
        {"a hash in requirements.lock", add(L"requirements.lock", "a==1 --hash=sha256:02\n"), true},
        {"requirements.lock removed", [](const std::wstring& r) { ASSERT_TRUE(delete_file(r + L"\\requirements.lock")); },
         true},
    };
    // Each left-out name is tried at the root and two folders down, so the rule holds at any
    // depth.
    for (std::wstring prefix : {L"", L"pkg\\", L"pkg\\deep\\"}) {
        // Everything under __pycache__ is left out, even a .txt file. The same goes for uv.lock,
        // .pyc and .pyo as files, though not as directories.
        for (std::wstring skipped : {L"__pycache__\\m.pyc.txt", L".git\\HEAD", L"dist\\a.whl", L"build\\lib\\a.py",
                                     L".venv\\Scripts\\python.exe", L"quorrel.egg-info\\PKG-INFO", L"uv.lock",
                                     L"m.pyc", L"m.pyo"}) {
            cases.push_back({"skipped", add(prefix + skipped), false});
        }
    }
    return cases;
}

TEST(SourceDigestTest, WhatChangesTheStamp) {
    for (const auto& c : change_cases()) {
        TempDir dir;
        put(dir.path(), L"pkg\\main.py", "print(1)\n");
        put(dir.path(), L"pkg\\deep\\keep.txt", "k");
        put(dir.path(), L"pyproject.toml", "[project]\n");
        // The baseline tree includes a lock file, so the last rows can change and remove it.
        put(dir.path(), L"requirements.lock", "a==1 --hash=sha256:01\n");
        std::string before = stamp_of(dir.path());
        c.change(dir.path());
        SCOPED_TRACE(c.name);
        if (c.changes_stamp) {
            EXPECT_NE(stamp_of(dir.path()), before);
        } else {
            EXPECT_EQ(stamp_of(dir.path()), before);
        }
    }
}

// Wine lists neither symbolic links nor junctions as reparse points, so the
// listing is faked: a link to a directory must count as a file.
TEST(SourceDigestTest, LinkToADirectoryIsAFileWhoseReadFails) {
    TempDir dir;
    put(dir.path(), L"linked\\inner.py", "x");
    put(dir.path(), L"plain\\inner.py", "x");
    // The two reparse tags used below: one for a symbolic link and one for a non-surrogate.
    const std::uint32_t kSymlinkTag = 0xA000000C, kNonSurrogateTag = 0x80000023;
    const DirectoryListingOps listing{[&](const std::wstring& path) -> Result<std::vector<DirectoryEntry>> {
        auto entries = list_directory(path);
        // Only entries of the top folder are altered; deeper listings pass through unchanged.
        if (!entries || path != dir.path()) return entries;
        for (auto& e : *entries) {
            // Both folders are marked as reparse points, and their tags decide how each is
            // treated.
            e.attributes |= (e.name == L"linked" || e.name == L"plain") ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
            if (e.name == L"linked") e.reparse_tag = kSymlinkTag;
            if (e.name == L"plain") e.reparse_tag = kNonSurrogateTag;
        }
        return entries;
    }};
    std::vector<std::wstring> files;
    collect_source_files(dir.path(), dir.path(), files, listing);
    sort_source_files(files);
    // The symlink-tagged folder is listed as a single file and not entered, while the
    // non-surrogate one is walked like a plain folder.
    EXPECT_EQ(files, (std::vector<std::wstring>{L"linked", L"plain\\inner.py"}));

    // Reading "linked" as a file fails, and the whole stamp fails with it.
    auto stamp = compute_source_stamp(dir.path(), listing);
    ASSERT_FALSE(stamp);
    const auto& chain = stamp.error().chain();
    ASSERT_GE(chain.size(), 2u);
    // The outer error names the path that could not be read, and the OS error sits below it.
    EXPECT_EQ(chain.front(), "读取 " + display_path(dir / L"linked") + " 失败");
    EXPECT_TRUE(stamp.error().os_code().has_value());
}

class DependenciesTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring app = dir / L"apps\\quorrel";
    // The stamp file and the venv paths come from the run layout, which is built from the data and
    // shared folders.
    RunLayout layout = make_run_layout(dir / L"data", dir / L"shared");
    std::wstring venv = layout.venv_dir;
    std::wstring venv_python = layout.venv_python;
    std::wstring stamp_file = layout.stamp_file;

    void SetUp() override {
        // A minimal app: a project file and a main module.
        put(app, L"pyproject.toml", "[project]\n");
        put(app, L"quorrel_app\\__main__.py", "pass\n");
        ASSERT_TRUE(create_directories(venv));
    }
    // Each call builds fresh effects around the given fake children and tries the domestic mirror
    // set first.
    Status ensure(FakeChildren& children) {
        RunEffects effects(children.runner(), system_proxy_ops(), quiet_trust_ops());
        // The cache on the venv's volume, where uv links from it.
        return ensure_dependencies({L"U:\\uv.exe", L"P:\\python", dir / L"cache", cn_first, effects}, app, layout);
    }
    std::string stamp_on_disk() {
        auto bytes = read_file(stamp_file);
        return bytes ? *bytes : "<none>";
    }
};

TEST_F(DependenciesTest, InstallsOnceAndWritesTheExactStamp) {
    const std::string expected = stamp_of(app);
    {
        FakeChildren children;
        ScopedConsoleCapture console;
        ASSERT_TRUE(ensure(children));
        EXPECT_EQ(console.text(),
                  "[Quorrel] 正在安装依赖（首次运行或 app 源码变化）...\n"
                  "[Quorrel] 使用国内网络安装依赖 ...\n"
                  "[Quorrel] 依赖安装完成\n");
        ASSERT_EQ(children.started.size(), 1u);
        // Without a lock, one pip install of the app folder runs with --no-config.
        EXPECT_EQ(children.started[0].arguments,
                  (std::vector<std::wstring>{L"pip", L"install", L"--python", venv_python, app, L"--no-config"}));
        // The file holds exactly the stamp text, with no added newline or BOM.
        EXPECT_EQ(stamp_on_disk(), expected);
    }
    FakeChildren children;
    ScopedConsoleCapture console;
    ASSERT_TRUE(ensure(children));
    // A second run whose stamp matches prints nothing and starts no child.
    EXPECT_EQ(console.text(), "");
    EXPECT_TRUE(children.started.empty());
}

TEST_F(DependenciesTest, StoredStampsThatDoNotMatchTriggerAnInstall) {
    const std::string expected = stamp_of(app);
    // A trailing LF, a trailing CRLF, a leading BOM, other bytes or an empty file all fail to
    // match, so the comparison is byte for byte.
    for (std::string stored : {expected + "\n", expected + "\r\n", std::string("\xEF\xBB\xBF") + expected,
                               std::string("\xff\xfe"), std::string()}) {
        put_file(stamp_file, stored);
        FakeChildren children;
        ScopedConsoleCapture console;
        ASSERT_TRUE(ensure(children));
        EXPECT_EQ(children.started.size(), 1u);
        EXPECT_EQ(stamp_on_disk(), expected);
    }
}

// A folder found through canonicalisation carries the \\?\ prefix: uv gets
// the plain form of the same folder, the stamp keeps the text as found, so
// stamps stored before still match.
TEST_F(DependenciesTest, UvGetsThePlainFormAndTheStampTheCanonicalText) {
    const std::wstring plain = app;
    app = L"\\\\?\\" + plain;
    const std::string expected = stamp_of(app);
    // The prefix changes the stamp's first line only; the digest matches the plain folder's.
    EXPECT_EQ(expected, to_utf8(app) + "\n" + digest_line(plain));
    {
        FakeChildren children;
        ScopedConsoleCapture console;
        ASSERT_TRUE(ensure(children));
        ASSERT_EQ(children.started.size(), 1u);
        EXPECT_EQ(children.started[0].arguments,
                  (std::vector<std::wstring>{L"pip", L"install", L"--python", venv_python, plain, L"--no-config"}));
        EXPECT_EQ(stamp_on_disk(), expected);
    }
    FakeChildren children;
    ScopedConsoleCapture console;
    ASSERT_TRUE(ensure(children));
    EXPECT_TRUE(children.started.empty());
}

TEST_F(DependenciesTest, FailedInstallLeavesTheOldStamp) {
    put_file(stamp_file, "old stamp");
    FakeChildren children;
    // Both mirror sets exit with code 1.
    children.results = {1u, 1u};
    ScopedConsoleCapture console;
    auto result = ensure(children);
    ASSERT_FALSE(result);
    // The error names the exit code of the last attempt.
    EXPECT_EQ(render_error_chain(result.error()), "安装依赖失败（退出码 1），请检查网络后重试");
    EXPECT_EQ(console.text(),
              "[Quorrel] 正在安装依赖（首次运行或 app 源码变化）...\n"
              "[Quorrel] 使用国内网络安装依赖 ...\n"
              "[Quorrel] 安装依赖失败（国内网络不可达），回退到国际网络重试 ...\n"
              "[Quorrel] 使用国际网络安装依赖 ...\n");
    // The stamp file is left as it was.
    EXPECT_EQ(stamp_on_disk(), "old stamp");
}

// A lock as exported: a BOM, CRLF line ends and one requirement continued over hash lines.
const std::string kLock =
    "\xEF\xBB\xBF# written by uv export\r\n"
    "idna==3.10 \\\r\n"
    "    --hash=sha256:946d195a0d259cbba61165e88e65941f16e9b36ea6ddb97f00452bae8b1287d3 \\\r\n"
    "    --hash=sha256:12f65c9b470abda6dc35cf8e63cc574b1c52b11df2c86030af0ac09b01b13ea9\r\n";

// With a lock each attempt syncs exactly the locked files, then installs the
// application alone; both on the attempt's edition, both with plain paths.
TEST_F(DependenciesTest, ALockMakesEachAttemptASyncThenTheApplicationAlone) {
    const std::wstring lock = app + L"\\requirements.lock";
    const std::vector<std::wstring> sync = {L"pip", L"sync", L"--python", venv_python, L"--require-hashes", lock,
                                            L"--no-config"};
    const std::vector<std::wstring> install = {L"pip", L"install", L"--python", venv_python, L"--no-deps", app,
                                               L"--no-config"};
    const std::string banner = "[Quorrel] 正在安装依赖（首次运行或 app 源码变化）...\n";
    const std::string cn_line = "[Quorrel] 使用国内网络安装依赖 ...\n";
    const std::string fallback = "[Quorrel] 安装依赖失败（国内网络不可达），回退到国际网络重试 ...\n"
                                 "[Quorrel] 使用国际网络安装依赖 ...\n";
    const std::string done = "[Quorrel] 依赖安装完成\n";
    using Started = std::vector<std::pair<std::vector<std::wstring>, const MirrorSet*>>;
    struct Case {
        const char* name;
        std::string lock;
        // Exit codes in the order children start; a child with no scripted result succeeds, as
        // "both succeed" shows.
        std::vector<Result<std::uint32_t>> results;
        std::string console;
        Started started;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"both succeed", kLock, {}, banner + cn_line + done, {{sync, &cn()}, {install, &cn()}}, std::nullopt},
        {"the sync fails: both again on the other set", kLock, {1u}, banner + cn_line + fallback + done,
         {{sync, &cn()}, {sync, &en()}, {install, &en()}}, std::nullopt},
        {"the install fails: both again on the other set", kLock, {0u, 2u}, banner + cn_line + fallback + done,
         {{sync, &cn()}, {install, &cn()}, {sync, &en()}, {install, &en()}}, std::nullopt},
        {"both sets fail", kLock, {1u, 0u, 3u}, banner + cn_line + fallback,
         {{sync, &cn()}, {sync, &en()}, {install, &en()}}, "安装依赖失败（退出码 3），请检查网络后重试"},
        {"a lock without requirement lines", "\xEF\xBB\xBF# nothing locked\r\n\r\n", {}, banner + cn_line + done,
         {{install, &cn()}}, std::nullopt},
        {"an empty lock, failing", "", {4u, 5u}, banner + cn_line + fallback, {{install, &cn()}, {install, &en()}},
         "安装依赖失败（退出码 5），请检查网络后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(app, L"requirements.lock", c.lock);
        put_file(stamp_file, "old stamp");
        FakeChildren children;
        children.results.assign(c.results.begin(), c.results.end());
        ScopedConsoleCapture console;
        auto result = ensure(children);
        EXPECT_EQ(console.text(), c.console);
        Started started;
        for (const auto& child : children.started) {
            // The child's edition is told by its default index, which is the domestic PyPI URL or
            // not. The dereference assumes every child is given that variable.
            const bool domestic = *child_env(child, L"UV_DEFAULT_INDEX") == to_wide(cn().pypi_index_url);
            started.emplace_back(child.arguments, domestic ? &cn() : &en());
        }
        EXPECT_EQ(started, c.started);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(render_error_chain(result.error()), *c.error);
            EXPECT_EQ(stamp_on_disk(), "old stamp");
        } else {
            ASSERT_TRUE(result);
            // On success the stored stamp matches a fresh one, which includes the lock file.
            EXPECT_EQ(stamp_on_disk(), stamp_of(app));
        }
    }
}

// A folder found as \\?\ gives both uv commands plain paths.
TEST_F(DependenciesTest, TheLockPathIsGivenInItsPlainFormToo) {
    const std::wstring plain = app;
    app = L"\\\\?\\" + plain;
    // The lock is written through the plain path, the same file the prefixed app path reaches.
    put(plain, L"requirements.lock", kLock);
    FakeChildren children;
    ScopedConsoleCapture console;
    ASSERT_TRUE(ensure(children));
    ASSERT_EQ(children.started.size(), 2u);
    // The second-to-last argument is the path just before --no-config: the lock for the sync and
    // the app folder for the install.
    EXPECT_EQ(children.started[0].arguments.end()[-2], plain + L"\\requirements.lock");
    EXPECT_EQ(children.started[1].arguments.end()[-2], plain);
    EXPECT_EQ(stamp_on_disk(), stamp_of(app));
}

TEST_F(DependenciesTest, UnreadableSourceStopsBeforeUv) {
    put_file(stamp_file, "old stamp");
    const std::wstring locked = app + L"\\quorrel_app\\__main__.py";
    // Share mode 0 makes any other open of this file fail with a sharing violation, so the stamp
    // cannot read it.
    HANDLE h = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FakeChildren children;
    ScopedConsoleCapture console;
    auto result = ensure(children);
    CloseHandle(h);
    ASSERT_FALSE(result);
    // The read error wraps OS error 32, the sharing violation.
    EXPECT_EQ(render_error_chain(result.error()),
              "读取 " + display_path(locked) + " 失败: " + render_error_chain(os_error(32)));
    // No banner is printed, so the stamp is computed before anything is shown or started.
    EXPECT_EQ(console.text(), "");
    EXPECT_TRUE(children.started.empty());
    EXPECT_EQ(stamp_on_disk(), "old stamp");
}

TEST_F(DependenciesTest, StampWriteFailureIsTheBareSystemError) {
    ASSERT_TRUE(delete_file(stamp_file) || true);
    // The stamp now points into a folder that does not exist, so writing it fails after the
    // install.
    layout.stamp_file = dir / L"data\\gone\\app.stamp";
    FakeChildren children;
    ScopedConsoleCapture console;
    auto result = ensure(children);
    ASSERT_FALSE(result);
    // The failed write is returned as the bare OS error, with no message of its own around it.
    EXPECT_EQ(render_error_chain(result.error()), render_error_chain(os_error(3)));
    // The done line is missing, so it is printed only after the stamp is written.
    EXPECT_EQ(console.text(),
              "[Quorrel] 正在安装依赖（首次运行或 app 源码变化）...\n"
              "[Quorrel] 使用国内网络安装依赖 ...\n");
}

}  // namespace
