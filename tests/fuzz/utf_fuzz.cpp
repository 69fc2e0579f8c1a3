// UTF-8 <-> UTF-16 against a decoder written from the Unicode Standard's
// table of well-formed sequences: well-formed text round-trips, ill-formed
// text gets one U+FFFD per maximal subpart, lone surrogates one per unit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/utf.hpp"

namespace {

// Aborting rather than returning makes libFuzzer keep the input as a crash, so every property
// failure leaves a reproducer; the message names which property broke.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

// Well-formed UTF-8 byte sequences: each byte's allowed range, in order.
struct Range { std::uint8_t lo, hi; };
// Each Form is one row of the well-formed table, one Range per byte position. The lead-byte ranges
// do not overlap, so a given lead byte can match the first position of at most one form.
struct Form { std::vector<Range> bytes; };
const std::vector<Form> kForms = {
    {{{0x00, 0x7F}}},
    {{{0xC2, 0xDF}, {0x80, 0xBF}}},
    {{{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
    {{{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
    {{{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

// Scalars of `bytes`, U+FFFD for each maximal subpart of an ill-formed
// sequence (the longest start of a well-formed one, at least one byte).
std::vector<char32_t> reference_decode(std::string_view bytes, bool& well_formed) {
    std::vector<char32_t> out;
    well_formed = true;
    for (std::size_t i = 0; i < bytes.size();) {
        // A minimum of 1 guarantees progress: even a byte that starts nothing is consumed as its
        // own maximal subpart.
        std::size_t best = 1;
        bool complete = false;
        for (const Form& f : kForms) {
            std::size_t k = 0;
            while (k < f.bytes.size() && i + k < bytes.size() &&
                   static_cast<std::uint8_t>(bytes[i + k]) >= f.bytes[k].lo &&
                   static_cast<std::uint8_t>(bytes[i + k]) <= f.bytes[k].hi) {
                ++k;
            }
            if (k == f.bytes.size()) {
                complete = true;
                best = k;
                break;
            }
            if (k > best) best = k;
        }
        if (complete) {
            auto b0 = static_cast<std::uint8_t>(bytes[i]);
            // The lead byte keeps 7, 5, 4 or 3 payload bits by length, and each continuation byte
            // adds 6. Example: E2 82 AC: 0x2, then 0x82, then 0x20AC.
            char32_t cp = best == 1 ? b0 : best == 2 ? (b0 & 0x1F) : best == 3 ? (b0 & 0x0F) : (b0 & 0x07);
            for (std::size_t k = 1; k < best; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(bytes[i + k]) & 0x3F);
            out.push_back(cp);
        } else {
            out.push_back(0xFFFD);
            well_formed = false;
        }
        // Only the matched prefix is skipped, so the byte that broke a sequence is tried again as
        // the start of the next one.
        i += best;
    }
    return out;
}

// Scalars at or above 0x10000 become a surrogate pair. Example: 0x1F600 - 0x10000 = 0xF600; 0xF600
// >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00. The decoder's table excludes ED
// A0..BF, so no surrogate scalar ever reaches this function.
std::wstring utf16_units(const std::vector<char32_t>& scalars) {
    std::wstring out;
    for (char32_t c : scalars) {
        if (c < 0x10000) {
            out += static_cast<wchar_t>(c);
        } else {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// The expectations follow a fixed order. to_wide must equal the reference, and validity must agree
// with it. Only well-formed input must come back byte for byte. utf8_lossy must equal to_utf8
// applied to to_wide. Re-decoding the replaced text must give the same units, since U+FFFD itself
// encodes as well-formed UTF-8.
void check_utf8_input(std::string_view bytes) {
    bool well_formed = false;
    const std::wstring expected = utf16_units(reference_decode(bytes, well_formed));
    const std::wstring wide = to_wide(bytes);
    if (wide != expected) fail("to_wide differs from the standard's decoding");
    if (is_valid_utf8(bytes) != well_formed) fail("is_valid_utf8 disagrees");
    const std::string back = to_utf8(wide);
    if (well_formed && back != bytes) fail("well-formed UTF-8 did not round-trip");
    if (utf8_lossy(bytes) != back) fail("utf8_lossy differs from decode-then-encode");
    if (!is_valid_utf8(back) || to_wide(back) != wide) fail("replaced text is not stable");
}

// With an odd byte count, the last byte is dropped.
void check_utf16_input(std::string_view bytes) {
    // Little-endian 16-bit units, built one by one.
    std::wstring units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<wchar_t>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    }
    std::wstring expected;
    bool well_formed = true;
    for (std::size_t i = 0; i < units.size(); ++i) {
        auto u = static_cast<std::uint32_t>(units[i]);
        // A high surrogate counts as paired only when a low surrogate follows at once. The pair is
        // copied and both units are consumed.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && static_cast<std::uint32_t>(units[i + 1]) >= 0xDC00 &&
            static_cast<std::uint32_t>(units[i + 1]) <= 0xDFFF) {
            expected += units[i];
            expected += units[++i];
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            expected += static_cast<wchar_t>(0xFFFD);
            well_formed = false;
        } else {
            expected += units[i];
        }
    }
    // to_utf8 must produce valid UTF-8 even from lone surrogates. to_utf8_strict must succeed
    // exactly when no replacement was needed.
    const std::string utf8 = to_utf8(units);
    if (!is_valid_utf8(utf8)) fail("to_utf8 produced ill-formed UTF-8");
    if (to_wide(utf8) != expected) fail("UTF-16 did not round-trip with one U+FFFD per lone surrogate");
    if (to_utf8_strict(units).has_value() != well_formed) fail("to_utf8_strict disagrees on validity");
}

}  // namespace

// The same bytes are checked twice, once as UTF-8 and once as little-endian UTF-16 units.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_utf8_input(bytes);
    check_utf16_input(bytes);
    return 0;
}
