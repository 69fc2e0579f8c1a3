#pragma once
// For tests of uv runs that are not about certificates: the user's variables
// decide, so no run checks a host over the network.
#include "bootstrap/uv_trust.hpp"

class QuietUvTrust {
public:
    QuietUvTrust() : scope_(system()) {}

private:
    static TrustSystem system() {
        TrustSystem s;
        s.variable_present = [](const std::wstring&) { return true; };
        return s;
    }
    ScopedUvTrust scope_;
};
