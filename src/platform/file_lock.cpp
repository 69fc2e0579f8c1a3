#include "platform/file_lock.hpp"

#include <windows.h>

#include "conventions/long_path.hpp"
#include "platform/os_error.hpp"

namespace {

// The whole file, however long it ever grows.
constexpr DWORD kAllLow = MAXDWORD;
constexpr DWORD kAllHigh = MAXDWORD;

}  // namespace

Result<FileLock> FileLock::open(const std::wstring& path) {
    // Full sharing: the lock, not the open, is what excludes the others.
    HANDLE h = CreateFileW(extended_length_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
    return FileLock(FileHandle(h));
}

Result<bool> FileLock::try_take() {
    OVERLAPPED at{};
    if (LockFileEx(handle_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kAllLow, kAllHigh, &at)) {
        held_ = true;
        return true;
    }
    const DWORD err = GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return false;
    return std::unexpected(os_error(err));
}

Status FileLock::take() {
    OVERLAPPED at{};
    if (!LockFileEx(handle_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, kAllLow, kAllHigh, &at)) {
        return std::unexpected(last_os_error());
    }
    held_ = true;
    return {};
}

void FileLock::release() {
    if (!held_) return;
    OVERLAPPED at{};
    // Closing drops it too, but only "when resources allow"; unlocking now
    // lets a waiting start go on at once.
    UnlockFileEx(handle_.get(), 0, kAllLow, kAllHigh, &at);
    held_ = false;
}
