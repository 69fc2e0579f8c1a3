/*
 * Tests the managed-Python bootstrap: find_managed_python picks an interpreter folder under a
 * Python directory, ensure_managed_python runs uv python install only when that lookup fails, and
 * ensure_venv runs uv venv against the interpreter found. Child processes go through FakeChildren,
 * which records each started program, argument list and environment in started, answers each run
 * from the queued results, and lets on_start put files on disk during a run. Console output is
 * captured and compared whole, and each failure is compared as the text render_error_chain gives.
 */
#include <gtest/gtest.h>

#include "bootstrap/python_env.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "support/console_capture.hpp"
#include "support/fake_children.hpp"
#include "support/quiet_trust.hpp"
#include "support/test_support.hpp"
#include "support/venv_fixture.hpp"
#ifndef _WIN32
#include "native/fake_platform.hpp"
#endif

namespace {

// The venv test reads en()'s index and install-mirror URLs back out of the child's environment.
const MirrorSet& cn() { return mirror_set(NetEdition::Domestic); }
const MirrorSet& en() { return mirror_set(NetEdition::International); }
// Editions decided before the step runs, domestic or international first.
EditionOnFirstUse cn_first(cn(), en());
EditionOnFirstUse en_first(en(), cn());

// The exact not-found error, naming the directory as display_path shows it. The lookup gives this
// same text for a missing directory, an empty one, or one with no usable interpreter.
std::string not_found_text(const std::wstring& dir) {
    return "数据目录内未找到托管 Python（" + display_path(dir) + "），安装可能不完整";
}

// The lookup only checks that an entry named python.exe exists, so the file's content does not
// matter. A failing ASSERT here returns from this helper only, not from the calling test.
void make_interpreter(const std::wstring& dir) {
    ASSERT_TRUE(create_directories(dir));
    put_file(join_path(dir, L"python.exe"), "MZ");
}

// Names in with_interpreter get a python.exe and names in without stay empty directories. expected
// names the sub-directory whose interpreter must be returned, or is nullopt when the not-found
// error is required.
struct LookupCase {
    const char* name;
    std::vector<std::wstring> with_interpreter;
    std::vector<std::wstring> without;
    std::optional<std::wstring> expected;  // the sub-directory chosen
};

// Sub-directories are ordered by the UTF-16 code units of their names, and the first one holding
// python.exe wins. For example, "a-3.13.10" beats "a-3.13.9" because '1' is below '9', and "B"
// beats "a" because 0x42 is below 0x61. A two-part version name such as
// cpython-3.13-windows-x86_64-none sorts ahead of its installation ('-' is below '.'), but it is
// skipped even when it holds python.exe.
TEST(FindManagedPythonTest, TakesTheFirstInPathOrder) {
    // U+1F600 unit by unit: wchar_t is 32 bits wide in the native build.
    const std::wstring grinning = {wchar_t(0xD83D), wchar_t(0xDE00)};
    // In UTF-16 the lead surrogate 0xD83D is below 0xFF5E, so the emoji name wins. Comparing UTF-8
    // bytes instead would reverse that order, since the emoji's lead byte F0 is above EF.
    const LookupCase cases[] = {
        {"numbers compare as text", {L"a-3.13.9", L"a-3.13.10"}, {}, L"a-3.13.10"},
        {"case-sensitive code units", {L"a", L"B"}, {}, L"B"},
        {"UTF-16 units, not UTF-8 bytes", {L"\uFF5E", grinning}, {}, grinning},
        {"a prefix sorts first", {L"cpython-3.13.1", L"cpython-3.13.10"}, {}, L"cpython-3.13.1"},
        // uv's minor version link sorts before the installation it points at.
        {"the minor version link is passed over",
         {L"cpython-3.13-windows-x86_64-none", L"cpython-3.13.14-windows-x86_64-none"}, {},
         L"cpython-3.13.14-windows-x86_64-none"},
        {"a variant's link too",
         {L"cpython-3.13+freethreaded-windows-x86_64-none", L"cpython-3.13.14+freethreaded-windows-x86_64-none"}, {},
         L"cpython-3.13.14+freethreaded-windows-x86_64-none"},
        {"a pre-release is an installation", {L"cpython-3.14.0rc1-windows-x86_64-none"}, {},
         L"cpython-3.14.0rc1-windows-x86_64-none"},
        {"a link alone is no interpreter", {L"cpython-3.13-windows-x86_64-none"}, {}, std::nullopt},
        {"directories without python.exe are passed over", {L"z"}, {L"a", L"b"}, L"z"},
        {"only empty sub-directories", {}, {L"a", L"b"}, std::nullopt},
        {"empty directory", {}, {}, std::nullopt},
    };
    // Each case gets its own TempDir, so no directory from one case reaches the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::wstring python_dir = dir / L"python";
        ASSERT_TRUE(create_directories(python_dir));
        for (const auto& d : c.with_interpreter) make_interpreter(join_path(python_dir, d));
        for (const auto& d : c.without) ASSERT_TRUE(create_directories(join_path(python_dir, d)));
        auto found = find_managed_python(python_dir);
        if (c.expected) {
            ASSERT_TRUE(found) << render_error_chain(found.error());
            // The result is the full path to python.exe inside the chosen sub-directory, not the
            // sub-directory itself.
            EXPECT_EQ(*found, join_path(join_path(python_dir, *c.expected), L"python.exe"));
        } else {
            ASSERT_FALSE(found);
            EXPECT_EQ(render_error_chain(found.error()), not_found_text(python_dir));
        }
    }
}

