/*
 * Checks a feed's signature. The strict-DER signature is converted to its raw P-256 form, and the
 * feed bytes are hashed with SHA-256. The hex digest is then turned back into 32 bytes, and each
 * listed public key is tried against it until one verifies. Every earlier failure counts as
 * unsigned.
 */
#include "network/update_signature.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "conventions/ascii.hpp"
#include "conventions/ecdsa_signature.hpp"
#include "platform/sha256.hpp"
#include "platform/signature_check.hpp"

namespace {

// Two hex digits make one byte, high digit first, so "0a10" gives {10, 16}; an odd length or any
// digit hex_value rejects gives nothing.
std::optional<std::vector<std::uint8_t>> hex_bytes(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_value(hex[i]);
        const int lo = hex_value(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

}  // namespace

bool feed_signed_by_team(std::string_view feed_bytes, std::string_view der_signature, std::string_view keys) {
    const auto raw = p256_signature_from_der(der_signature);
    if (!raw) return false;
    auto hash = Sha256::create();
    if (!hash || !hash->update(std::as_bytes(std::span(feed_bytes.data(), feed_bytes.size())))) return false;
    auto digest_hex = hash->finish_hex();
    if (!digest_hex) return false;
    auto digest = hex_bytes(*digest_hex);
    if (!digest || digest->size() != 32) return false;
    // Keys are split at single spaces, and a key that does not decode is passed over for the next
    // one.
    while (!keys.empty()) {
        const std::size_t end = keys.find(' ');
        const std::string_view key_hex = keys.substr(0, end);
        keys = end == std::string_view::npos ? std::string_view{} : keys.substr(end + 1);
        auto key = hex_bytes(key_hex);
        if (key && verify_p256(*key, std::span<const std::uint8_t, 32>(digest->data(), 32), *raw)) return true;
    }
    return false;
}
