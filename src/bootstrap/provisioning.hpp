#pragma once
// One start provisions at a time. A start that finds everything in place
// goes on without the lock (it opens no file for it); any other takes the
// lock in the data folder, waiting while another start holds it, and then
// lets each step check again, so it finds done whatever the other did.
#include "bootstrap/run_layout.hpp"
#include "conventions/launcher_error.hpp"
#include "platform/file_lock.hpp"
#include "storage/source_stamp.hpp"

inline constexpr std::string_view kProvisionWaitLine = "提示：另一个启动正在准备 Python 环境，等待其完成 ...";

// uv.exe, a managed interpreter, a complete venv and, stored in it, the stamp
// of these sources (an error computing it counts as missing).
bool all_in_place(const RunLayout& layout, const Result<SourceStamp>& stamp);

// The lock, held until the result is dropped. When another start holds it,
// the wait line is printed once and the call waits for it.
Result<FileLock> hold_provision_lock(const RunLayout& layout);
