#pragma once
// The order of the download bases, their URLs and the progress lines: plain
// decisions, apart from any network access.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "network/catalogue.hpp"

// The primary set's bases, then the other set's, each base once.
std::vector<std::string> download_base_list(const MirrorSet& primary, const MirrorSet& other);
// The same over any number of sets, in order.
std::vector<std::string> download_base_list(std::span<const MirrorSet* const> sets);
// "{base without trailing slashes}/{UV_VERSION}/{UV_ASSET}"
std::string download_url(const std::string& base);

inline constexpr std::uint64_t kFirstProgressBytes = 5ull * 1024 * 1024;
inline constexpr std::uint64_t kProgressStepBytes = 20ull * 1024 * 1024;

// Progress of one download: decides after each read whether a line is due.
class DownloadProgress {
public:
    // `content_length`: the declared body length, when there is one.
    explicit DownloadProgress(std::optional<std::uint64_t> content_length);
    // Counts a read; returns the progress line's text when one is due.
    std::optional<std::string> add(std::uint64_t bytes);

private:
    std::uint64_t written_ = 0;
    std::uint64_t threshold_ = kFirstProgressBytes;
    double total_mib_ = 0.0;
};
