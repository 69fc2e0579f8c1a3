// DER signatures: whatever the bytes, the reader returns without harm, and
// what it accepts is exactly the one encoding of the r and s it returns.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conventions/ecdsa_signature.hpp"

namespace {

std::string integer(const std::uint8_t* v) {
    std::size_t skip = 0;
    while (skip < 31 && v[skip] == 0) ++skip;
    std::string body(reinterpret_cast<const char*>(v + skip), 32 - skip);
    if (static_cast<std::uint8_t>(body[0]) & 0x80) body.insert(body.begin(), '\0');
    return std::string{'\x02', static_cast<char>(body.size())} + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string der(reinterpret_cast<const char*>(data), size);
    auto raw = p256_signature_from_der(der);
    if (!raw) return 0;
    const std::string body = integer(raw->data()) + integer(raw->data() + 32);
    const std::string again = std::string{'\x30', static_cast<char>(body.size())} + body;
    if (again != der) {
        std::fprintf(stderr, "property failed: accepted bytes are not the DER of their own r and s\n");
        std::abort();
    }
    return 0;
}
