#include "platform/os_error.hpp"

#include <windows.h>

#include <string>

#include "platform/utf.hpp"

namespace {

// WinHTTP's codes (12000-12199) have no text in the system table.
bool is_winhttp_code(std::uint32_t code) { return code >= 12000 && code < 12200; }

// Wine's winhttp.dll carries no message table; these are the texts Windows
// shows, so an error never renders without words.
const char* winhttp_fallback(std::uint32_t code) {
    switch (code) {
        case 12001: return "No more handles could be generated at this time.";
        case 12002: return "The operation timed out.";
        case 12004: return "An internal error occurred in the Microsoft Windows HTTP Services.";
        case 12005: return "The URL is invalid.";
        case 12006: return "The URL does not use a recognized protocol.";
        case 12007: return "The server name or address could not be resolved.";
        case 12009: return "A requested option is invalid.";
        case 12015: return "The login attempt failed.";
        case 12017: return "The operation has been canceled.";
        case 12018: return "The handle supplied is not of the correct type.";
        case 12019: return "The handle is in the wrong state for the requested operation.";
        case 12029: return "A connection with the server could not be established.";
        case 12030: return "The connection with the server was terminated abnormally.";
        case 12037: return "The date in the certificate is invalid or has expired.";
        case 12038: return "The host name in the certificate is invalid or does not match.";
        case 12044: return "The server requires a client certificate.";
        case 12045: return "The certificate authority is invalid or incorrect.";
        case 12057: return "The revocation check failed.";
        case 12150: return "The requested header could not be located.";
        case 12152: return "The server returned an invalid or unrecognized response.";
        case 12156: return "The redirect failed.";
        case 12157: return "An error occurred in the secure channel support.";
        case 12169: return "The certificate is invalid.";
        case 12170: return "The certificate has been revoked.";
        case 12175: return "A security error occurred.";
        default: return "A WinHTTP error occurred.";
    }
}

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
    if (message.empty()) message = is_winhttp_code(code) ? winhttp_fallback(code) : "Unknown error";
    return LauncherError::os(code, message + " (os error " + std::to_string(code) + ")");
}

LauncherError last_os_error() { return os_error(GetLastError()); }
