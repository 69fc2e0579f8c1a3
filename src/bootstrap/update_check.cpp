/*
 * Runs one update check: holds check.lock in the updates folder without waiting, clears leftover
 * partial downloads, then tries each feed URL in order. A feed counts only when its body and its
 * .sig arrive within their size limits, the signature verifies against check.keys and the feed
 * names this application. When its version is above the running one and every staged one, stage
 * downloads, size- and SHA-256-checks and extracts the archive, checks the tree and renames the
 * folder into place. The first feed read and handled ends the loop and records the time in
 * last-check.
 */
#include "bootstrap/update_check.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <set>

#include "bootstrap/console_lines.hpp"
#include "conventions/app_tree.hpp"
#include "conventions/control_escape.hpp"
#include "conventions/archive_entry_name.hpp"
#include "conventions/copy_stream.hpp"
#include "conventions/http_status.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "network/proxy_resolution.hpp"
#include "network/update_feed.hpp"
#include "network/update_signature.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/http_client.hpp"
#include "platform/sha256.hpp"
#include "storage/file_replace.hpp"
#include "storage/staged_updates.hpp"
#include "storage/tree_removal.hpp"
#include "storage/zip_archive.hpp"

namespace {

constexpr std::size_t kMaxSignatureBytes = 1024;

LauncherError refused(std::string text) { return LauncherError::message(std::move(text)); }

// Every request of a check goes through get, so the https and status rules hold for the feed, its
// signature and the archive alike.
struct Fetcher {
    HttpClient client;
    ProxyResolver proxies;

    Result<HttpResponse> get(const std::string& url) {
        auto response = client.get(url, proxies.proxy_for(url));
        if (!response) return std::unexpected(std::move(response.error()).with_context("请求 " + url + " 失败"));
        // Every hop stays on TLS: the archive's digest is signed, the feed
        // is, but what answered is shown and trusted as the team's server.
        // The client names the URL that answered only after a redirect.
        const std::string answered = response->url().empty() ? url : response->url();
        if (!ascii_lower(answered).starts_with("https://")) {
            return std::unexpected(refused("被重定向到非 https 地址: " + answered));
        }
        // Only 200 to 299 pass; a 404, for example, becomes an error with the status text, wrapped
        // with the requested URL.
        if (response->status() < 200 || response->status() > 299) {
            return std::unexpected(refused(http_status_text(response->status())).with_context("请求 " + url + " 失败"));
        }
        return response;
    }

    // The whole body, refused past `limit` bytes.
    Result<std::string> read_small(const std::string& url, std::size_t limit) {
        auto response = get(url);
        if (!response) return std::unexpected(std::move(response.error()));
        std::string body;
        std::array<std::byte, 8192> buffer;
        auto copied = copy_stream(*response, buffer, [&](std::span<const std::byte> piece) -> Result<CopyFlow> {
            // The check runs before appending, so the body never exceeds limit: with limit 1024,
            // 1000 bytes held and a piece of 100, the read is refused and none of the piece is
            // kept.
            if (body.size() + piece.size() > limit) {
                return std::unexpected(refused(url + " 超过 " + std::to_string(limit / 1024) + " KiB"));
            }
            body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            return CopyFlow::more;
        });
        if (!copied) return std::unexpected(std::move(copied.error()));
        return body;
    }