// A missing Python directory fails with the same text as an empty one. python.exe counts even when
// it is a directory rather than a file.
TEST(FindManagedPythonTest, AnyObjectNamedPythonExeCountsAndAMissingDirectoryDoesNot) {
    TempDir dir;
    const std::wstring python_dir = dir / L"python";
    auto missing = find_managed_python(python_dir);
    ASSERT_FALSE(missing);
    EXPECT_EQ(render_error_chain(missing.error()), not_found_text(python_dir));

    ASSERT_TRUE(create_directories(join_path(join_path(python_dir, L"odd"), L"python.exe")));
    auto found = find_managed_python(python_dir);
    ASSERT_TRUE(found);
    // The expected path is spelled with backslashes, so join_path must join with a backslash here.
    EXPECT_EQ(*found, python_dir + L"\\odd\\python.exe");
}

// The first call finds nothing, prints the banner and the domestic attempt line (cn_first), and
// starts one uv python install with UV_PYTHON_INSTALL_DIR set to the Python directory. Both calls
// share one FakeChildren, so a started count still at one afterwards proves no second install ran.
TEST(EnsureManagedPythonTest, InstallsOnlyWhenNothingIsFound) {
    TempDir dir;
    const std::wstring python_dir = dir / L"python";
    FakeChildren children;
    RunEffects effects(children.runner(), system_proxy_ops(), quiet_trust_ops());
    {
        ScopedConsoleCapture console;
        // The request fields in order are the uv program, the Python directory, the uv cache
        // directory, the edition order and the effects.
        ASSERT_TRUE(ensure_managed_python({L"U:\\uv.exe", python_dir, L"C:\\cache", cn_first, effects}));
        EXPECT_EQ(console.text(),
                  "[Quorrel] 正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）...\n"
                  "[Quorrel] 使用国内网络下载安装 Python 3.13 ...\n");
        ASSERT_EQ(children.started.size(), 1u);
        EXPECT_EQ(children.started[0].program, L"U:\\uv.exe");
        // The argument list is compared whole, so any added, dropped or reordered flag fails.
        EXPECT_EQ(children.started[0].arguments, (std::vector<std::wstring>{L"python", L"install", L"--no-bin", L"--no-registry",
                                                                               L"3.13", L"--no-config"}));
        EXPECT_EQ(*child_env(children.started[0], L"UV_PYTHON_INSTALL_DIR"), python_dir);
    }
    // Any version already there (the folder is shared) counts as present.
    make_interpreter(python_dir + L"\\cpython-3.12.1-windows-x86_64-none");
    ScopedConsoleCapture console;
    ASSERT_TRUE(ensure_managed_python({L"U:\\uv.exe", python_dir, L"C:\\cache", cn_first, effects}));
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(children.started.size(), 1u);
}

