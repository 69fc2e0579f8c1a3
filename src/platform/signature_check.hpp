#pragma once
// ECDSA P-256 verification on CNG.
#include <array>
#include <cstdint>
#include <span>

// Whether `signature` (r||s) signs `digest` (a SHA-256) under the key given
// as a BCRYPT_ECCPUBLIC_BLOB. A key CNG will not import verifies nothing.
bool verify_p256(std::span<const std::uint8_t> public_blob, std::span<const std::uint8_t, 32> digest,
                 std::span<const std::uint8_t, 64> signature);
