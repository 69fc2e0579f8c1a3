/*
 * Thin wrappers over the running process: its executable path, read into a buffer that grows until
 * the path fits, its id, a sleep, and an exit that flushes stdio first.
 */
#include "platform/process.hpp"

#include <windows.h>

#include <cstdio>

#include "platform/os_error.hpp"

Result<std::wstring> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // Cleared first so the ERROR_INSUFFICIENT_BUFFER test below reflects only this call.
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::unexpected(last_os_error());
        // A full buffer means the path may have been cut: grow and ask again.
        if (n < buffer.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(n);
            return buffer;
        }
        // Doubling from MAX_PATH (260): 260, 520, ... 33280, 66560; when 66560 characters still
        // fail, the loop stops with ERROR_INSUFFICIENT_BUFFER.
        if (buffer.size() >= 32768 * 2) return std::unexpected(os_error(ERROR_INSUFFICIENT_BUFFER));
        buffer.resize(buffer.size() * 2);
    }
}

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

void sleep_milliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

void exit_process(std::uint32_t code) {
    // Flushes every C stdio output stream so buffered text is written before ExitProcess ends the
    // process.
    std::fflush(nullptr);
    ExitProcess(code);
}
