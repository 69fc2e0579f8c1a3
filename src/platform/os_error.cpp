#include "platform/os_error.hpp"

#include <windows.h>

#include <string>

#include "platform/utf.hpp"

namespace {

// WinHTTP's codes (12000-12199) have no text in the system table.
bool is_winhttp_code(std::uint32_t code) { return code >= 12000 && code < 12200; }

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
    while (!text.empty() && is_unicode_white_space(static_cast<char16_t>(text.back()))) text.pop_back();
    return text;
}

}  // namespace

LauncherError os_error(std::uint32_t code) {
    std::string message = to_utf8(system_message(code));
    if (message.empty()) message = "Unknown error";
    return LauncherError::os(code, message + " (os error " + std::to_string(code) + ")");
}

LauncherError last_os_error() { return os_error(GetLastError()); }
