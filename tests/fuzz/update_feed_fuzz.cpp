// The feed reader, as it runs after a good signature: any bytes give a feed
// or a reason, never a crash; a feed it takes holds what the launcher relies
// on (a plain archive name, a 64-digit digest, an orderable version).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "network/update_feed.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto feed = read_update_feed(bytes);
    if (!feed) return 0;
    const bool plain = !feed->archive.empty() && feed->archive.find_first_of("/\\:") == std::string_view::npos &&
                       feed->archive != "." && feed->archive != "..";
    if (!plain || feed->sha256.size() != 64 || !parse_python_version(feed->version)) {
        std::fprintf(stderr, "property failed: a feed was taken with an unusable field\n");
        std::abort();
    }
    return 0;
}
