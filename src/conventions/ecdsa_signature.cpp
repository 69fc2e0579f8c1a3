#include "conventions/ecdsa_signature.hpp"

#include <cstddef>

namespace {

// One INTEGER at `der[pos]`, copied right-aligned into `out` (32 bytes).
bool take_integer(std::string_view der, std::size_t& pos, std::uint8_t* out) {
    if (der.size() - pos < 2 || static_cast<std::uint8_t>(der[pos]) != 0x02) return false;
    const std::size_t length = static_cast<std::uint8_t>(der[pos + 1]);
    pos += 2;
    // Short-form lengths only: 33 bytes is the most a P-256 value takes.
    if (length == 0 || length > 33 || der.size() - pos < length) return false;
    std::string_view value = der.substr(pos, length);
    pos += length;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(value[i]); };
    if (byte(0) & 0x80) return false;  // negative
    if (byte(0) == 0x00) {
        // A leading zero only where the next byte would read as negative.
        if (value.size() == 1 || !(byte(1) & 0x80)) return false;
        value.remove_prefix(1);
    }
    if (value.size() > 32) return false;
    bool zero = true;
    for (std::size_t i = 0; i < value.size(); ++i) {
        out[32 - value.size() + i] = byte(i);
        zero = zero && byte(i) == 0;
    }
    return !zero;
}

}  // namespace

std::optional<P256Signature> p256_signature_from_der(std::string_view der) {
    if (der.size() < 2 || static_cast<std::uint8_t>(der[0]) != 0x30) return std::nullopt;
    const std::size_t length = static_cast<std::uint8_t>(der[1]);
    if (length >= 0x80 || der.size() != 2 + length) return std::nullopt;
    P256Signature raw{};
    std::size_t pos = 2;
    if (!take_integer(der, pos, raw.data()) || !take_integer(der, pos, raw.data() + 32)) return std::nullopt;
    if (pos != der.size()) return std::nullopt;
    return raw;
}
