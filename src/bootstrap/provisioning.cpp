/*
 * Decides whether provisioning can be skipped, and takes the install and shared locks in a fixed
 * order, waiting while another start holds either. hold_shared always takes the install lock
 * first. hold prints the wait line at most once for each ProvisionLocks.
 */
#include "bootstrap/provisioning.hpp"

#include "bootstrap/console_lines.hpp"
#include "bootstrap/dependencies.hpp"
#include "bootstrap/python_env.hpp"
#include "conventions/paths.hpp"
#include "platform/files.hpp"

bool all_in_place(const RunLayout& layout, const Result<SourceStamp>& stamp) {
    // A stamp that failed to compute counts as not current, so provisioning runs.
    return shared_steps_in_place(layout) && venv_complete(layout) && stamp && stamp_current(layout, *stamp);
}

bool shared_steps_in_place(const RunLayout& layout) {
    return path_exists(layout.uv_exe) && find_managed_python(layout.managed_python_dir).has_value();
}

Status ProvisionLocks::hold_install() {
    // Asking for a lock already held does nothing, so each step may ask.
    if (install_) return {};
    auto lock = hold(layout_.provision_lock_file);
    if (!lock) return std::unexpected(std::move(lock.error()));
    install_ = std::move(*lock);
    return {};
}

Status ProvisionLocks::hold_shared() {
    if (shared_) return {};
    // Install lock first, so every start takes the two locks in the same order.
    if (auto held = hold_install(); !held) return held;
    // The private fallback folder is made only by the first step that needs it.
    if (auto made = create_directories(layout_.shared_base_dir); !made) {
        return std::unexpected(std::move(made.error()).with_context("无法锁定 " + display_path(layout_.shared_lock_file)));
    }
    auto lock = hold(layout_.shared_lock_file);
    if (!lock) return std::unexpected(std::move(lock.error()));
    shared_ = std::move(*lock);
    return {};
}

Result<FileLock> ProvisionLocks::hold(const std::wstring& path) {
    auto failed = [&](LauncherError error) {
        return std::unexpected(std::move(error).with_context("无法锁定 " + display_path(path)));
    };
    auto lock = FileLock::open(path);
    if (!lock) return failed(std::move(lock.error()));
    // try_take first, so the wait line prints only when another start really holds the lock; take
    // then blocks.
    auto taken = lock->try_take();
    if (!taken) return failed(std::move(taken.error()));
    if (!*taken) {
        // std::exchange sets the flag and returns its old value, so only the first wait prints.
        if (!std::exchange(said_waiting_, true)) print_plain(std::string(kProvisionWaitLine));
        if (auto waited = lock->take(); !waited) return failed(std::move(waited.error()));
    }
    return std::move(*lock);
}
