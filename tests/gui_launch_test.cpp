/*
 * Tests launch_gui_with_arguments against fake child processes, a fake console and a fixture tree
 * of interpreter files. The expected windowed launch runs the managed pythonw.exe without a window
 * or streams and points __PYVENV_LAUNCHER__ at the venv's pythonw.exe. It releases the console
 * only when the launcher is alone on it, and does so before the child starts. Every other form
 * runs the venv python.exe with inherited streams and an empty extra environment. Further tests
 * cover the version variable, exit-code pass-through with Ctrl+C handling, a missing venv
 * interpreter, and the context named in a start failure.
 */
#include <gtest/gtest.h>

#include "bootstrap/gui_launch.hpp"
#include "conventions/paths.hpp"
#include "platform/console_control.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "support/console_capture.hpp"
#include "support/fake_children.hpp"
#include "support/fake_desktop.hpp"
#include "support/test_support.hpp"

namespace {

using Args = std::vector<std::wstring>;

// Members are initialized in declaration order. data and shared must come before layout, and
// layout before scripts and venv_python, or those would read an unset layout.
class LaunchTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring data = dir / L"data";
    std::wstring shared = dir / L"shared";
    RunLayout layout = make_run_layout(data, shared);
    std::wstring scripts = parent_path(layout.venv_python);
    std::wstring venv_python = layout.venv_python;
    // The windowed launch is expected to use pythonw.exe from this cpython directory under
    // shared\python.
    std::wstring managed = shared + L"\\python\\cpython-3.13.5-windows-x86_64-none";
    std::wstring base_pythonw = managed + L"\\pythonw.exe";

    // Every test has the venv's python.exe and pythonw.exe. The managed Python exists only after
    // install_managed.
    void SetUp() override {
        ASSERT_TRUE(create_directories(scripts));
        put_file(venv_python, "MZ");
        put_file(scripts + L"\\pythonw.exe", "MZ");
    }
    void install_managed(bool with_pythonw) {
        ASSERT_TRUE(create_directories(managed));
        put_file(managed + L"\\python.exe", "MZ");
        if (with_pythonw) put_file(base_pythonw, "MZ");
    }
};

// States which managed interpreter a case's shared directory holds: none, python.exe without
// pythonw.exe, or both.
enum class Managed { Missing, WithoutPythonw, Complete };

// child_arguments is "-m quorrel_app" followed by the launcher's arguments, with "gui" supplied
// when none were given.
struct FormCase {
    const char* name;
    Args arguments;
    Managed managed;
    bool windowed;
    Args child_arguments;
};

// A launch is windowed only when the first argument is absent or exactly lowercase "gui" and the
// managed pythonw.exe is found. Case changes, other first arguments, and "gui" in a later position
// all choose the console form. Quotes, backslashes and empty arguments must reach the child
// unchanged.
const FormCase kForms[] = {
    {"none, interpreter found", {}, Managed::Complete, true, {L"-m", L"quorrel_app", L"gui"}},
    {"gui and more, found", {L"gui", L"--x", L"a b"}, Managed::Complete, true,
     {L"-m", L"quorrel_app", L"gui", L"--x", L"a b"}},
    {"none, not found", {}, Managed::Missing, false, {L"-m", L"quorrel_app", L"gui"}},
    {"gui and more, not found", {L"gui", L"more"}, Managed::Missing, false, {L"-m", L"quorrel_app", L"gui", L"more"}},
    {"gui alone, no pythonw", {L"gui"}, Managed::WithoutPythonw, false, {L"-m", L"quorrel_app", L"gui"}},
    {"none, no pythonw", {}, Managed::WithoutPythonw, false, {L"-m", L"quorrel_app", L"gui"}},
    {"GUI selects the console", {L"GUI"}, Managed::Complete, false, {L"-m", L"quorrel_app", L"GUI"}},
    {"Gui selects the console", {L"Gui", L"x"}, Managed::Complete, false, {L"-m", L"quorrel_app", L"Gui", L"x"}},
    {"other first argument", {L"run", L"a \"q\" b\\", L"", L"C:\\dir\\"}, Managed::Complete, false,
     {L"-m", L"quorrel_app", L"run", L"a \"q\" b\\", L"", L"C:\\dir\\"}},
    {"gui later only", {L"--debug", L"gui"}, Managed::Complete, false, {L"-m", L"quorrel_app", L"--debug", L"gui"}},
};

