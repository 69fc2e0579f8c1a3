#pragma once
// The feed's signature: ECDSA P-256 over SHA-256 of its exact bytes, by any
// of the keys the build carries.
#include <string_view>

// `keys` holds BCRYPT_ECCPUBLIC_BLOBs as hex, separated by spaces, as the
// configure writes them. A signature that is not strict DER signs nothing.
bool feed_signed_by_team(std::string_view feed_bytes, std::string_view der_signature, std::string_view keys);
