#include "bootstrap/dependencies.hpp"

#include "bootstrap/console_lines.hpp"
#include "bootstrap/uv_runner.hpp"
#include "conventions/file_url.hpp"
#include "conventions/lock_file.hpp"
#include "conventions/long_path.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"

namespace {

using Command = std::vector<std::wstring>;

// Without a lock, uv resolves the application's ranges against the index of
// the attempt. With one, the attempt installs exactly the locked files,
// checked by hash whichever index serves them, then the application alone.
Result<std::vector<Command>> install_commands(const std::wstring& app_dir, const std::wstring& venv_python,
                                              const std::vector<std::wstring>& link_mode) {
    // Build back-ends and compilers mishandle the \\?\ prefix that the
    // canonical folder carries; the stamp keeps the text as found.
    const std::wstring project = plain_form_path(app_dir);
    const std::wstring lock = join_path(app_dir, kLockFileName);
    std::vector<Command> commands;
    if (!path_exists(lock)) {
        commands.push_back({L"pip", L"install", L"--python", venv_python, project});
    } else {
        auto text = read_file(lock);
        if (!text) return std::unexpected(std::move(text.error()).with_context("读取 " + display_path(lock) + " 失败"));
        if (lock_has_requirements(*text)) {
            commands.push_back({L"pip", L"sync", L"--python", venv_python, L"--require-hashes", plain_form_path(lock)});
        }
        commands.push_back({L"pip", L"install", L"--python", venv_python, L"--no-deps", project});
    }
    // After "--python <venv python>": uv takes it anywhere after the subcommand.
    for (Command& command : commands) command.insert(command.begin() + 4, link_mode.begin(), link_mode.end());
    return commands;
}

// Each command served from the bundle's wheels alone, the flags right after
// "--python <venv python>". uv splits --find-links at commas, so the folder
// goes as a file: URL, in which a comma is percent-encoded.
std::vector<Command> offline(std::vector<Command> commands, const std::wstring& wheels) {
    const std::wstring location = to_wide(file_url(wheels));
    for (Command& command : commands) {
        command.insert(command.begin() + 4, {L"--offline", L"--no-index", L"--find-links", location});
    }
    return commands;
}

}  // namespace

bool stamp_current(const RunLayout& layout, const SourceStamp& stamp) {
    auto stored = read_file(layout.stamp_file);
    // The stamp is UTF-8, so an equal stored text is too.
    return stored && *stored == stamp.text();
}

Status ensure_dependencies(const UvSetup& uv, const std::wstring& app_dir, const RunLayout& layout) {
    return ensure_dependencies(uv, app_dir, layout, compute_source_stamp(app_dir));
}

Status ensure_dependencies(const UvSetup& uv, const std::wstring& app_dir, const RunLayout& layout,
                           const Result<SourceStamp>& computed) {
    if (!computed) return std::unexpected(computed.error());
    if (stamp_current(layout, *computed)) return {};
    const std::string stamp = computed->text();
    const std::wstring& stamp_file = layout.stamp_file;

    auto commands = install_commands(app_dir, layout.venv_python,
                                     link_mode_arguments(uv.effects.link_mode, uv.uv_cache_dir, layout.venv_dir));
    if (!commands) return std::unexpected(std::move(commands.error()));
    print_tagged("正在安装依赖（首次运行或 app 源码变化）...");
    bool from_bundle = false;
    if (uv.bundle && path_exists(uv.bundle->wheels_dir())) {
        print_tagged("使用随附文件安装依赖 ...");
        from_bundle = run_bundle_attempt(uv, offline(*commands, uv.bundle->wheels_dir()), std::nullopt, "安装依赖");
    }
    if (!from_bundle) {
        if (auto installed = run_uv_step(uv, *commands, "安装依赖", UvReach::Index); !installed) return installed;
    }
    if (auto written = write_file(stamp_file, stamp); !written) return written;
    print_tagged("依赖安装完成");
    return {};
}
