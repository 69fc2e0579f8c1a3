#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "storage/child_runner.hpp"
#include "bootstrap/dependencies.hpp"
#include "bootstrap/gui_launch.hpp"
#include "bootstrap/python_env.hpp"
#include "bootstrap/uv_runner.hpp"
#include "conventions/environment_block.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "fixtures/standins/standin_record.hpp"
#include "platform/console_control.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "support/console_capture.hpp"
#include "support/quiet_trust.hpp"
#include "support/test_support.hpp"

namespace {

using Args = std::vector<std::wstring>;

std::wstring fixture(const std::wstring& name) { return build_dir() + L"\\tests\\fixtures\\standins\\" + name; }

// Splits the log at each '\n', so a last piece with no line feed is not returned; a missing log
// gives an empty list, which the Ctrl+C thread uses to wait for the child's first line.
std::vector<std::string> log_lines(const std::wstring& log) {
    std::vector<std::string> lines;
    auto bytes = read_file(log);
    if (!bytes) return lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes->find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(bytes->substr(start, end - start));
    }
    return lines;
}

bool has(const std::string& line, const std::string& field) { return line.find(field) != std::string::npos; }

class ChildProcessTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring log = dir / L"standin.log";
    // Every child built here logs to this test's log file, so one start adds at least one line.
    ChildProcess python(Args arguments = {}) {
        ChildProcess child;
        child.program = fixture(L"python_standin.exe");
        child.arguments = std::move(arguments);
        set_child_env(child, L"KESTROVA_STANDIN_LOG", log);
        return child;
    }
};

TEST_F(ChildProcessTest, EveryArgumentArrivesUnchanged) {
    // Empty and blank arguments, embedded and trailing quotes, runs of backslashes before quotes,
    // a tab, CJK text and a character outside the BMP: each must reach the child exactly, compared
    // as one JSON list.
    const Args arguments = {L"", L" ", L"a b", L"\"", L"say \"hi\"", L"a\"b\"\" c", L"\\", L"C:\\dir with space\\",
                            L"C:\\trailing\\", L"a\\\\\"b", L"tab\there", L"中文 参数", L"😀", L"gui", L"-m"};
    auto code = run_child_process(python(arguments));
    ASSERT_TRUE(code) << render_error_chain(code.error());
    EXPECT_EQ(*code, 0u);
    auto lines = log_lines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(has(lines[0], "\"args\":" + json_list(arguments) + ",")) << lines[0];
}

TEST_F(ChildProcessTest, AdditionsReachTheChildOnly) {
    // A mixed-case name in the parent; the child's addition uses the upper-case spelling of the
    // same name.
    SetEnvironmentVariableW(L"Kestrova_App_Version", L"outer");
    SetEnvironmentVariableW(L"__PYVENV_LAUNCHER__", L"inherited");
    auto child = python();
    set_child_env(child, L"KESTROVA_APP_VERSION", L"内 1.0");
    auto code = run_child_process(child);
    wchar_t after[64] = {};
    // Windows matches environment names without regard to case, so this reads the mixed-case
    // variable set above; it still holding "outer" shows the child's value did not leak into the
    // parent.
    GetEnvironmentVariableW(L"KESTROVA_APP_VERSION", after, 64);
    SetEnvironmentVariableW(L"Kestrova_App_Version", nullptr);
    SetEnvironmentVariableW(L"__PYVENV_LAUNCHER__", nullptr);
    ASSERT_TRUE(code);
    EXPECT_EQ(std::wstring(after), L"outer");
    auto lines = log_lines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(has(lines[0], "\"KESTROVA_APP_VERSION\":\"内 1.0\"")) << lines[0];
    // An inherited variable not named in the additions passes through to the child unchanged.
    EXPECT_TRUE(has(lines[0], "\"__PYVENV_LAUNCHER__\":\"inherited\"")) << lines[0];
}

TEST(EnvironmentBlockTest, ReplacesInPlaceAppendsAndSortsByName) {
    const Args current = {L"=C:=C:\\dir", L"Path=C:\\bin", L"kestrova_x=old", L"ZED=1"};
    // Names are compared with compare_env_names: "kestrova_x=old" is replaced in place by
    // "KESTROVA_X=new", "ZED=1" by "Zed==3" with its leading '=' kept in the value, "b=2" is
    // added, and the result is ordered without regard to case, with the "=C:" entry first.
    auto merged = merge_environment(current, {{L"KESTROVA_X", L"new"}, {L"b", L"2"}, {L"Zed", L"=3"}}, compare_env_names);
    EXPECT_EQ(merged, (Args{L"=C:=C:\\dir", L"b=2", L"KESTROVA_X=new", L"Path=C:\\bin", L"Zed==3"}));
}

