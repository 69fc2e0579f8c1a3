/*
 * Tests the parts of the uv download plan. These are the ordered list of download bases built from
 * two mirror sets, the archive URL built from a base, how a base is shown with its user info
 * hidden, the progress lines printed while a body is read, and the text given for an HTTP status
 * code. Every test is table driven, with each case's name or input attached to a failing
 * expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conventions/credentials.hpp"
#include "conventions/http_status.hpp"
#include "network/uv_download_plan.hpp"
#include "network/catalogue.hpp"

namespace {

const std::string kDirect = "https://localhost:47443/astral-sh/uv/releases/download";
// Each proxy base is its own host followed by the whole direct base.
const std::string kProxy1 = "https://localhost:47444/" + kDirect;
const std::string kProxy2 = "https://localhost:47445/" + kDirect;

// Only the bases matter to download_base_list; the other fields are held constant.
MirrorSet set_of(std::vector<std::string> bases) { return MirrorSet{"x", std::move(bases), "", ""}; }

}  // namespace

// The primary set's bases come first, then the other set's. A repeat keeps its first place and
// later copies are dropped. Only byte-equal strings are repeats, so a trailing slash or a
// different letter case makes a new base.
TEST(DownloadBaseList, OrderFollowsThePrimaryEditionAndDropsRepeats) {
    struct Case {
        const char* name;
        MirrorSet primary, other;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"domestic catalogue", mirror_set(NetEdition::Domestic), mirror_set(NetEdition::International),
         {kProxy1, kProxy2, kDirect}},
        {"international catalogue", mirror_set(NetEdition::International), mirror_set(NetEdition::Domestic),
         {kDirect, kProxy1, kProxy2}},
        {"repeat inside one set", set_of({"a", "b", "a"}), set_of({"c"}), {"a", "b", "c"}},
        {"repeat across sets keeps the first place", set_of({"a", "b"}), set_of({"b", "c", "a"}), {"a", "b", "c"}},
        {"only byte-equal bases are repeats", set_of({"a/"}), set_of({"a", "A"}), {"a/", "a", "A"}},
        {"no bases at all", set_of({}), set_of({}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(download_base_list(c.primary, c.other), c.expected) << c.name;
}

TEST(DownloadUrl, TrailingSlashesAreDropped) {
    const std::string tail = "/0.11.28/uv-x86_64-pc-windows-msvc.zip";
    // Any run of trailing slashes is cut before the version and archive name are appended, so each
    // suffix gives the same URL.
    for (const char* suffix : {"", "/", "///"}) {
        EXPECT_EQ(download_url(kDirect + suffix), kDirect + tail) << suffix;
    }
    EXPECT_EQ(download_url(kProxy1 + "/"), kProxy1 + tail);
}

// A mirror base is shown by the rule every shown value follows: the whole
// user info hidden, a user name too (tokens stand in its place).
TEST(ShownBase, TheWholeUserInfoIsHidden) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {kDirect, kDirect},
        {kProxy1, kProxy1},
        {"https://u:pw@h/x", "https://***@h/x"},
        {"https://u:p@w@h:1/x/", "https://***@h:1/x/"},
        {"https://u@h/x", "https://***@h/x"},
        {"https://h/x@y:z", "https://***@y:z"},
        {"https://h:1/https://u:pw@g/x", "https://***@g/x"},
        {"no scheme:pw@h", "***@h"},
    };
    for (const auto& [base, shown] : cases) EXPECT_EQ(shown_value(base), shown) << base;
}

// The first line comes at 5 MiB, then one at each further 20 MiB threshold. Sizes are shown in MiB
// to one decimal, and a missing length shows as 0.0. A read that crosses a threshold prints the
// count reached, and the threshold rises by 20 MiB, not past the count. With 60 MiB reads of 64
// MiB, the first read prints 60.0 and sets 25 MiB, so the second read prints 64.0 too.
TEST(DownloadProgress, LinesAtFiveMebibytesThenEveryTwenty) {
    constexpr std::uint64_t kMiB = 1048576;
    struct Case {
        const char* name;
        std::optional<std::uint64_t> length;
        std::uint64_t body;
        std::uint64_t read_size;
        std::vector<std::string> lines;
    };
    // 21,000,000 bytes is 20.03 MiB, shown as 20.0, and 25 MiB is never reached. 12,345,678 bytes
    // is 11.77 MiB, shown as 11.8, and a first read of 5,300,000 bytes (5.05 MiB) shows as 5.1.
    const std::vector<Case> cases = {
        {"21,000,000 bytes", 21'000'000, 21'000'000, 65536, {"   已下载 5.0 / 20.0 MB"}},
        {"30 MiB", 30 * kMiB, 30 * kMiB, 65536, {"   已下载 5.0 / 30.0 MB", "   已下载 25.0 / 30.0 MB"}},
        {"no Content-Length", std::nullopt, 46 * kMiB, 65536,
         {"   已下载 5.0 / 0.0 MB", "   已下载 25.0 / 0.0 MB", "   已下载 45.0 / 0.0 MB"}},
        {"just under 5 MiB", 5 * kMiB - 1, 5 * kMiB - 1, 65536, {}},
        {"exactly 5 MiB", 5 * kMiB, 5 * kMiB, 65536, {"   已下载 5.0 / 5.0 MB"}},
        {"the crossing read's count is shown", 3 * kMiB, 12 * kMiB, 3 * kMiB,
         {"   已下载 6.0 / 3.0 MB"}},
        {"one line per read; the threshold rises by 20 MiB, not to the count", 64 * kMiB, 64 * kMiB, 60 * kMiB,
         {"   已下载 60.0 / 64.0 MB", "   已下载 64.0 / 64.0 MB"}},
        {"one decimal, rounded", 12'345'678, 12'345'678, 5'300'000, {"   已下载 5.1 / 11.8 MB"}},
    };
    for (const auto& c : cases) {
        DownloadProgress progress(c.length);
        std::vector<std::string> lines;
        // Feeds the body in reads of read_size, with a shorter last read, and keeps each line add
        // returns.
        for (std::uint64_t done = 0; done < c.body;) {
            std::uint64_t n = std::min(c.read_size, c.body - done);
            done += n;
            if (auto line = progress.add(n)) lines.push_back(*line);
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Registered codes get their registry phrase, 413 and 422 included. Other codes such as 306, 418,
// 599 or 999 get the placeholder after the number.
TEST(HttpStatusText, RegisteredPhraseOrUnknown) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {404, "HTTP 404 Not Found"},
        {200, "HTTP 200 OK"},
        {301, "HTTP 301 Moved Permanently"},
        {407, "HTTP 407 Proxy Authentication Required"},
        {413, "HTTP 413 Content Too Large"},
        {422, "HTTP 422 Unprocessable Content"},
        {451, "HTTP 451 Unavailable For Legal Reasons"},
        {500, "HTTP 500 Internal Server Error"},
        {503, "HTTP 503 Service Unavailable"},
        {511, "HTTP 511 Network Authentication Required"},
        {306, "HTTP 306 <unknown status code>"},
        {418, "HTTP 418 <unknown status code>"},
        {599, "HTTP 599 <unknown status code>"},
        {999, "HTTP 999 <unknown status code>"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(http_status_text(code), text);
}