    // Into `file`, at most `size` bytes; the digest is checked afterwards.
    Status download(const std::string& url, const std::wstring& file, std::uint64_t size) {
        auto response = get(url);
        if (!response) return std::unexpected(std::move(response.error()));
        auto out = File::create(file);
        if (!out) return std::unexpected(std::move(out.error()));
        std::uint64_t written = 0;
        std::vector<std::byte> buffer(64 * 1024);
        auto copied = copy_stream(*response, buffer, [&](std::span<const std::byte> piece) -> Result<CopyFlow> {
            // The count is checked before each write, so the piece that crosses the feed's size is
            // never written.
            written += piece.size();
            if (written > size) return std::unexpected(refused("压缩包大于更新源所写的 " + std::to_string(size) + " 字节"));
            if (auto w = out->write_all(piece); !w) return std::unexpected(std::move(w.error()));
            return CopyFlow::more;
        });
        if (!copied) return copied;
        // A body that ends early is refused as well; with the check above, only exactly size bytes
        // pass.
        if (written != size) {
            return std::unexpected(refused("压缩包大小 " + std::to_string(written) + " 字节，更新源写的是 " +
                                           std::to_string(size)));
        }
        return {};
    }
};

// Extracts every entry under `target`, refusing names that could land
// elsewhere and links; the set of files written comes back for the tree check.
Result<std::set<std::string>> extract_update(const std::wstring& archive_file, const std::wstring& target) {
    auto file = File::open_read(archive_file);
    if (!file) return std::unexpected(std::move(file.error()));
    auto archive = ZipArchive::open(*file);
    if (!archive) return std::unexpected(std::move(archive.error()));
    if (auto made = create_directories(target); !made) return std::unexpected(std::move(made.error()));
    std::set<std::string> files;
    std::array<std::byte, 64 * 1024> buffer;
    // Each entry is checked before anything is written for it; the first refused entry ends the
    // extraction, leaving earlier files for the caller's cleanup.
    for (std::size_t i = 0; i < archive->entry_count(); ++i) {
        const ZipEntryInfo& info = archive->entry(i);
        const std::string shown = escape_controls(utf8_lossy(info.name));
        if (is_link_entry(info.made_by, info.external_attributes)) {
            return std::unexpected(refused("压缩包含链接: " + shown));
        }
        auto path = checked_entry_path(info.name);
        if (!path) return std::unexpected(refused("压缩包含不安全的文件名: " + shown));
        const std::wstring place = join_path(target, to_wide(path->relative));
        // Directory entries only make their folder and are not added to files, so an empty folder
        // does not count for the tree check.
        if (path->directory) {
            if (auto made = create_directories(place); !made) return std::unexpected(std::move(made.error()));
            continue;
        }
        // Names are compared in ASCII lower case, so README and readme in one archive are refused
        // as duplicates; the set keeps the lower-cased names.
        if (!files.insert(ascii_lower(path->relative)).second) {
            return std::unexpected(refused("压缩包含重复的文件名: " + shown));
        }
        if (auto made = create_directories(parent_path(place)); !made) return std::unexpected(std::move(made.error()));
        auto entry = archive->open_entry(i);
        if (!entry) return std::unexpected(std::move(entry.error()));
        auto out = File::create(place);
        if (!out) return std::unexpected(std::move(out.error()).with_context("写入 " + shown + " 失败"));
        auto copied = copy_stream(*entry, buffer, [&](std::span<const std::byte> piece) -> Result<CopyFlow> {
            if (auto w = out->write_all(piece); !w) return std::unexpected(std::move(w.error()));
            return CopyFlow::more;
        });
        if (!copied) return std::unexpected(std::move(copied.error()).with_context("写入 " + shown + " 失败"));
    }
    return files;
}

// Downloads, checks and commits one version; on any failure nothing of it
// is left but what the next check removes.
Status stage(Fetcher& fetcher, const std::string& url, const UpdateFeed& feed, const UpdateCheck& check) {
    // Both scratch names and the final folder come from the normalized feed version: for a
    // normalized text of 1.2.0, they are 1.2.0.zip.partial, 1.2.0.partial and 1.2.0.
    const std::wstring name = to_wide(normalized_python_version(feed.parsed));
    const std::wstring zip = join_path(check.updates_dir, name + L".zip.partial");
    const std::wstring partial = join_path(check.updates_dir, name + L".partial");
    auto cleanup = [&] {
        remove_file_quietly(zip);
        (void)remove_tree(partial);
    };
    // Each later step runs only while done holds a value, so the first failure skips the rest but
    // still reaches the cleanup.
    Status done = fetcher.download(archive_url(url, feed.archive), zip, feed.size);
    if (done) {
        auto digest = sha256_file_hex(zip);
        if (!digest) {
            done = std::unexpected(std::move(digest.error()));
        } else if (*digest != feed.sha256) {
            done = std::unexpected(refused("SHA-256 校验失败: 期望 " + feed.sha256 + "，实际 " + *digest));
        }
    }
    if (done) {
        auto files = extract_update(zip, partial);
        if (!files) {
            done = std::unexpected(std::move(files.error()).with_context("解压更新失败"));
        } else if (!is_runnable_app_tree(*files, ascii_lower(check.app_module))) {
            done = std::unexpected(refused("更新中没有 pyproject.toml 或模块 " + std::string(check.app_module)));
        }
    }
    // The rename is the commit: a version folder is whole or absent.
    if (done) done = move_file_replace(partial, join_path(check.updates_dir, name));
    // On success the rename has already moved the .partial folder away, so only the downloaded
    // archive is still removed.
    cleanup();
    return done;
}

}  // namespace

