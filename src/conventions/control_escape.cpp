/*
 * Rewrites text for one console line. After invalid UTF-8 is replaced, each C0, DEL, C1, U+2028
 * and U+2029 character becomes a hex escape, and a backslash is doubled only where it could start
 * one. has_controls runs the same test without building the text.
 */
#include "conventions/control_escape.hpp"

#include "conventions/ascii.hpp"
#include "conventions/utf.hpp"

namespace {

unsigned byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// The code point at `i` when it is one to escape, with its length in bytes
// (valid UTF-8 in); a length of 0 otherwise.
std::size_t escaped_at(std::string_view text, std::size_t i, unsigned& code_point) {
    const unsigned b = byte_at(text, i);
    if (b < 0x20 || b == 0x7F) {
        code_point = b;
        return 1;
    }
    // 0xC2 followed by 0x80-0x9F encodes U+0080-U+009F, and the second byte equals the code point.
    if (b == 0xC2 && i + 1 < text.size() && byte_at(text, i + 1) <= 0x9F) {
        code_point = byte_at(text, i + 1);  // C1: U+0080-U+009F
        return 2;
    }
    if (b == 0xE2 && i + 2 < text.size() && byte_at(text, i + 1) == 0x80 &&
        (byte_at(text, i + 2) == 0xA8 || byte_at(text, i + 2) == 0xA9)) {
        // E2 80 A8 gives 0x2000 + 0x28 = 0x2028.
        code_point = 0x2000 + (byte_at(text, i + 2) & 0x3F);  // U+2028, U+2029
        return 3;
    }
    return 0;
}

bool begins_escape(std::string_view text, std::size_t i) {
    if (i >= text.size()) return false;
    unsigned unused;
    // True when the byte at i, placed after a backslash, would make the pair read as an escape or
    // as its start.
    return text[i] == 'x' || text[i] == 'u' || text[i] == '\\' || escaped_at(text, i, unused) > 0;
}

}  // namespace

std::string escape_controls(std::string_view utf8) {
    const std::string text = utf8_lossy(utf8);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned code_point = 0;
        if (std::size_t length = escaped_at(text, i, code_point)) {
            // Length 1 means a C0 or DEL byte, which two hex digits hold; the two- and three-byte
            // forms need four.
            out += length == 1 ? "\\x" : "\\u";
            append_hex(out, code_point, length == 1 ? 2 : 4);
            i += length;
            continue;
        }
        // "\x" becomes "\\x", while "a\b" keeps its single backslash.
        if (text[i] == '\\' && begins_escape(text, i + 1)) out += '\\';
        out += text[i++];
    }
    return out;
}

bool has_controls(std::string_view utf8) {
    const std::string text = utf8_lossy(utf8);
    unsigned unused = 0;
    // Testing every byte offset is enough, because continuation bytes never match the lead bytes
    // escaped_at tests.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (escaped_at(text, i, unused) > 0) return true;
    }
    return false;
}
