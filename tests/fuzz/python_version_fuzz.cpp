// Version ordering against the second model: both accept the same texts and
// order every pair the same way; the order is antisymmetric and the
// normalized form is the same version.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conventions/python_version.hpp"
#include "support/pep440_model.hpp"

namespace {

void fail(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "property failed: %s [%s] [%s]\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto cut = input.find('|');
    const std::string a = input.substr(0, cut);
    const std::string b = cut == std::string::npos ? a : input.substr(cut + 1);
    auto va = parse_python_version(a);
    auto vb = parse_python_version(b);
    auto ka = pep440_model::key(a);
    auto kb = pep440_model::key(b);
    if (std::regex_match(a, pep440_model::pattern()) != va.has_value()) fail("acceptance differs", a, a);
    if (va) {
        auto again = parse_python_version(normalized_python_version(*va));
        if (!again || compare_python_versions(*va, *again) != 0) fail("normalized form differs", a, a);
    }
    if (va && vb) {
        const auto ab = compare_python_versions(*va, *vb);
        if (ab != (0 <=> compare_python_versions(*vb, *va))) fail("not antisymmetric", a, b);
        if (ka && kb && ab != (*ka <=> *kb)) fail("order differs from the model", a, b);
    }
    return 0;
}
