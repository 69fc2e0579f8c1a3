#pragma once
// The CNG algorithm provider kind, shared by the digest and the signature
// check. Only platform sources include this.
#include <windows.h>
#include <bcrypt.h>

#include "platform/unique_resource.hpp"

struct CngAlgorithmKind {
    using Handle = BCRYPT_ALG_HANDLE;
    static Handle none() { return nullptr; }
    static void release(Handle h) { BCryptCloseAlgorithmProvider(h, 0); }
};
using CngAlgorithm = UniqueResource<CngAlgorithmKind>;
