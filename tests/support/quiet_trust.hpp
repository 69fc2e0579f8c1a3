#pragma once
// For tests of uv runs that are not about certificates: the user's variables
// decide, so no run checks a host over the network.
#include "network/uv_trust.hpp"

inline TrustOps quiet_trust_ops() {
    TrustOps ops;
    ops.variable_present = [](const std::wstring&) { return true; };
    return ops;
}
