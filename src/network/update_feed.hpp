#pragma once
// The update feed: a signed TOML file naming one release of the application.
// Its bytes are trusted only after the signature over them checks out; the
// check itself is the caller's, with the platform's ECDSA.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/launcher_error.hpp"
#include "conventions/python_version.hpp"

// A feed larger than this is refused unread.
inline constexpr std::size_t kMaxFeedBytes = 64 * 1024;

struct UpdateFeed {
    std::string app;
    std::string version;  // as written
    PythonVersion parsed;
    std::string archive;  // a plain file name beside the feed
    std::uint64_t size = 0;
    std::string sha256;   // 64 lower-case hex digits
};

// The feed's fields, or why it cannot be used (a team's mistake: refused,
// never guessed around).
Result<UpdateFeed> read_update_feed(std::string_view bytes);

// The archive's URL: the feed URL with its last path segment replaced.
std::string archive_url(std::string_view feed_url, std::string_view archive);
