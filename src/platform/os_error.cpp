#include "platform/os_error.hpp"

#include <windows.h>

#include <string>

#include "conventions/os_error_text.hpp"

std::wstring system_message(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE module = nullptr;
    if (is_winhttp_code(code)) {
        module = GetModuleHandleW(L"winhttp.dll");
        if (!module) module = LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    flags |= module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
    DWORD n = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (n && buffer) text.assign(buffer, n);
    if (buffer) LocalFree(buffer);
    return text;
}

LauncherError os_error(std::uint32_t code) { return LauncherError::os(code, os_error_text(code, system_message(code))); }

LauncherError last_os_error() { return os_error(GetLastError()); }
