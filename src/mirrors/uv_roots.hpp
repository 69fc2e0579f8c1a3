#pragma once
// The roots uv verifies against by default: Mozilla's list, generated into
// mozilla_roots.inc, and the extra ones a build names.
#include <string_view>

// The version of the list the table was generated from.
std::string_view mozilla_roots_version();
// Whether uv carries the root whose DER bytes have this SHA-256 (hex, any case).
bool uv_carries_root(std::string_view sha256_hex);
// The same against the list and `extra` alone: fingerprints separated by ';',
// ',' or white space.
bool uv_carries_root(std::string_view sha256_hex, std::string_view extra);
