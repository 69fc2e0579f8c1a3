#pragma once
// ASCII character tests and hex digits, for any character type: the rules
// that names, schemes, drive letters and digests share.
#include <cstdint>
#include <string>

template <typename C>
constexpr bool is_ascii_letter(C c) {
    return (c >= C('a') && c <= C('z')) || (c >= C('A') && c <= C('Z'));
}

template <typename C>
constexpr bool is_ascii_digit(C c) {
    return c >= C('0') && c <= C('9');
}

template <typename C>
constexpr C ascii_upper(C c) {
    return c >= C('a') && c <= C('z') ? C(c - C('a') + C('A')) : c;
}

// 0-15 for a hex digit of either case, -1 for anything else.
template <typename C>
constexpr int hex_value(C c) {
    if (is_ascii_digit(c)) return int(c - C('0'));
    if (c >= C('a') && c <= C('f')) return int(c - C('a')) + 10;
    if (c >= C('A') && c <= C('F')) return int(c - C('A')) + 10;
    return -1;
}

// `value` as `digits` lower-case hex digits, most significant first.
inline void append_hex(std::string& out, std::uint64_t value, int digits) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xf];
}