TEST_F(ChildProcessTest, StandardStreamsInheritedOrOnTheNullDevice) {
    struct Case {
        ChildStreams streams;
        std::uint32_t flags;
        std::string captured;
        std::string kinds;
    } cases[] = {
        {ChildStreams::Inherit, 0, "from the child\n", "\"stderr\":\"disk\""},
        {ChildStreams::NullDevice, kCreateNoWindow, "", "\"stdin\":\"char\",\"stdout\":\"char\",\"stderr\":\"char\""},
    };
    for (const auto& c : cases) {
        // Cleared on each pass so each case reads exactly its own single line.
        DeleteFileW(log.c_str());
        auto child = python();
        child.streams = c.streams;
        child.creation_flags = c.flags;
        set_child_env(child, L"KESTROVA_STANDIN_SAY", L"from the child");
        Result<std::uint32_t> code = 1u;
        std::string captured = capture_stderr_bytes([&] { code = run_child_process(child); });
        ASSERT_TRUE(code);
        EXPECT_EQ(captured, c.captured);
        auto lines = log_lines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(has(lines[0], c.kinds)) << lines[0];
        if (c.flags) {
            EXPECT_TRUE(has(lines[0], "\"console_window\":false")) << lines[0];
        }
    }
}

TEST_F(ChildProcessTest, OnlyTheStandardStreamsAreInherited) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    // The handle is created inheritable, so only the launcher's own choice of handles keeps it out
    // of the child.
    HANDLE stray = CreateFileW((dir / L"stray.txt").c_str(), GENERIC_WRITE, 0, &sa, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(stray, INVALID_HANDLE_VALUE);
    for (ChildStreams streams : {ChildStreams::Inherit, ChildStreams::NullDevice}) {
        auto child = python();
        child.streams = streams;
        set_child_env(child, L"KESTROVA_STANDIN_PROBE_HANDLE", std::to_wstring(reinterpret_cast<std::uintptr_t>(stray)));
        ASSERT_TRUE(run_child_process(child));
    }
    CloseHandle(stray);
    auto lines = log_lines(log);
    // Each run logs its start line and then the probe result, so two runs give four lines with the
    // probes at indices 1 and 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "{\"probe_handle_open\":false}");
    EXPECT_EQ(lines[3], "{\"probe_handle_open\":false}");
}

TEST_F(ChildProcessTest, FullExitCodeComesBack) {
    // Codes above 255, a crash status and the all-ones value check that the full 32-bit exit code
    // comes back, not a truncated one.
    for (std::uint32_t expected : {0u, 3u, 255u, 256u, 0xC0000005u, 0xFFFFFFFFu}) {
        auto child = python();
        set_child_env(child, L"KESTROVA_STANDIN_EXIT", std::to_wstring(expected));
        auto code = run_child_process(child);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, expected);
    }
}

TEST_F(ChildProcessTest, StartFailureIsTheSystemError) {
    ChildProcess child;
    child.program = dir / L"missing.exe";
    auto code = run_child_process(child);
    ASSERT_FALSE(code);
    // A missing program file surfaces the operating system's file-not-found code, 2, as the error.
    EXPECT_EQ(code.error().os_code(), std::optional<std::uint32_t>(2));
    // A directory is not a program, even with the arguments of one.
    child.program = dir.path();
    EXPECT_FALSE(run_child_process(child));
}

// Wine starts the test without a usable console but delivers
// GenerateConsoleCtrlEvent on one made here: the child decides what Ctrl+C
// means (here: exit 130) and the parent, still alive, reports that code.
TEST_F(ChildProcessTest, CtrlCDuringTheWaitGoesToTheChildAlone) {
    // Drops whatever console the test began with and makes a fresh one, so the Ctrl+C event has a
    // console to go to.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    auto child = python();
    set_child_env(child, L"KESTROVA_STANDIN_SLEEP_MS", L"20000");
    set_child_env(child, L"KESTROVA_STANDIN_ON_CTRL_C", L"130");
    std::thread interrupt([this] {
        // Only once the child runs its own code (it logs first thing).
        for (int i = 0; i < 1000 && log_lines(log).empty(); ++i) Sleep(10);
        Sleep(300);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    });
    Result<std::uint32_t> code = 0u;
    {
        // The guard covers only the wait on the child; with it in place the test program survives
        // the event and reports the child's code.
        ConsoleInterruptGuard guard;
        code = run_child_process(child);
    }
    interrupt.join();
    ASSERT_TRUE(code);
    // Had the event not been swallowed, this test program would have ended.
    EXPECT_EQ(*code, 130u);
}