TEST_F(LaunchTest, FormProgramArgumentsAndConsoleHandOver) {
    install_managed(true);
    for (const auto& c : kForms) {
        // A console count of 1 means the launcher is alone on the console, and only then may a
        // windowed launch release it. Counts 0, 2 and 5 must leave it held.
        for (std::uint32_t attached : {0u, 1u, 2u, 5u}) {
            SCOPED_TRACE(std::string(c.name) + ", processes on the console: " + std::to_string(attached));
            TempDir other;
            // Cases without a complete managed Python use an empty directory, or one whose
            // interpreter lacks pythonw.exe, so the launcher falls back to the console form.
            std::wstring shared_dir = c.managed == Managed::Complete ? shared : other.path();
            if (c.managed == Managed::WithoutPythonw) {
                ASSERT_TRUE(create_directories(other.path() + L"\\python\\cpython-3.13.5"));
                put_file(other.path() + L"\\python\\cpython-3.13.5\\python.exe", "MZ");
            }
            FakeChildren children;
            FakeConsole console{attached};
            RunEffects effects(children.runner());
            effects.desktop = fake_desktop(console);
            bool released_before_start = false;
            // Sampling the release count when the child starts proves that the release happens
            // before the start, not after.
            children.on_start = [&](const ChildProcess&) { released_before_start = console.released > 0; };
            ScopedConsoleCapture lines;

            auto code = launch_gui_with_arguments(make_run_layout(data, shared_dir), std::nullopt, c.arguments, effects);

            ASSERT_TRUE(code) << render_error_chain(code.error());
            EXPECT_EQ(lines.text(), "");
            ASSERT_EQ(children.started.size(), 1u);
            const auto& child = children.started[0];
            EXPECT_EQ(child.arguments, c.child_arguments);
            EXPECT_EQ(child_env(child, L"KESTROVA_APP_VERSION"), nullptr);
            if (c.windowed) {
                EXPECT_EQ(child.program, base_pythonw);
                // CREATE_NO_WINDOW, so the windowed child gets no console window.
                EXPECT_EQ(child.creation_flags, 0x08000000u);
                EXPECT_EQ(child.streams, ChildStreams::NullDevice);
                ASSERT_NE(child_env(child, L"__PYVENV_LAUNCHER__"), nullptr);
                EXPECT_EQ(*child_env(child, L"__PYVENV_LAUNCHER__"), scripts + L"\\pythonw.exe");
                // Size 1 means __PYVENV_LAUNCHER__ is the only variable added; with no version
                // given, KESTROVA_APP_VERSION is absent.
                EXPECT_EQ(child.environment.size(), 1u);
                EXPECT_EQ(console.released, attached == 1 ? 1 : 0);
                EXPECT_EQ(released_before_start, attached == 1);
            } else {
                EXPECT_EQ(child.program, venv_python);
                EXPECT_EQ(child.creation_flags, 0u);
                EXPECT_EQ(child.streams, ChildStreams::Inherit);
                EXPECT_TRUE(child.environment.empty());
                EXPECT_EQ(console.released, 0);
            }
        }
    }
}

// Both the windowed form (no arguments) and the console form ("cli") are covered. The variable
// exists only when a version text is given, and its non-ASCII text must arrive intact as wide
// characters.
TEST_F(LaunchTest, VersionVariableOnlyWithText) {
    install_managed(true);
    for (const Args& arguments : {Args{}, Args{L"cli"}}) {
        for (std::optional<std::string> version : {std::optional<std::string>(), std::optional<std::string>("1.2.0 测试")}) {
            FakeChildren children;
            FakeConsole console{2};
            RunEffects effects(children.runner());
            effects.desktop = fake_desktop(console);
            ASSERT_TRUE(launch_gui_with_arguments(layout, version, arguments, effects));
            ASSERT_EQ(children.started.size(), 1u);
            const std::wstring* value = child_env(children.started[0], L"KESTROVA_APP_VERSION");
            if (version) {
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(*value, L"1.2.0 测试");
            } else {
                EXPECT_EQ(value, nullptr);
            }
        }
    }
}

