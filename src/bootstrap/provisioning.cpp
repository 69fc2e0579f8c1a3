#include "bootstrap/provisioning.hpp"

#include "bootstrap/console_lines.hpp"
#include "bootstrap/dependencies.hpp"
#include "bootstrap/python_env.hpp"
#include "conventions/paths.hpp"
#include "platform/files.hpp"

bool all_in_place(const RunLayout& layout, const Result<SourceStamp>& stamp) {
    return path_exists(layout.uv_exe) && find_managed_python(layout.managed_python_dir) && venv_complete(layout) &&
           stamp && stamp_current(layout, *stamp);
}

Result<FileLock> hold_provision_lock(const RunLayout& layout) {
    const std::wstring& path = layout.provision_lock_file;
    auto failed = [&](LauncherError error) {
        return std::unexpected(std::move(error).with_context("无法锁定 " + display_path(path)));
    };
    auto lock = FileLock::open(path);
    if (!lock) return failed(std::move(lock.error()));
    auto taken = lock->try_take();
    if (!taken) return failed(std::move(taken.error()));
    if (!*taken) {
        print_plain(std::string(kProvisionWaitLine));
        if (auto waited = lock->take(); !waited) return failed(std::move(waited.error()));
    }
    return std::move(*lock);
}