// The hand-over on a real console: a launcher alone on it lets go before the
// windowed child starts; one that shares it (a shell, here a sleeping child)
// keeps it.
TEST_F(ChildProcessTest, ConsoleHandOverOnARealConsole) {
    const std::wstring data = dir / L"data";
    const std::wstring shared = dir / L"shared";
    const RunLayout layout = make_run_layout(data, shared);
    const std::wstring scripts = parent_path(layout.venv_python);
    const std::wstring managed = shared + L"\\python\\cpython-3.13.5";
    for (const auto& d : {scripts, managed}) {
        ASSERT_TRUE(create_directories(d));
        for (const wchar_t* name : {L"python.exe", L"pythonw.exe"}) {
            ASSERT_TRUE(CopyFileW(fixture(L"python_standin.exe").c_str(), join_path(d, name).c_str(), FALSE));
        }
    }
    SetEnvironmentVariableW(L"KESTROVA_STANDIN_LOG", log.c_str());
    for (bool shared_console : {true, false}) {
        SCOPED_TRACE(shared_console ? "shared console" : "alone on the console");
        FreeConsole();
        ASSERT_TRUE(AllocConsole());
        // A fresh console with this process alone on it, before either case is tried.
        ASSERT_EQ(console_process_count(), 1u);
        std::thread sharer;
        if (shared_console) {
            // The sharer is a second process sleeping 3000 ms on the same console; the loop below
            // waits up to 200 × 10 ms until the console counts two processes.
            sharer = std::thread([this] {
                auto sleeper = python({L"sharer"});
                set_child_env(sleeper, L"KESTROVA_STANDIN_SLEEP_MS", L"3000");
                (void)run_child_process(sleeper);
            });
            for (int i = 0; i < 200 && console_process_count() < 2; ++i) Sleep(10);
            ASSERT_EQ(console_process_count(), 2u);
        }
        RunEffects effects;
        auto code = launch_gui_with_arguments(layout, std::nullopt, {}, effects);
        ASSERT_TRUE(code);
        // Alone, the launcher frees the console before starting the windowed child, so no process
        // is left on it; shared, both processes stay attached.
        EXPECT_EQ(console_process_count(), shared_console ? 2u : 0u);
        if (sharer.joinable()) sharer.join();
    }
    SetEnvironmentVariableW(L"KESTROVA_STANDIN_LOG", nullptr);
    std::vector<std::string> launched;
    for (const auto& line : log_lines(log)) {
        // Lines from the sleeping sharer are dropped, leaving one line per GUI launch.
        if (!has(line, "\"sharer\"")) launched.push_back(line);
    }
    ASSERT_EQ(launched.size(), 2u);
    for (const auto& line : launched) {
        // Both launches start the managed pythonw.exe, with no console window and character-device
        // streams.
        EXPECT_TRUE(has(line, "\"exe\":" + json(managed + L"\\pythonw.exe"))) << line;
        EXPECT_TRUE(has(line, "\"console_window\":false,\"stdin\":\"char\",\"stdout\":\"char\",\"stderr\":\"char\""))
            << line;
    }
}

const MirrorSet& cn() { return mirror_set(NetEdition::Domestic); }
const MirrorSet& en() { return mirror_set(NetEdition::International); }
// Editions decided before the step runs, domestic or international first.
EditionOnFirstUse cn_first(cn(), en());
EditionOnFirstUse en_first(en(), cn());

