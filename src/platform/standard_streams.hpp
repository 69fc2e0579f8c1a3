#pragma once
// Pointing the launcher's own standard streams somewhere for a while, so that
// a child started with inherited streams writes there by itself.
#include <string>

#include "conventions/launcher_error.hpp"

// While alive: standard output and error are one file, created afresh (or
// emptied), and standard input is the null device. The file is shared for
// reading only, so nobody deletes it or writes into it while a process may
// still hold it. On destruction the previous handles are back and the
// launcher's copies closed; the children keep theirs.
class StandardStreamsToFile {
public:
    explicit StandardStreamsToFile(const std::wstring& path);
    ~StandardStreamsToFile();
    StandardStreamsToFile(const StandardStreamsToFile&) = delete;
    StandardStreamsToFile& operator=(const StandardStreamsToFile&) = delete;

    // Whether the file is in place; on failure nothing was changed.
    const Status& status() const { return status_; }

private:
    void* file_ = nullptr;
    void* null_device_ = nullptr;
    void* saved_[3] = {};
    Status status_;
};
