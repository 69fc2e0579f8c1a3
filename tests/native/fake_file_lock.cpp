// One process only: the lock is always free. The file is made, as the real
// open makes it.
#include "platform/file_lock.hpp"

Result<FileLock> FileLock::open(const std::wstring& path) {
    if (!path_exists(path)) {
        if (auto made = write_file(path, ""); !made) return std::unexpected(std::move(made.error()));
    }
    return FileLock(FileHandle());
}

Result<bool> FileLock::try_take() {
    held_ = true;
    return true;
}

Status FileLock::take() {
    held_ = true;
    return {};
}

void FileLock::release() { held_ = false; }
