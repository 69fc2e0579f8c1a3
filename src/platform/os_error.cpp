#include "platform/os_error.hpp"

#include <windows.h>

#include <string>

#include "conventions/os_error_text.hpp"
#include "platform/handle.hpp"

namespace {

// WinHTTP's texts from System32's copy, never from a winhttp.dll beside the
// exe. By its full path: Wine's data-file load looks beside the exe first
// whatever the search flags say.
HMODULE system32_winhttp() {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring path(dir, n);
    path += L"\\winhttp.dll";
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

std::wstring system_message(std::uint32_t code) {
    LocalMemory<wchar_t> buffer;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE module = nullptr;
    if (is_winhttp_code(code)) {
        module = GetModuleHandleW(L"winhttp.dll");
        if (!module) module = system32_winhttp();
    }
    flags |= module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
    DWORD n = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    if (n == 0 || !buffer) return {};
    return std::wstring(buffer.get(), n);
}

LauncherError os_error(std::uint32_t code) {
    return LauncherError::os(code, os_error_text(code, system_message(code)));
}

LauncherError last_os_error() { return os_error(GetLastError()); }
