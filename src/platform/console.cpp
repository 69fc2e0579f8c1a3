/*
 * Writes UTF-8 to standard error: a console gets it as UTF-16 through WriteConsoleW, while a
 * redirected handle gets the raw bytes.
 */
#include "platform/console.hpp"

#include <windows.h>

#include "conventions/utf.hpp"

void write_stderr(std::string_view utf8) {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which tells the two cases apart.
    if (GetConsoleMode(h, &mode)) {
        // The console shows wide text correctly whatever its code page.
        std::wstring wide = to_wide(utf8);
        DWORD written = 0;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}
