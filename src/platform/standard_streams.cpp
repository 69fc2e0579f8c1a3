/*
 * Swaps the process's standard handles for a file and the null device until restore or
 * destruction. The constructor opens both handles before changing anything, so a failure leaves
 * the streams as they were and records the error in status_. restore puts the saved handles back
 * once; the destructor restores and then closes both handles.
 */
#include "platform/standard_streams.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace {

constexpr DWORD kStreams[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

}  // namespace

StandardStreamsToFile::StandardStreamsToFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        status_ = std::unexpected(last_os_error());
        return;
    }
    HANDLE null_device =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device == INVALID_HANDLE_VALUE) {
        status_ = std::unexpected(last_os_error());
        CloseHandle(file);
        return;
    }
    // Saved before any SetStdHandle, so restore brings back exactly the previous handles.
    for (int i = 0; i < 3; ++i) saved_[i] = GetStdHandle(kStreams[i]);
    SetStdHandle(STD_INPUT_HANDLE, null_device);
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    SetStdHandle(STD_ERROR_HANDLE, file);
    file_ = file;
    null_device_ = null_device;
    redirected_ = true;
}

void StandardStreamsToFile::restore() {
    if (!redirected_) return;
    for (int i = 0; i < 3; ++i) SetStdHandle(kStreams[i], saved_[i]);
    redirected_ = false;
}

StandardStreamsToFile::~StandardStreamsToFile() {
    // A failed construction opened or swapped nothing, so there is nothing to restore or close.
    if (!status_) return;
    restore();
    CloseHandle(file_);
    CloseHandle(null_device_);
}