// With en_first, the international attempt exits 7 and the domestic retry exits 9. The step fails,
// and the error reports 9, the exit code of the last attempt.
TEST(EnsureManagedPythonTest, BothEditionsFailingEndsTheStep) {
    TempDir dir;
    FakeChildren children;
    children.results = {7u, 9u};
    RunEffects effects(children.runner(), system_proxy_ops(), quiet_trust_ops());
    ScopedConsoleCapture console;
    auto result = ensure_managed_python({L"U:\\uv.exe", dir / L"python", L"C:\\cache", en_first, effects});
    ASSERT_FALSE(result);
    EXPECT_EQ(render_error_chain(result.error()), "下载安装 Python 3.13失败（退出码 9），请检查网络后重试");
}

// One install scenario in which a failed run may still leave a folder behind. results holds each
// run's exit code in order.
struct LinkRefusedCase {
    const char* name;
    bool bundle;
    std::vector<Result<std::uint32_t>> results;
    std::size_t installing_run;  // the run (from 1) that leaves a folder; 0: none
    std::wstring left;           // the folder that run leaves
    std::string console;
    std::size_t runs;
    std::optional<std::string> error;
};

// uv renames a whole installation into place, then fails where the volume
// cannot hold its minor version link: the interpreter is there, the step is
// done, and the other edition is not tried.
TEST(EnsureManagedPythonTest, AnInterpreterLeftByAFailedAttemptEndsTheStep) {
    const std::wstring versioned = L"cpython-3.13.14-windows-x86_64-none";
    const std::string banner = "[Quorrel] 正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）...\n";
    const std::string bundled = "[Quorrel] 正在安装 Python 3.13（随附文件）...\n";
    const std::string hint =
        "提示：Python 已安装；uv 未能在此磁盘上创建版本目录链接（FAT32/exFAT 等不支持），不影响使用。\n";
    const std::string en_try = "[Quorrel] 使用国际网络下载安装 Python 3.13 ...\n";
    const std::string cn_try = "[Quorrel] 使用国内网络下载安装 Python 3.13 ...\n";
    const std::string fallback = "[Quorrel] 下载安装 Python 3.13失败（国际网络不可达），回退到国内网络重试 ...\n";
    // Trace of "the fallback edition": run 1 exits 1 and leaves nothing, so the fallback line is
    // printed. Run 2 creates the versioned folder and exits 2, and the step succeeds with the hint
    // because the lookup now finds an interpreter. In "a link alone…", run 1 leaves only the
    // two-part name, which the lookup skips, so both runs fail and exit code 2 is reported. The
    // bundle cases try the bundle first and turn to the network when it fails.
    const LinkRefusedCase cases[] = {
        {"the first edition", false, {2u}, 1, versioned, banner + en_try + hint, 1, std::nullopt},
        {"the fallback edition", false, {1u, 2u}, 2, versioned, banner + en_try + fallback + cn_try + hint, 2,
         std::nullopt},
        {"the bundle", true, {2u}, 1, versioned, bundled + hint, 1, std::nullopt},
        {"the bundle fails bare, the network's attempt installs", true, {1u, 2u}, 2, versioned,
         bundled + "[Quorrel] 安装 Python 3.13失败（随附文件），改用网络 ...\n" + en_try + hint, 2, std::nullopt},
        {"a link alone left behind is no installation", false, {2u, 2u}, 1, L"cpython-3.13-windows-x86_64-none",
         banner + en_try + fallback + cn_try, 2, "下载安装 Python 3.13失败（退出码 2），请检查网络后重试"},
        {"nothing left", false, {2u, 2u}, 0, L"", banner + en_try + fallback + cn_try, 2,
         "下载安装 Python 3.13失败（退出码 2），请检查网络后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::wstring python_dir = dir / L"python";
        // Only cases with bundle set pass a Bundle. The others leave the optional empty and start
        // with the network attempt.
        std::optional<Bundle> bundle;
        if (c.bundle) {
            bundle = Bundle{dir / L"bundle"};
            ASSERT_TRUE(create_directories(bundle->python_dir()));
        }
        FakeChildren children;
        children.results.assign(c.results.begin(), c.results.end());
        // started already holds the current run when on_start fires. Comparing its size with
        // installing_run therefore creates the folder during exactly that run, before its exit
        // code is returned. An installing_run of 0 never matches.
        children.on_start = [&](const ChildProcess&) {
            if (children.started.size() == c.installing_run) make_interpreter(join_path(python_dir, c.left));
        };
        RunEffects effects(children.runner(), system_proxy_ops(), quiet_trust_ops());
        ScopedConsoleCapture console;
        auto result = ensure_managed_python({L"U:\\uv.exe", python_dir, L"C:\\cache", en_first, effects, bundle});
        EXPECT_EQ(console.text(), c.console);
        EXPECT_EQ(children.started.size(), c.runs);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(render_error_chain(result.error()), *c.error);
        } else {
            ASSERT_TRUE(result) << render_error_chain(result.error());
            // Success means the lookup now returns the versioned folder's interpreter.
            EXPECT_EQ(*find_managed_python(python_dir), python_dir + L"\\" + versioned + L"\\python.exe");
        }
    }
}

