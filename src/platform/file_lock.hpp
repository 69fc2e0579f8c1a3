#pragma once
// An exclusive lock on a whole file, for one process at a time. The system
// drops it when the holder's handle closes, so a process that dies mid-way
// leaves no stale lock behind, only the file.
#include <string>
#include <utility>

#include "conventions/launcher_error.hpp"
#include "platform/files.hpp"

class FileLock {
public:
    // Opens the file, creating it when absent; no lock is taken yet.
    static Result<FileLock> open(const std::wstring& path);

    // Takes the lock if it is free; false while another handle holds it.
    Result<bool> try_take();
    // Takes the lock, waiting for as long as another handle holds it.
    Status take();

    FileLock(FileLock&& other) noexcept
        : handle_(std::move(other.handle_)), held_(std::exchange(other.held_, false)) {}
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::move(other.handle_);
            held_ = std::exchange(other.held_, false);
        }
        return *this;
    }
    ~FileLock() { release(); }

private:
    explicit FileLock(FileHandle handle) : handle_(std::move(handle)) {}
    void release();

    FileHandle handle_;
    bool held_ = false;
};
