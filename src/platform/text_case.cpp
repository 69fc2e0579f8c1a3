/*
 * Upper-cases a UTF-16 string with the invariant-locale mapping in two LCMapStringEx calls: the
 * first asks for the output length, the second fills a buffer of that length.
 */
#include "platform/text_case.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

Result<std::wstring> upper_case_invariant(std::wstring_view text) {
    // An empty view returns an empty string without calling the OS.
    if (text.empty()) return std::wstring();
    const int length = static_cast<int>(text.size());
    // Upper-casing keeps the length in UTF-16 units; asking first costs nothing.
    int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), length, nullptr, 0, nullptr, nullptr, 0);
    if (n <= 0) return std::unexpected(last_os_error());
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), length, out.data(), n, nullptr, nullptr, 0);
    if (n <= 0) return std::unexpected(last_os_error());
    out.resize(static_cast<std::size_t>(n));
    return out;
}