// What the venv folder holds before the step.
enum class Venv { None, Complete, InterpreterOnly, FilesOnly, ConfigAndStampOnly, HomeGone };

// One venv scenario: whether a managed interpreter exists, what the venv folder holds, and what
// uv's single run returns (an exit code or a start error). It also says whether that run builds a
// complete venv, gives the expected texts with {venv} and {not_found} placeholders, and the number
// of uv runs.
struct VenvCase {
    const char* name;
    bool managed_present;
    Venv venv;
    Result<std::uint32_t> uv_result;
    bool uv_creates_venv;
    std::string console;
    std::optional<std::string> error;
    std::size_t uv_runs;
};

// A complete existing venv ends the step silently, even with no managed interpreter. Any other
// state needs the managed interpreter (otherwise the not-found error, with no run) and one uv venv
// run. Success is judged by venv_complete afterwards, not by exit 0, so "uv exits 0 without an
// interpreter" fails and names exit code 0. A venv lacking pyvenv.cfg or its interpreter, or whose
// home is gone, is rebuilt.
TEST(EnsureVenvTest, CreatesTheEnvironmentOnceWithThePrimaryEdition) {
    const std::string banner = "[Quorrel] 创建 Python 环境（venv）...\n";
    const std::string built = banner + "[Quorrel] Python 环境就绪: {venv}\n";
    const VenvCase cases[] = {
        {"created", true, Venv::None, 0u, true, built, std::nullopt, 1},
        {"already there", true, Venv::Complete, 0u, false, "", std::nullopt, 0},
        {"venv there, no managed Python", false, Venv::Complete, 0u, false, "", std::nullopt, 0},
        {"interpreter, no pyvenv.cfg", true, Venv::InterpreterOnly, 0u, true, built, std::nullopt, 1},
        {"files, no pyvenv.cfg", true, Venv::FilesOnly, 0u, true, built, std::nullopt, 1},
        {"pyvenv.cfg and stamp, no interpreter", true, Venv::ConfigAndStampOnly, 0u, true, built, std::nullopt, 1},
        {"pyvenv.cfg whose home is gone", true, Venv::HomeGone, 0u, true, built, std::nullopt, 1},
        {"half-made, no managed Python", false, Venv::InterpreterOnly, 0u, false, "", "{not_found}", 0},
        {"no managed Python", false, Venv::None, 0u, false, "", "{not_found}", 0},
        {"uv exits 4", true, Venv::None, 4u, false, banner, "Python 环境创建失败（uv venv 退出码 4）", 1},
        {"uv exits 0 without an interpreter", true, Venv::None, 0u, false, banner,
         "Python 环境创建失败（uv venv 退出码 0）", 1},
        {"uv exits 0 leaving the venv half-made", true, Venv::InterpreterOnly, 0u, false, banner,
         "Python 环境创建失败（uv venv 退出码 0）", 1},
        {"uv cannot start", true, Venv::None, std::unexpected(os_error(2)), false, banner,
         "启动 uv venv 失败: " + render_error_chain(os_error(2)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RunLayout layout = make_run_layout(dir / L"data", dir.path());
        const std::wstring& python_dir = layout.managed_python_dir;
        const std::wstring& venv_dir = layout.venv_dir;
        const std::wstring managed = python_dir + L"\\cpython-3.13.5";
        if (c.managed_present) make_interpreter(managed);
        switch (c.venv) {
            case Venv::None: break;
            // The home passed is the temporary directory itself, which exists, so this venv counts
            // as complete.
            case Venv::Complete: make_complete_venv(layout, dir.path()); break;
            case Venv::InterpreterOnly: make_venv_interpreter(layout); break;
            case Venv::FilesOnly:
                ASSERT_TRUE(create_directories(venv_dir + L"\\Lib"));
                put_file(venv_dir + L"\\Lib\\a.py", "");
                break;
            case Venv::ConfigAndStampOnly:
                make_venv_config(layout, managed);
                put_file(layout.stamp_file, "stamp");
                break;
            // Here the home names a directory that is never created, which leaves the venv
            // incomplete.
            case Venv::HomeGone: make_complete_venv(layout, dir / L"gone"); break;
        }
        FakeChildren children;
        RunEffects effects(children.runner());
        children.results = {c.uv_result};
        // When the case says uv builds the venv, on_start writes a complete venv whose home is the
        // managed install, so the check after the run passes.
        if (c.uv_creates_venv) children.on_start = [&](const ChildProcess&) { make_complete_venv(layout, managed); };
        ScopedConsoleCapture console;

        auto result = ensure_venv({L"U:\\uv.exe", python_dir, L"C:\\cache", en_first, effects}, layout);

        std::string expected_console = c.console;
        // "{venv}" is six characters long, so the replace swaps exactly the placeholder for the
        // displayed venv path.
        if (auto at = expected_console.find("{venv}"); at != std::string::npos) {
            expected_console.replace(at, 6, display_path(venv_dir));
        }
        EXPECT_EQ(console.text(), expected_console);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(render_error_chain(result.error()), *c.error == "{not_found}" ? not_found_text(python_dir) : *c.error);
        } else {
            EXPECT_TRUE(result) << render_error_chain(result.error());
        }
        // In every case the venv ends complete exactly when no error is expected. Failing cases,
        // such as a venv left half-made, must stay incomplete.
        EXPECT_EQ(venv_complete(layout), !c.error.has_value());
        ASSERT_EQ(children.started.size(), c.uv_runs);
        if (c.uv_runs) {
            const auto& child = children.started[0];
            // The --python value is the interpreter the lookup found under the managed directory.
            EXPECT_EQ(child.arguments, (std::vector<std::wstring>{L"venv", L"--clear", L"--force", L"--python",
                                                                  managed + L"\\python.exe", venv_dir, L"--no-config"}));
            // The index and the install mirror come from en(), the first edition of en_first. The
            // run counts of one in the failing cases show that a failed uv venv is not retried
            // with the other edition.
            EXPECT_EQ(*child_env(child, L"UV_DEFAULT_INDEX"), to_wide(en().pypi_index_url));
            EXPECT_EQ(*child_env(child, L"UV_PYTHON_INSTALL_MIRROR"), to_wide(en().python_install_mirror_url));
            EXPECT_EQ(*child_env(child, L"UV_CACHE_DIR"), L"C:\\cache");
        }
    }
}

#ifndef _WIN32
// Windows answers an attribute query for a junction whose target is gone
// (Wine 8 reports a dangling link as absent, so only the fake shows it): a
// venv made through uv's minor version link on a stick that came back under
// another drive letter names such a link as home and is built again.
TEST(EnsureVenvTest, AHomeThatIsADanglingLinkIsBuiltAgain) {
    TempDir dir;
    const RunLayout layout = make_run_layout(dir / L"data", dir.path());
    const std::wstring managed = layout.managed_python_dir + L"\\cpython-3.13.14-windows-x86_64-none";
    const std::wstring link = layout.managed_python_dir + L"\\cpython-3.13-windows-x86_64-none";
    make_interpreter(managed);
    fake_platform::add_dangling_link(link);
    make_complete_venv(layout, link);
    // The link exists as a path, yet venv_complete rejects the venv, so completeness depends on
    // the home's target and not only on the home entry.
    ASSERT_TRUE(path_exists(link));
    EXPECT_FALSE(venv_complete(layout));

    FakeChildren children;
    RunEffects effects(children.runner());
    children.on_start = [&](const ChildProcess&) { make_complete_venv(layout, managed); };
    ScopedConsoleCapture console;
    ASSERT_TRUE(ensure_venv({L"U:\\uv.exe", layout.managed_python_dir, L"C:\\cache", en_first, effects}, layout));
    ASSERT_EQ(children.started.size(), 1u);
    // Argument 4 is the --python value. The rebuild uses the versioned installation, not the
    // dangling two-part link.
    EXPECT_EQ(children.started[0].arguments[4], managed + L"\\python.exe");
    EXPECT_TRUE(venv_complete(layout));
}
#endif

}  // namespace
