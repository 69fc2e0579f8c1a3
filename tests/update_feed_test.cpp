/*
 * Tests read_update_feed on a TOML text built by feed(), which holds the five keys app, version,
 * archive, size and sha256 and appends any extra lines at its end. It also tests archive_url,
 * which places the archive name beside the feed's own path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conventions/launcher_error.hpp"
#include "network/update_feed.hpp"

namespace {

// Sixty-four lowercase hex characters, the shape of digest the reader accepts; faulty cases drop
// one or uppercase them.
const std::string kSha(64, 'a');

std::string feed(const std::string& extra = "") {
    return "# Quorrel\napp = \"quorrel\"\nversion = \"0.2.0\"\narchive = \"quorrel-0.2.0.zip\"\nsize = 1234\nsha256 = \"" +
           kSha + "\"\n" + extra;
}

TEST(UpdateFeed, ReadsTheFiveKeys) {
    auto f = read_update_feed(feed("later = \"ignored\"\n"));
    ASSERT_TRUE(f) << render_error_chain(f.error());
    EXPECT_EQ(f->app, "quorrel");
    EXPECT_EQ(f->version, "0.2.0");
    EXPECT_EQ(normalized_python_version(f->parsed), "0.2.0");
    EXPECT_EQ(f->archive, "quorrel-0.2.0.zip");
    EXPECT_EQ(f->size, 1234u);
    EXPECT_EQ(f->sha256, kSha);
    // CRLF and a byte order mark, as an editor on Windows writes it.
    std::string crlf = "\xEF\xBB\xBF";
    for (char c : feed()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(read_update_feed(crlf));
}

TEST(UpdateFeed, RefusesAFaultyFeedWithItsReason) {
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        // Replaces the first occurrence of from; each from used below occurs in feed(), so find
        // never returns npos here.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // A duplicate app key is reported as unreadable TOML rather than as a wrong app, and the last
    // case pads the feed past kMaxFeedBytes with comment characters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "更新源无效: 缺少 app、version、archive、size 或 sha256"},
        {replace(feed(), "app = \"quorrel\"\n", ""), "更新源无效: 缺少 app、version、archive、size 或 sha256"},
        {feed("app = \"other\"\n"), "更新源无效: 不是可读的 TOML"},
        {replace(feed(), "\"0.2.0\"", "\"latest\""), "更新源无效: version"},
        {replace(feed(), "\"0.2.0\"", "0.2"), "更新源无效: version"},
        {replace(feed(), "quorrel-0.2.0.zip", "../x.zip"), "更新源无效: archive"},
        {replace(feed(), "quorrel-0.2.0.zip", "a/b.zip"), "更新源无效: archive"},
        {replace(feed(), "quorrel-0.2.0.zip", "x.zip?y"), "更新源无效: archive"},
        {replace(feed(), "quorrel-0.2.0.zip", ".."), "更新源无效: archive"},
        {replace(feed(), "1234", "-1"), "更新源无效: size"},
        {replace(feed(), "1234", "\"1234\""), "更新源无效: size"},
        {replace(feed(), "1234", "1234567890123456"), "更新源无效: size"},
        {replace(feed(), kSha, kSha.substr(1)), "更新源无效: sha256"},
        {replace(feed(), kSha, std::string(64, 'A')), "更新源无效: sha256"},
        {replace(feed(), "app = \"quorrel\"", "app = \"quorrel"), "更新源无效: 不是可读的 TOML"},
        {feed("[table\n"), "更新源无效: 不是可读的 TOML"},
        {feed("\xff\n"), "更新源无效: 不是可读的 TOML"},
        {feed(std::string(kMaxFeedBytes, '#')), "更新源无效: 超过 64 KiB"},
    };
    for (const auto& [text, why] : cases) {
        auto f = read_update_feed(text);
        ASSERT_FALSE(f) << text;
        EXPECT_EQ(render_error_chain(f.error()), why) << text;
    }
}

TEST(UpdateFeed, ArchiveBesideTheFeed) {
    // The last path segment of the feed URL is replaced; port is kept, query and fragment dropped,
    // and a slash inside the query is not taken as a path separator.
    EXPECT_EQ(archive_url("https://h/app/update.toml", "a.zip"), "https://h/app/a.zip");
    EXPECT_EQ(archive_url("https://h:8443/update.toml?x=/y#z", "a.zip"), "https://h:8443/a.zip");
}

}  // namespace
