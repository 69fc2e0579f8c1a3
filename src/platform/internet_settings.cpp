/*
 * Reads the per-user proxy values from the registry under HKEY_CURRENT_USER: one DWORD flag and
 * two strings, each read on its own, so a missing or mistyped value leaves only its own field at
 * the default.
 */
#include "platform/internet_settings.hpp"

#include <windows.h>

#include "conventions/utf.hpp"

namespace {

std::string string_value(const wchar_t* key, const wchar_t* name) {
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
        return {};
    }
    // The first call reports the size in bytes, terminator included; one spare wide character of
    // room is added, so 20 bytes gives a buffer of 11 characters.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
        return {};
    }
    // Cuts at the first null, dropping the terminator and the spare slot, so to_utf8 sees only the
    // text.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return to_utf8(value);
}

}  // namespace

InternetSettingsProxy read_internet_settings_proxy(const wchar_t* key) {
    InternetSettingsProxy proxy;
    DWORD enabled = 0;
    DWORD bytes = sizeof enabled;
    // On a missing value or one of another type, enabled stays false.
    if (RegGetValueW(HKEY_CURRENT_USER, key, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &enabled, &bytes) ==
        ERROR_SUCCESS) {
        proxy.enabled = enabled != 0;
    }
    proxy.server = string_value(key, L"ProxyServer");
    proxy.override_list = string_value(key, L"ProxyOverride");
    return proxy;
}
