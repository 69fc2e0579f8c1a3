#pragma once
// ECDSA P-256 signatures as openssl writes them (DER: a SEQUENCE of the two
// INTEGERs r and s) turned into the fixed r||s form CNG verifies. Strict:
// anything but the one DER encoding of two positive integers that fit in 32
// bytes is refused, so one signature has one accepted spelling.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

using P256Signature = std::array<std::uint8_t, 64>;

std::optional<P256Signature> p256_signature_from_der(std::string_view der);
