/*
 * Tells whether a root certificate, given by its SHA-256 hex fingerprint, is one uv trusts. It
 * first binary-searches the generated Mozilla table, then scans the build's extra list. Both
 * compare lower-case hex, so the case of the input does not matter.
 */
#include "mirrors/uv_roots.hpp"

#include <algorithm>
#include <string>

#include "conventions/utf.hpp"
#include "mirrors/catalogue.hpp"

namespace {

#include "mirrors/mozilla_roots.inc"

bool in_list(std::string_view extra, std::string_view wanted) {
    while (!extra.empty()) {
        // Empty entries left by adjacent separators are skipped, and each entry is lower-cased
        // before comparing.
        auto end = extra.find_first_of("; ,\t\r\n");
        auto entry = extra.substr(0, end);
        extra.remove_prefix(end == std::string_view::npos ? extra.size() : end + 1);
        if (!entry.empty() && ascii_lower(entry) == wanted) return true;
    }
    return false;
}

}  // namespace

std::string_view mozilla_roots_version() { return kMozillaRootsVersion; }

bool uv_carries_root(std::string_view sha256_hex, std::string_view extra) {
    const std::string wanted = ascii_lower(sha256_hex);
    // lower_bound relies on kMozillaRoots being sorted ascending as lower-case hex strings.
    auto found = std::lower_bound(std::begin(kMozillaRoots), std::end(kMozillaRoots), wanted,
                                  [](const char* entry, const std::string& w) { return std::string_view(entry) < w; });
    if (found != std::end(kMozillaRoots) && std::string_view(*found) == wanted) return true;
    return in_list(extra, wanted);
}

bool uv_carries_root(std::string_view sha256_hex) {
    return uv_carries_root(sha256_hex, catalogue_hosts().extra_uv_roots);
}
