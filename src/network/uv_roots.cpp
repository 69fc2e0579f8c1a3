/*
 * Answers whether uv trusts a root fingerprint. It first does a binary search in the generated
 * table, which lower_bound needs sorted, then checks a build-supplied list of extra fingerprints;
 * both compare lower-cased hex.
 */
#include "network/uv_roots.hpp"

#include <algorithm>
#include <string>

#include "conventions/utf.hpp"
#include "network/catalogue.hpp"

namespace {

#include "network/uv_roots.inc"

bool in_list(std::string_view extra, std::string_view wanted) {
    while (!extra.empty()) {
        auto end = extra.find_first_of("; ,\t\r\n");
        auto entry = extra.substr(0, end);
        // With no separator left, the rest was this entry and the loop ends; consecutive
        // separators give empty entries, which are skipped.
        extra.remove_prefix(end == std::string_view::npos ? extra.size() : end + 1);
        if (!entry.empty() && ascii_lower(entry) == wanted) return true;
    }
    return false;
}

}  // namespace

std::string_view uv_roots_source() { return kUvRootsSource; }

bool uv_carries_root(std::string_view sha256_hex, std::string_view extra) {
    const std::string wanted = ascii_lower(sha256_hex);
    auto found = std::lower_bound(std::begin(kUvRoots), std::end(kUvRoots), wanted,
                                  [](const char* entry, const std::string& w) { return std::string_view(entry) < w; });
    if (found != std::end(kUvRoots) && std::string_view(*found) == wanted) return true;
    return in_list(extra, wanted);
}

bool uv_carries_root(std::string_view sha256_hex) {
    return uv_carries_root(sha256_hex, catalogue_hosts().extra_uv_roots);
}
