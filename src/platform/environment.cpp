/*
 * Reads the process environment through the wide Windows calls: single values with a growing
 * buffer, the whole block as entries, and names compared ordinally without regard to case.
 */
#include "platform/environment.hpp"

#include <windows.h>

#include "conventions/environment_block.hpp"
#include "conventions/utf.hpp"

std::optional<std::wstring> env_var_wide(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        // The error is cleared first because an empty value also returns 0, and only the error
        // code tells it apart from an unset variable.
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();
        }
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        // The buffer was too small: n is the size needed including the terminator, so the next try
        // fits unless the value grew in the meantime.
        value.resize(n);
    }
}

std::optional<std::string> env_var(const wchar_t* name) {
    auto value = env_var_wide(name);
    if (!value) return std::nullopt;
    return to_utf8_strict(*value);
}

std::vector<std::wstring> environment_entries() {
    std::vector<std::wstring> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return entries;
    for (const wchar_t* p = block; *p; p += entries.back().size() + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(block);
    return entries;
}

int compare_env_names(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) -
           CSTR_EQUAL;
}

std::optional<std::wstring> env_var_name(const wchar_t* name) {
    for (const auto& entry : environment_entries()) {
        std::wstring_view entry_name = environment_entry_name(entry);
        if (compare_env_names(entry_name, name) == 0) return std::wstring(entry_name);
    }
    return std::nullopt;
}
