/*
 * Starts the application as `python -m <module>` and returns its exit code. A windowed start (no
 * arguments, or "gui" first) runs the base interpreter's pythonw.exe with no window and null
 * streams, and points it at the venv through __PYVENV_LAUNCHER__. When the build supplies
 * run_windowed, that part does the waiting. Any other start, or a managed Python without
 * pythonw.exe, runs the venv's python.exe on the shared console under an interrupt guard. Every
 * path ends in wait_for_application, which adds context only to a failed start.
 */
#include "bootstrap/gui_launch.hpp"

#include "bootstrap/app_descriptor.hpp"
#include "bootstrap/python_env.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/command_line.hpp"
#include "platform/console_control.hpp"
#include "platform/files.hpp"

namespace {

// A bare start becomes `-m <module> gui`; given arguments follow the module unchanged.
std::vector<std::wstring> module_arguments(const std::vector<std::wstring>& arguments) {
    std::vector<std::wstring> out{L"-m", std::wstring(kAppModuleW)};
    if (arguments.empty()) {
        out.emplace_back(L"gui");
    } else {
        out.insert(out.end(), arguments.begin(), arguments.end());
    }
    return out;
}

// The base interpreter's pythonw.exe, when the managed Python has one.
std::optional<std::wstring> base_windowed_interpreter(const std::wstring& managed_python_dir) {
    // No managed Python, or no pythonw.exe beside its python.exe, gives nullopt, and the caller
    // falls back to the venv's console interpreter.
    auto python = find_managed_python(managed_python_dir);
    if (!python) return std::nullopt;
    std::wstring pythonw = join_path(parent_path(*python), L"pythonw.exe");
    if (!path_exists(pythonw)) return std::nullopt;
    return pythonw;
}

Result<std::int32_t> wait_for_application(const ChildProcess& child, const ChildRunner& run_child,
                                          const std::string& failure_context) {
    // Only a failure to start or wait gets `failure_context`; any exit code, nonzero included,
    // comes back as a value, cast to signed 32 bits.
    auto code = run_child(child);
    if (!code) return std::unexpected(std::move(code.error()).with_context(failure_context));
    return static_cast<std::int32_t>(*code);
}

}  // namespace

Result<std::int32_t> launch_gui(const RunLayout& layout, const std::optional<std::string>& version,
                                const RunEffects& effects, const LauncherParts& parts) {
    return launch_gui_with_arguments(layout, version, own_arguments(), effects, parts);
}

Result<std::int32_t> launch_gui_with_arguments(const RunLayout& layout, const std::optional<std::string>& version,
                                               const std::vector<std::wstring>& arguments, const RunEffects& effects,
                                               const LauncherParts& parts) {
    const std::wstring& venv_python = layout.venv_python;
    // Checked first, so a missing venv gives the reinstall message rather than a failed process
    // start.
    if (!path_exists(venv_python)) {
        return std::unexpected(
            LauncherError::message("Python 环境缺失（" + display_path(venv_python) + "）—— 安装不完整，请重新安装"));
    }

    ChildProcess child;
    child.arguments = module_arguments(arguments);
    if (version) set_child_env(child, L"KESTROVA_APP_VERSION", to_wide(*version));
    const std::string name(kApp.display_name);

    // Only a bare start or an explicit "gui" first argument is windowed; any other subcommand
    // stays on the console.
    const bool windowed = arguments.empty() || arguments.front() == L"gui";
    if (windowed) {
        if (auto pythonw = base_windowed_interpreter(layout.managed_python_dir)) {
            // The console is let go only when no other process shares it; a shell that started the
            // launcher keeps it.
            if (effects.desktop.console_process_count() == 1) effects.desktop.release_console();
            child.program = *pythonw;
            set_child_env(child, L"__PYVENV_LAUNCHER__", layout.venv_pythonw);
            child.creation_flags = kCreateNoWindow;
            child.streams = ChildStreams::NullDevice;
            // No console is shared with it, so Ctrl+C only ends our wait.
            const std::string context = "启动 " + name + " GUI 失败";
            if (parts.run_windowed) {
                auto run = [&](const ChildProcess& started) {
                    return wait_for_application(started, effects.run_child, context);
                };
                // `run` borrows the lambda above for this one call only, so the lambda must
                // outlive the call, which it does as a local here.
                return parts.run_windowed(std::move(child), layout, run, effects.desktop);
            }
            return wait_for_application(child, effects.run_child, context);
        }
    }
    // Reached for console starts and for windowed ones without pythonw.exe.
    child.program = venv_python;
    // Ctrl+C reaches the application on the shared console; it decides, and
    // its exit code must come back.
    ConsoleInterruptGuard guard;
    // The guard lives until this return, so it covers the whole wait.
    return wait_for_application(child, effects.run_child, "启动 " + name + " 失败");
}
