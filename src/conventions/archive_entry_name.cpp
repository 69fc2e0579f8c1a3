/*
 * Turns zip entry names into Windows relative paths or refuses them, and tells link entries apart.
 * checked_entry_path strips one trailing separator as the directory mark and splits on either
 * slash. It refuses any bad part and joins the rest with '\'. The helpers test device names and
 * characters.
 */
#include "conventions/archive_entry_name.hpp"

#include <array>

#include "conventions/ascii.hpp"
#include "conventions/utf.hpp"

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// Windows opens the device whatever extension follows the name.
bool is_device_name(std::string_view part) {
    // Only the text before the first dot counts, with trailing spaces dropped, so "nul .txt"
    // becomes "NUL".
    std::string base = upper(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static constexpr std::array<std::string_view, 6> plain{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (auto d : plain) {
        if (base == d) return true;
    }
    // Any ASCII digit passes, so "COM0" and "LPT0" are refused along with "COM1" to "LPT9".
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && is_ascii_digit(base[3])) {
        return true;
    }
    // COM and LPT with a superscript digit (UTF-8 of U+00B9, U+00B2, U+00B3).
    if (base.size() == 5 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] == '\xC2' &&
        (base[4] == '\xB9' || base[4] == '\xB2' || base[4] == '\xB3')) {
        return true;
    }
    return false;
}

bool allowed_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Control characters and DEL are refused.
    if (u < 0x20 || u == 0x7F) return false;
    for (char bad : std::string_view("<>:\"|?*")) {
        if (c == bad) return false;
    }
    return true;
}

}  // namespace

std::optional<EntryPath> checked_entry_path(std::string_view name) {
    if (name.empty() || !is_valid_utf8(name)) return std::nullopt;
    EntryPath out;
    // Only one trailing separator is stripped here.
    if (name.back() == '/' || name.back() == '\\') {
        out.directory = true;
        name.remove_suffix(1);
    }
    if (name.empty()) return std::nullopt;
    while (!name.empty()) {
        const std::size_t cut = name.find_first_of("/\\");
        const std::string_view part = name.substr(0, cut);
        name = cut == std::string_view::npos ? std::string_view{} : name.substr(cut + 1);
        // An empty part is a leading slash (absolute) or a doubled one.
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        // A separator with nothing after it is refused; for example "a//" keeps "a/" after the
        // strip and fails here.
        if (cut != std::string_view::npos && name.empty()) return std::nullopt;
        for (char c : part) {
            if (!allowed_char(c)) return std::nullopt;
        }
        // For example "x.", "x " and "aux.txt" are all refused.
        if (part.back() == '.' || part.back() == ' ' || is_device_name(part)) return std::nullopt;
        if (!out.relative.empty()) out.relative += '\\';
        out.relative += part;
    }
    return out;
}

bool is_link_entry(std::uint16_t made_by, std::uint32_t external_attributes) {
    constexpr std::uint32_t kReparsePoint = 0x400;
    if (external_attributes & kReparsePoint) return true;
    // Unix: the mode in the high half, S_IFLNK.
    return (made_by >> 8) == 3 && ((external_attributes >> 16) & 0170000) == 0120000;
}
