/*
 * Reads the update feed's TOML into an UpdateFeed and derives the archive URL beside it.
 * read_update_feed refuses oversized input before parsing and checks the form of each known key.
 * It fails unless all five known keys are present. Every failure is a LauncherError with a common
 * prefix.
 */
#include "network/update_feed.hpp"

#include "conventions/ascii.hpp"
#include "network/mirror_config.hpp"

namespace {

LauncherError fault(std::string text) { return LauncherError::message("更新源无效: " + std::move(text)); }

// Only lower-case hex passes, so "ABC..." is refused.
bool is_hex64(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s) {
        if (!is_ascii_digit(c) && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

// A name the archive may have: one path segment of plain characters, so it
// neither leaves the feed's folder nor needs escaping in a URL.
bool is_plain_file_name(std::string_view s) {
    // The name is limited to 200 characters, and "." and ".." are excluded because they are path
    // segments of their own.
    if (s.empty() || s.size() > 200 || s == "." || s == "..") return false;
    for (char c : s) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '.' && c != '-' && c != '_' && c != '+') return false;
    }
    return true;
}

}  // namespace

Result<UpdateFeed> read_update_feed(std::string_view bytes) {
    if (bytes.size() > kMaxFeedBytes) return std::unexpected(fault("超过 64 KiB"));
    auto entries = read_toml_table(bytes, "");
    if (!entries) return std::unexpected(fault("不是可读的 TOML"));
    UpdateFeed feed;
    bool have_app = false, have_version = false, have_archive = false, have_size = false, have_sha = false;
    for (const auto& e : *entries) {
        using Kind = TomlEntry::Kind;
        if (e.key == "size") {
            // size must be a bare number of at most 15 digits, which stays far below 2^64 while
            // accumulating.
            if (e.kind != Kind::Other || e.text.empty() || e.text.size() > 15) return std::unexpected(fault("size"));
            for (char c : e.text) {
                if (!is_ascii_digit(c)) return std::unexpected(fault("size"));
                feed.size = feed.size * 10 + static_cast<std::uint64_t>(c - '0');
            }
            have_size = true;
            continue;
        }
        // Any key other than size, known or not, must hold a string. An unknown key holding a
        // number is refused here.
        if (e.kind != Kind::String) return std::unexpected(fault(e.key));
        if (e.key == "app") {
            feed.app = e.text;
            have_app = true;
        } else if (e.key == "version") {
            // The version must parse, and both the text and the parsed form are kept.
            auto v = parse_python_version(e.text);
            if (!v) return std::unexpected(fault("version"));
            feed.version = e.text;
            feed.parsed = std::move(*v);
            have_version = true;
        } else if (e.key == "archive") {
            if (!is_plain_file_name(e.text)) return std::unexpected(fault("archive"));
            feed.archive = e.text;
            have_archive = true;
        } else if (e.key == "sha256") {
            if (!is_hex64(e.text)) return std::unexpected(fault("sha256"));
            feed.sha256 = e.text;
            have_sha = true;
        }
        // Other keys are a later feed's; this launcher reads past them.
    }
    if (!have_app || !have_version || !have_archive || !have_size || !have_sha) {
        return std::unexpected(fault("缺少 app、version、archive、size 或 sha256"));
    }
    return feed;
}

std::string archive_url(std::string_view feed_url, std::string_view archive) {
    std::string_view base = feed_url.substr(0, feed_url.find_first_of("?#"));
    return std::string(base.substr(0, base.rfind('/') + 1)) + std::string(archive);
}