std::int64_t seconds_since_epoch() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {

// An absent other counts as below everything, so any v is above it.
bool above(const PythonVersion& v, const std::optional<PythonVersion>& other) {
    return !other || compare_python_versions(v, *other) > 0;
}

}  // namespace

void run_update_check(const UpdateCheck& check) {
    auto say = [&](const std::string& line) {
        if (check.speak) print_plain("更新检查: " + line);
    };
    if (!create_directories(check.updates_dir)) return say("无法创建 " + display_path(check.updates_dir));
    auto lock = FileLock::open(join_path(check.updates_dir, L"check.lock"));
    // try_take does not wait: a lock already held, a lock file that cannot be opened and a failed
    // take all skip this check with the same line.
    auto taken = lock ? lock->try_take() : Result<bool>(false);
    if (!taken || !*taken) return say("另一个启动正在检查，已跳过");
    // Leftovers are removed only once this start holds the lock, so a check running elsewhere
    // keeps its files.
    remove_partial_updates(check.updates_dir);

    auto client = HttpClient::open(HttpSettings{.proxy = {}, .max_redirects = 10, .timeout_ms = kUpdateTimeoutMs});
    if (!client) return say("失败: " + render_error_chain(client.error()));
    Fetcher fetcher{std::move(*client), ProxyResolver(system_proxy_ops())};
    for (const std::string& url : check.feed_urls) {
        say(url);
        auto feed_bytes = fetcher.read_small(url, kMaxFeedBytes);
        // The signature is fetched only when the feed body arrived, from the same URL with .sig
        // appended.
        auto signature = feed_bytes ? fetcher.read_small(url + ".sig", kMaxSignatureBytes) : Result<std::string>();
        Result<UpdateFeed> feed = std::unexpected(LauncherError::message(""));
        if (!feed_bytes) {
            feed = std::unexpected(std::move(feed_bytes.error()));
        } else if (!signature || !feed_signed_by_team(*feed_bytes, *signature, check.keys)) {
            // Nothing of an unsigned feed is read, not even its fields.
            feed = std::unexpected(refused("签名无效或缺失"));
        } else {
            feed = read_update_feed(*feed_bytes);
            if (feed && feed->app != check.app_id) feed = std::unexpected(refused("更新源属于其他应用: " + feed->app));
        }
        if (!feed) {
            say("失败: " + render_error_chain(feed.error()));
            continue;
        }
        // newest starts at the running version and rises to the highest staged one, so a version
        // already staged is not fetched again.
        std::optional<PythonVersion> newest = check.running;
        for (const auto& s : list_staged_updates(check.updates_dir)) {
            if (above(s.version, newest)) newest = s.version;
        }
        // Without a running version nothing is downloaded; with 1.2 running, 1.3 staged and a feed
        // of 1.3, the check reports no newer version.
        if (!check.running || !above(feed->parsed, newest)) {
            say("没有更新的版本（更新源: " + feed->version + "）");
        } else if (auto staged = stage(fetcher, url, *feed, check); !staged) {
            say("失败: " + render_error_chain(staged.error()));
            // A failed download moves on to the next feed URL without writing last-check.
            continue;
        } else {
            say("已下载 " + feed->version + "，下次启动时使用");
        }
        (void)write_file(join_path(check.updates_dir, L"last-check"), std::to_string(seconds_since_epoch()));
        return;
    }
}
