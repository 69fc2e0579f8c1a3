#pragma once
// One update check: the feed URLs in order until one answers with a feed the
// team signed; when it names this application and a version above the
// running one and every staged one, that version is downloaded, checked and
// staged in the data folder. Nothing outside `updates\` is touched.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/python_version.hpp"

struct UpdateCheck {
    std::vector<std::string> feed_urls;
    std::string_view keys;  // the build's public keys (hex blobs, space-separated)
    std::wstring updates_dir;
    std::string_view app_id;
    std::string_view app_module;
    std::optional<PythonVersion> running;
    // A foreground check says every step in plain lines; a background one
    // says nothing.
    bool speak = false;
};

// Connect, response and each read are bounded by this; a stalled server
// ends the attempt, never the launcher's wait for the application.
inline constexpr std::uint32_t kUpdateTimeoutMs = 30'000;

void run_update_check(const UpdateCheck& check);

// The clock last-check is written in.
std::int64_t seconds_since_epoch();
