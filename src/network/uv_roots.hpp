#pragma once
// The roots uv verifies against by default: those compiled into uv 0.11.28
// (the crate webpki-root-certs), generated into uv_roots.inc from
// uv_roots.pem, and the extra ones a build names.
#include <string_view>

// The crate and version the table was generated from.
std::string_view uv_roots_source();
// Whether uv carries the root whose DER bytes have this SHA-256 (hex, any case).
bool uv_carries_root(std::string_view sha256_hex);
// The same against the list and `extra` alone: fingerprints separated by ';',
// ',' or white space.
bool uv_carries_root(std::string_view sha256_hex, std::string_view extra);
