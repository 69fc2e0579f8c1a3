#pragma once
// One start provisions at a time. A start that finds everything in place
// goes on without a lock (it opens no file for one); any other takes the
// lock in its data folder, waiting while another start holds it, and then
// lets each step check again, so it finds done whatever the other did.
// uv and the managed Python live in the shared folder, which other installs
// on the drive use too: fetching them also takes the shared folder's lock.
#include <optional>
#include <string>

#include "bootstrap/run_layout.hpp"
#include "conventions/launcher_error.hpp"
#include "platform/file_lock.hpp"
#include "storage/source_stamp.hpp"

inline constexpr std::string_view kProvisionWaitLine = "提示：另一个启动正在准备 Python 环境，等待其完成 ...";

// uv.exe, a managed interpreter, a complete venv and, stored in it, the stamp
// of these sources (an error computing it counts as missing).
bool all_in_place(const RunLayout& layout, const Result<SourceStamp>& stamp);

// uv.exe and a managed interpreter: what the shared lock guards.
bool shared_steps_in_place(const RunLayout& layout);

// The two locks of a start, always taken in one order: the install's own,
// then the shared folder's. A start holding the shared one never waits for
// an install's lock, so two installs cannot wait for each other. Whoever
// waits, on one lock or both, prints the wait line once.
class ProvisionLocks {
public:
    explicit ProvisionLocks(const RunLayout& layout) : layout_(layout) {}

    Status hold_install();
    // Takes the install's lock first when it is not held yet.
    Status hold_shared();
    void release_shared() { shared_.reset(); }
    void release() {
        shared_.reset();
        install_.reset();
    }
    bool holds_install() const { return install_.has_value(); }
    bool holds_shared() const { return shared_.has_value(); }

private:
    Result<FileLock> hold(const std::wstring& path);

    const RunLayout& layout_;
    bool said_waiting_ = false;
    std::optional<FileLock> install_;
    std::optional<FileLock> shared_;
};
