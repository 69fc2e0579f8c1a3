#pragma once
// The root of the chain Windows builds for a server certificate. Only
// platform sources include this.
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "conventions/launcher_error.hpp"

// SHA-256 (64 lower-case hex digits) of the encoded root certificate of the
// chain the default chain engine builds for `certificate`, without any
// revocation check: that goes online and may wait for long.
Result<std::string> chain_root_sha256(PCCERT_CONTEXT certificate);
