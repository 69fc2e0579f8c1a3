/*
 * Converts text between UTF-8 bytes and UTF-16 wide strings, checks UTF-8, and trims Unicode white
 * space. decode_one reads one scalar and reports how many bytes it consumed. walk_utf8 and
 * walk_utf16 run a decoder over the input and pass each scalar to a sink. In strict mode they stop
 * with false at the first ill-formed unit; otherwise they substitute U+FFFD. The public
 * conversions pair a walker with append_utf8 or append_utf16. Trimming decodes forwards from the
 * start and steps back one scalar at a time from the end.
 */
#include "conventions/utf.hpp"

#include <cstdint>
#include <type_traits>

namespace {

// Substituted once for each ill-formed unit when a walker is not strict.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar at bytes[i]; on an invalid sequence returns nothing and
// sets `used` to the length of the maximal invalid subpart (at least 1).
std::optional<char32_t> decode_one(std::string_view bytes, std::size_t i, std::size_t& used) {
    auto at = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(bytes[k]); };
    unsigned b0 = at(i);
    used = 1;
    // ASCII takes one byte, and used stays 1.
    if (b0 < 0x80) return b0;
    std::size_t need;
    char32_t cp;
    // lo and hi bound only the first continuation byte; later ones always take the full 80..BF
    // range.
    unsigned lo = 0x80, hi = 0xBF;
    // C0 and C1 are excluded because as leads they could only encode values below 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        // E0 needs A0 or more so the value reaches at least 0x800; ED stops at 9F so the result
        // stays below the surrogates D800..DFFF.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        // F0 needs 90 or more so the value reaches 0x10000; F4 stops at 8F so the result stays at
        // or below 0x10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Stray continuation bytes, C0, C1 and F5..FF are never leads; used stays 1, so each one
        // gets its own replacement.
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end of input fails with used covering the bytes matched so
        // far.
        if (i + k >= bytes.size()) return std::nullopt;
        unsigned b = at(i + k);
        unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
        // used counts the lead plus the continuations accepted so far, so it gives the length of
        // the maximal invalid subpart. For E2 82 41, 82 is accepted (used 2) and 41 fails: that is
        // one U+FFFD, and 'A' decodes next.
        used = k + 1;
    }
    return cp;
}


void append_utf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
    } else {
        // For U+1F600, cp becomes 0xF600; the high unit is D800+0x3D = D83D and the low unit is
        // DC00+0x200 = DE00.
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
}

template <typename Sink>
bool walk_utf8(std::string_view bytes, bool strict, Sink sink) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t used;
        auto cp = decode_one(bytes, i, used);
        if (!cp) {
            if (strict) return false;
            sink(kReplacement);
        } else {
            sink(*cp);
        }
        // Advancing by used resumes decoding at the first byte outside the invalid subpart.
        i += used;
    }
    return true;
}

// Each wchar_t is one UTF-16 code unit. Where wchar_t is wider (a native
// build), a value past 0xFFFF is no unit at all and counts as ill-formed.
char32_t code_unit(wchar_t c) { return static_cast<std::make_unsigned_t<wchar_t>>(c); }

template <typename Sink>
bool walk_utf16(std::wstring_view text, bool strict, Sink sink) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = code_unit(text[i]);
        // A high surrogate pairs only with an immediately following low one; at the end of input,
        // or before anything else, it falls to the ill-formed check below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size()) {
            char32_t v = code_unit(text[i + 1]);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                sink(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        if ((u >= 0xD800 && u <= 0xDFFF) || u > 0xFFFF) {
            if (strict) return false;
            u = kReplacement;
        }
        sink(u);
    }
    return true;
}

}  // namespace

// Picks the shortest form from the value's range; for U+20AC the bytes are E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string to_utf8(std::wstring_view text) {
    std::string out;
    // Each UTF-16 unit yields at least one byte, so this is a lower bound.
    out.reserve(text.size());
    walk_utf16(text, false, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

std::optional<std::string> to_utf8_strict(std::wstring_view text) {
    std::string out;
    if (!walk_utf16(text, true, [&](char32_t c) { append_utf8(out, c); })) return std::nullopt;
    return out;
}

std::wstring to_wide(std::string_view utf8) {
    std::wstring out;
    // Each UTF-8 byte yields at most one wide unit, so this is an upper bound.
    out.reserve(utf8.size());
    walk_utf8(utf8, false, [&](char32_t c) { append_utf16(out, c); });
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    return walk_utf8(bytes, true, [](char32_t) {});
}

std::string utf8_lossy(std::string_view bytes) {
    // Valid input is copied as is, with no decode and re-encode.
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    walk_utf8(bytes, false, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte UTF-8 sequences are all 0x80 or above, so they are never altered.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_unicode_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        // The spaces U+2000..U+200A are tested as one range.
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// The end of `utf8` once trailing white space after `begin` is cut: step
// back to the start of each scalar.
std::size_t end_before_white_space(std::string_view utf8, std::size_t begin) {
    std::size_t end = utf8.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
        std::size_t used;
        auto cp = decode_one(utf8, start, used);
        // Trimming stops unless the bytes from start form exactly one scalar ending at end, and
        // that scalar is white space; an invalid tail ends the trim.
        if (!cp || start + used != end || !is_unicode_white_space(*cp)) break;
        end = start;
    }
    return end;
}

}  // namespace

std::string trim_unicode_white_space(std::string_view utf8) {
    std::size_t begin = 0;
    // Leading: decode forwards.
    while (begin < utf8.size()) {
        std::size_t used;
        auto cp = decode_one(utf8, begin, used);
        // Stops at the first invalid or non-white scalar.
        if (!cp || !is_unicode_white_space(*cp)) break;
        begin += used;
    }
    // end_before_white_space never returns less than begin, so the length cannot underflow.
    return std::string(utf8.substr(begin, end_before_white_space(utf8, begin) - begin));
}

std::string trim_trailing_unicode_white_space(std::string_view utf8) {
    return std::string(utf8.substr(0, end_before_white_space(utf8, 0)));
}
