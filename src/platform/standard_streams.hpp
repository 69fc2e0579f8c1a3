#pragma once
// Pointing the launcher's own standard streams somewhere for a while, so that
// a child started with inherited streams writes there by itself.
#include <string>

#include "conventions/launcher_error.hpp"

// From construction: standard output and error are one file, created afresh
// (or emptied), and standard input is the null device. The file is shared
// for reading only, so nobody deletes it or writes into it while it is held.
// restore() (or destruction) brings the previous handles back; the launcher
// holds the file until destruction, the children keep their own copies.
class StandardStreamsToFile {
public:
    explicit StandardStreamsToFile(const std::wstring& path);
    ~StandardStreamsToFile();
    StandardStreamsToFile(const StandardStreamsToFile&) = delete;
    StandardStreamsToFile& operator=(const StandardStreamsToFile&) = delete;

    // Whether the file is in place; on failure nothing was changed.
    const Status& status() const { return status_; }
    // The launcher's own handles back, before anything that may start a
    // process of its own (under Wine, user32 may start the desktop process,
    // which would get copies of the standard handles and keep the file).
    void restore();

private:
    void* file_ = nullptr;
    void* null_device_ = nullptr;
    void* saved_[3] = {};
    bool redirected_ = false;
    Status status_;
};