// Ctrl+C is swallowed only while a console child shares the console; a
// windowed child has none, so the default (the wait ends) stays.
TEST_F(LaunchTest, ExitCodePassesThroughAndCtrlCIsIgnoredOnlyDuringTheConsoleWait) {
    install_managed(true);
    // The launcher returns an int32. Casting back to uint32 must restore every value, so
    // 0xC0000005 and 0xFFFFFFFF (which is -1) pass through bit for bit.
    for (std::uint32_t exit_code : {0u, 1u, 3u, 255u, 256u, 0xC0000005u, 0xFFFFFFFFu}) {
        for (const Args& arguments : {Args{}, Args{L"gui", L"x"}, Args{L"cli"}}) {
            FakeChildren children;
            FakeConsole console{2};
            RunEffects effects(children.runner());
            effects.desktop = fake_desktop(console);
            children.results = {exit_code};
            bool ignored_while_running = false;
            children.on_start = [&](const ChildProcess&) { ignored_while_running = console_interrupts_ignored(); };
            ScopedConsoleCapture lines;
            auto code = launch_gui_with_arguments(layout, std::nullopt, arguments, effects);
            ASSERT_TRUE(code);
            EXPECT_EQ(static_cast<std::uint32_t>(*code), exit_code);
            // With install_managed(true), no arguments and {"gui", "x"} launch windowed, and only
            // "cli" shares the console.
            const bool console_form = !arguments.empty() && arguments.front() != L"gui";
            EXPECT_EQ(ignored_while_running, console_form);
            // Interrupt handling must be restored once the wait ends, in every form.
            EXPECT_FALSE(console_interrupts_ignored());
            EXPECT_EQ(lines.text(), "");
        }
    }
}

// The venv interpreter is checked before anything else. No child starts and the console is not
// released, even though the managed Python is complete.
TEST_F(LaunchTest, MissingVenvInterpreterFailsEvenWithTheManagedPythonIntact) {
    install_managed(true);
    ASSERT_TRUE(delete_file(venv_python));
    for (const Args& arguments : {Args{}, Args{L"gui"}, Args{L"cli"}}) {
        FakeChildren children;
        FakeConsole console{1};
        RunEffects effects(children.runner());
        effects.desktop = fake_desktop(console);
        auto code = launch_gui_with_arguments(layout, std::nullopt, arguments, effects);
        ASSERT_FALSE(code);
        EXPECT_EQ(render_error_chain(code.error()),
                  "Python 环境缺失（" + display_path(venv_python) + "）—— 安装不完整，请重新安装");
        EXPECT_TRUE(children.started.empty());
        EXPECT_EQ(console.released, 0);
    }
}

// Error 193 from starting the child is wrapped with a context that names the GUI or the console
// form. Ctrl+C must not stay ignored after the failure.
TEST_F(LaunchTest, StartFailureNamesTheForm) {
    install_managed(true);
    const struct {
        Args arguments;
        std::string context;
    } cases[] = {{{}, "启动 Quorrel GUI 失败"}, {{L"cli"}, "启动 Quorrel 失败"}};
    for (const auto& c : cases) {
        FakeChildren children;
        FakeConsole console{2};
        RunEffects effects(children.runner());
        effects.desktop = fake_desktop(console);
        children.results = {std::unexpected(os_error(193))};
        auto code = launch_gui_with_arguments(layout, std::nullopt, c.arguments, effects);
        ASSERT_FALSE(code);
        EXPECT_EQ(render_error_chain(code.error()), c.context + ": " + render_error_chain(os_error(193)));
        EXPECT_FALSE(console_interrupts_ignored());
    }
}

}  // namespace
