#include "conventions/long_path.hpp"

namespace {

constexpr std::wstring_view kVerbatim = L"\\\\?\\";

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool is_ascii_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

wchar_t ascii_upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool equals_ignoring_ascii_case(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

// The Win32 layer opens a device for these names in any folder, whatever
// follows a dot and with spaces before it: "nul", "COM1.txt", "con .log".
bool is_device_name(std::wstring_view name) {
    std::wstring_view base = name.substr(0, name.find_first_of(L".:"));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    for (std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (equals_ignoring_ascii_case(base, device)) return true;
    }
    if (base.size() != 4) return false;
    const wchar_t digit = base[3];
    const bool numbered =
        (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    return numbered && (equals_ignoring_ascii_case(base.substr(0, 3), L"COM") ||
                        equals_ignoring_ascii_case(base.substr(0, 3), L"LPT"));
}

// A name that the plain form does not reach as written: the Win32 layer
// strips a trailing dot or space and turns a device name into the device.
bool plain_form_alters(std::wstring_view name) {
    return (!name.empty() && (name.back() == L'.' || name.back() == L' ')) || is_device_name(name);
}

bool has_reserved_character(std::wstring_view name) {
    for (wchar_t c : name) {
        if (c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) return true;
    }
    return false;
}

// The text up to the next separator, and the position after it.
std::wstring_view next_component(std::wstring_view text, std::size_t& at) {
    std::size_t end = at;
    while (end < text.size() && !is_separator(text[end])) ++end;
    std::wstring_view part = text.substr(at, end - at);
    at = end + 1;
    return part;
}

}  // namespace

std::wstring extended_length_path(std::wstring_view path, std::size_t limit) {
    if (path.size() < limit || path.size() < 2) return std::wstring(path);

    std::wstring out;
    std::size_t at = 0;
    if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == L':' && is_separator(path[2])) {
        out = std::wstring(kVerbatim) + path[0] + L':';
        at = 3;
    } else if (is_separator(path[0]) && is_separator(path[1])) {
        at = 2;
        const std::wstring_view server = next_component(path, at);
        const std::wstring_view share = next_component(path, at);
        // "\\?\", "\\.\" and their '/' spellings are device paths, not shares.
        if (server.empty() || share.empty() || server == L"?" || server == L"." || plain_form_alters(server) ||
            plain_form_alters(share)) {
            return std::wstring(path);
        }
        out = std::wstring(kVerbatim) + L"UNC\\" + std::wstring(server) + L'\\' + std::wstring(share);
    } else {
        return std::wstring(path);  // relative, drive-relative ("C:x") or rooted ("\x", "\??\x")
    }

    // Resolved as the Win32 layer resolves the plain form, which is purely
    // textual: ".." never climbs above the drive or the share.
    const std::size_t root = out.size();
    while (at <= path.size()) {
        const std::wstring_view part = next_component(path, at);
        if (part.empty() || part == L".") continue;
        if (part == L"..") {
            const std::size_t last = out.rfind(L'\\');
            out.resize(last == std::wstring::npos || last < root ? root : last);
            continue;
        }
        if (plain_form_alters(part)) return std::wstring(path);
        out += L'\\';
        out += part;
    }
    if (out.size() == root || is_separator(path.back())) out += L'\\';
    return out;
}

std::wstring plain_form_path(std::wstring_view path) {
    const std::wstring unchanged(path);
    if (!path.starts_with(kVerbatim)) return unchanged;
    const std::wstring_view rest = path.substr(kVerbatim.size());

    std::wstring plain;
    std::wstring_view tail;
    std::size_t root_names = 0;  // leading components that must be there: server and share
    if (rest.size() >= 3 && is_ascii_letter(rest[0]) && rest[1] == L':' && rest[2] == L'\\') {
        plain = rest.substr(0, 3);
        tail = rest.substr(3);
    } else if (rest.size() >= 4 && equals_ignoring_ascii_case(rest.substr(0, 4), L"UNC\\")) {
        plain = L"\\\\";
        tail = rest.substr(4);
        root_names = 2;
    } else {
        return unchanged;  // a volume GUID, a device, a drive without its root folder
    }
    // '/' is a character of a name here, and no name may hold one.
    if (tail.find(L'/') != std::wstring_view::npos) return unchanged;

    std::size_t names = 0;
    std::size_t at = 0;
    while (at <= tail.size()) {
        const std::wstring_view part = next_component(tail, at);
        // One trailing separator reads the same in both forms.
        if (part.empty() && at > tail.size() && names >= root_names) break;
        if (part.empty() || part == L"." || part == L".." || plain_form_alters(part) || has_reserved_character(part)) {
            return unchanged;
        }
        ++names;
    }
    if (names < root_names) return unchanged;
    plain += tail;
    if (plain.size() >= kMaxPath) return unchanged;
    return plain;
}
