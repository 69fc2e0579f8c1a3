#include "conventions/file_url.hpp"

#include "conventions/ascii.hpp"
#include "conventions/utf.hpp"

namespace {

bool unreserved(unsigned char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string encoded(std::wstring_view path) {
    std::string out;
    for (unsigned char c : to_utf8(path)) {
        // Both separators become '/', so "a\b" and "a/b" encode the same.
        if (c == '\\' || c == '/') {
            out += '/';
        } else if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            std::string hex;
            append_hex(hex, c, 2);
            out += '%';
            // The digits are upper-cased here, so a byte 0xE9 reads "%E9".
            for (char h : hex) out += ascii_upper(h);
        }
    }
    return out;
}

}  // namespace

std::string file_url(std::wstring_view path) {
    if (path.starts_with(LR"(\\?\UNC\)")) return "file://" + encoded(path.substr(8));
    if (path.starts_with(LR"(\\?\)")) path.remove_prefix(4);
    if (path.starts_with(LR"(\\)")) return "file://" + encoded(path.substr(2));
    if (path.size() >= 2 && path[1] == L':' && is_ascii_letter(path[0])) {
        // The colon stays: uv reads "/C:/" as the drive, not "/C%3A/".
        return "file:///" + std::string(1, static_cast<char>(path[0])) + ":" + encoded(path.substr(2));
    }
    std::string rest = encoded(path);
    return rest.starts_with('/') ? "file://" + rest : "file:///" + rest;
}