// The whole Python environment against the uv stand-in, with a scripted
// failure of the domestic index.
TEST_F(ChildProcessTest, PythonEnvironmentWithTheUvStandIn) {
    const std::wstring uv = fixture(L"uv.exe");
    const RunLayout layout = make_run_layout(dir / L"data", dir / L"shared");
    const std::wstring& python_dir = layout.managed_python_dir;
    const std::wstring cache = dir / L"UV_CACHE";
    const std::wstring& venv = layout.venv_dir;
    const std::wstring& venv_python = layout.venv_python;
    const std::wstring app = dir / L"apps\\quorrel";
    put_file(dir / L"placeholder", "");
    ASSERT_TRUE(create_directories(app));
    put_file(app + L"\\pyproject.toml", "[project]\n");
    SetEnvironmentVariableW(L"KESTROVA_STANDIN_LOG", log.c_str());
    // The scripted failures make the Python install fail on the domestic set and both dependency
    // attempts fail with exit code 1, as the expected console and error text show.
    SetEnvironmentVariableW(L"KESTROVA_STANDIN_FAIL", L"python@127.0.0.3:2;pip@127.0.0.:1");

    // The launcher's lines are compared; the stand-ins write where they did
    // before the capture, through the run's child start.
    const HANDLE outside = GetStdHandle(STD_ERROR_HANDLE);
    ScopedConsoleCapture console;
    // Swaps standard error back to the outer handle only while the child runs and restores the
    // capture afterwards, so only the launcher's own lines reach console.text().
    const ChildRunner outside_the_capture = [outside](const ChildProcess& child) {
        const HANDLE captured = GetStdHandle(STD_ERROR_HANDLE);
        SetStdHandle(STD_ERROR_HANDLE, outside);
        auto code = run_child_process(child);
        SetStdHandle(STD_ERROR_HANDLE, captured);
        return code;
    };
    RunEffects effects(outside_the_capture, system_proxy_ops(), quiet_trust_ops());
    // No bundle is passed, so each step goes straight to the network, domestic first.
    const UvSetup setup{uv, python_dir, cache, cn_first, effects};
    auto python = ensure_managed_python(setup);
    auto venv_made = ensure_venv(setup, layout);
    auto deps = ensure_dependencies(setup, app, layout);
    SetEnvironmentVariableW(L"KESTROVA_STANDIN_LOG", nullptr);
    SetEnvironmentVariableW(L"KESTROVA_STANDIN_FAIL", nullptr);

    EXPECT_TRUE(python);
    EXPECT_TRUE(venv_made);
    // Both dependency attempts fail, so the step ends with an exit-code error after the
    // international retry.
    ASSERT_FALSE(deps);
    EXPECT_EQ(render_error_chain(deps.error()), "安装依赖失败（退出码 1），请检查网络后重试");
    const std::wstring managed = python_dir + L"\\cpython-3.13.5-windows-x86_64-none";
    EXPECT_TRUE(path_exists(managed + L"\\pythonw.exe"));
    EXPECT_TRUE(path_exists(venv + L"\\Scripts\\pythonw.exe"));
    EXPECT_TRUE(path_exists(venv + L"\\pyvenv.cfg"));
    // Absent because the dependency step never succeeded.
    EXPECT_FALSE(path_exists(venv + L"\\app.stamp"));
    EXPECT_EQ(console.text(),
              "[Quorrel] 正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）...\n"
              "[Quorrel] 使用国内网络下载安装 Python 3.13 ...\n"
              "[Quorrel] 下载安装 Python 3.13失败（国内网络不可达），回退到国际网络重试 ...\n"
              "[Quorrel] 使用国际网络下载安装 Python 3.13 ...\n"
              "[Quorrel] 创建 Python 环境（venv）...\n"
              "[Quorrel] Python 环境就绪: " + display_path(venv) + "\n"
              "[Quorrel] 正在安装依赖（首次运行或 app 源码变化）...\n"
              "[Quorrel] 使用国内网络安装依赖 ...\n"
              "[Quorrel] 安装依赖失败（国内网络不可达），回退到国际网络重试 ...\n"
              "[Quorrel] 使用国际网络安装依赖 ...\n");

    auto lines = log_lines(log);
    // Five starts in order: Python install domestic, then international; venv; pip domestic, then
    // international.
    ASSERT_EQ(lines.size(), 5u);
    // The install and cache folders close every logged line, after the index and mirror entries.
    const std::string dirs = ",\"UV_PYTHON_INSTALL_DIR\":" + json(python_dir) + ",\"UV_CACHE_DIR\":" + json(cache) + "}";
    const std::string cn_env = "\"UV_DEFAULT_INDEX\":" + json(to_wide(cn().pypi_index_url)) +
                               ",\"UV_PYTHON_INSTALL_MIRROR\":" + json(to_wide(cn().python_install_mirror_url)) + dirs;
    const std::string en_env = "\"UV_DEFAULT_INDEX\":" + json(to_wide(en().pypi_index_url)) +
                               ",\"UV_PYTHON_INSTALL_MIRROR\":" + json(to_wide(en().python_install_mirror_url)) + dirs;
    const Args install = {L"python", L"install", L"--no-bin", L"--no-registry", L"3.13", L"--no-config"};
    const Args make_venv = {L"venv", L"--clear", L"--force", L"--python", managed + L"\\python.exe", venv, L"--no-config"};
    const Args pip = {L"pip", L"install", L"--python", venv_python, app, L"--no-config"};
    const std::string expected[] = {
        "{\"program\":\"uv\",\"args\":" + json_list(install) + "," + cn_env,
        "{\"program\":\"uv\",\"args\":" + json_list(install) + "," + en_env,
        "{\"program\":\"uv\",\"args\":" + json_list(make_venv) + "," + cn_env,
        "{\"program\":\"uv\",\"args\":" + json_list(pip) + "," + cn_env,
        "{\"program\":\"uv\",\"args\":" + json_list(pip) + "," + en_env,
    };
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i], expected[i]);
}

}  // namespace
