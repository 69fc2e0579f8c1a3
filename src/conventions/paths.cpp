/*
 * Path text helpers that touch no files: join with one '\', cut at the last separator, and convert
 * wide text to UTF-8 for messages.
 */
#include "conventions/paths.hpp"

#include "conventions/utf.hpp"

std::wstring join_path(std::wstring_view dir, std::wstring_view name) {
    std::wstring out(dir);
    if (!out.empty() && out.back() != L'\\') out += L'\\';
    out += name;
    return out;
}

std::wstring parent_path(std::wstring_view path) {
    // Example: "C:\a\b" gives "C:\a" and "C:\" gives "C:".
    auto pos = path.find_last_of(L"\\/");
    if (pos == std::wstring_view::npos) return {};
    return std::wstring(path.substr(0, pos));
}

std::string display_path(std::wstring_view path) { return to_utf8(path); }
