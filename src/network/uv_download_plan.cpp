/*
 * Plans the uv download without network access: the mirror bases to try, in order and without
 * repeats, the full asset URL for each, and when a progress line is due as bytes arrive.
 */
#include "network/uv_download_plan.hpp"

#include <algorithm>
#include <cstdio>

std::vector<std::string> download_base_list(const MirrorSet& primary, const MirrorSet& other) {
    const MirrorSet* const sets[] = {&primary, &other};
    return download_base_list(sets);
}

std::vector<std::string> download_base_list(std::span<const MirrorSet* const> sets) {
    std::vector<std::string> bases;
    for (const auto* set : sets) {
        for (const auto& base : set->uv_download_bases) {
            // The linear search keeps first-seen order, so a base in both sets stays at its
            // primary position.
            if (std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(base);
        }
    }
    return bases;
}

std::string download_url(const std::string& base) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += '/';
    url += UV_VERSION;
    url += '/';
    url += UV_ASSET;
    return url;
}

DownloadProgress::DownloadProgress(std::optional<std::uint64_t> content_length)
    : total_mib_(content_length ? static_cast<double>(*content_length) / 1048576.0 : 0.0) {}

std::optional<std::string> DownloadProgress::add(std::uint64_t bytes) {
    written_ += bytes;
    // Lines fall due at 5 MiB, then every 20 MiB after that (25, 45, ...); a single read that
    // crosses several thresholds still yields one line and moves the threshold one step.
    if (written_ < threshold_) return std::nullopt;
    threshold_ += kProgressStepBytes;
    char line[96];
    std::snprintf(line, sizeof line, "   已下载 %.1f / %.1f MB", static_cast<double>(written_) / 1048576.0, total_mib_);
    return std::string(line);
}
