/*
 * Verifies an ECDSA P-256 signature with CNG: it opens the algorithm provider, imports the public
 * key blob and checks the 64-byte r||s signature over the 32-byte digest. Every failure along the
 * way, from provider to import to verification, yields false rather than an error.
 */
#include "platform/signature_check.hpp"

#include <windows.h>
#include <bcrypt.h>

#include "platform/cng_handle.hpp"
#include "platform/unique_resource.hpp"

namespace {

struct KeyKind {
    using Handle = BCRYPT_KEY_HANDLE;
    static Handle none() { return nullptr; }
    static void release(Handle h) { BCryptDestroyKey(h); }
};

}  // namespace

bool verify_p256(std::span<const std::uint8_t> public_blob, std::span<const std::uint8_t, 32> digest,
                 std::span<const std::uint8_t, 64> signature) {
    CngAlgorithm algorithm;
    if (BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0) return false;
    UniqueResource<KeyKind> key;
    // CNG takes non-const buffers it does not write.
    if (BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.put(),
                            const_cast<PUCHAR>(public_blob.data()), static_cast<ULONG>(public_blob.size()), 0) != 0) {
        return false;
    }
    // Any nonzero status, a mismatch included, reads as false.
    return BCryptVerifySignature(key.get(), nullptr, const_cast<PUCHAR>(digest.data()), 32,
                                 const_cast<PUCHAR>(signature.data()), 64, 0) == 0;
}
