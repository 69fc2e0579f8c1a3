/*
 * Downloads the uv archive into a file and checks its SHA-256 against the pinned value.
 * stream_body sends the GET, refuses non-2xx answers, records the answering host's certificate
 * root in `trust`, and copies the body to the file in 64 KiB pieces with progress lines.
 * download_uv_archive then runs check_uv_digest, which the bundled-archive path also calls on its
 * own.
 */
#include "bootstrap/uv_fetch.hpp"

#include <vector>

#include "bootstrap/console_lines.hpp"
#include "conventions/copy_stream.hpp"
#include "conventions/http_status.hpp"
#include "conventions/utf.hpp"
#include "network/catalogue.hpp"
#include "network/uv_download_plan.hpp"
#include "network/uv_trust.hpp"
#include "platform/files.hpp"
#include "platform/sha256.hpp"

namespace {

constexpr std::size_t kReadBuffer = 64 * 1024;

Status stream_body(HttpClient& client, const std::string& url, const HttpProxy& proxy,
                   const std::wstring& download_file, UvTrust& trust) {
    auto response = client.get(url, proxy);
    if (!response) return std::unexpected(std::move(response.error()).with_context("发起请求失败"));
    // Any status outside 200-299 fails with the text http_status_text gives for it, for example
    // for a 404.
    if (response->status() < 200 || response->status() > 299) {
        return std::unexpected(LauncherError::message(http_status_text(response->status())));
    }
    // The host that answered needs no check of its own when a uv step reaches it.
    std::string answered = response->url();
    // When the response reports no final URL, the requested one is recorded. The root's digest is
    // handed over as a callable rather than a value.
    trust.record(answered.empty() ? url : answered, [&] { return response->server_root_sha256(); });
    // Progress is measured against the length the response declares.
    DownloadProgress progress(response->content_length());
    auto file = File::create(download_file);
    if (!file) return std::unexpected(file.error());
    std::vector<std::byte> buffer(kReadBuffer);
    return copy_stream(*response, buffer, [&](std::span<const std::byte> piece) -> Result<CopyFlow> {
        if (auto w = file->write_all(piece); !w) return std::unexpected(std::move(w.error()));
        // progress.add returns a line only on some pieces, so most writes print nothing.
        if (auto line = progress.add(piece.size())) print_plain(*line);
        return CopyFlow::more;
    });
}

}  // namespace

Status check_uv_digest(const std::wstring& download_file) {
    auto digest = sha256_file_hex(download_file);
    if (!digest) return std::unexpected(digest.error());
    // The pinned value may have been configured in upper case.
    const std::string expected = ascii_lower(uv_asset_sha256());
    // The file's digest is compared exactly as sha256_file_hex returns it, against the lower-cased
    // pinned value.
    if (*digest != expected) {
        return std::unexpected(LauncherError::message("SHA-256 校验失败: 期望 " + expected + "，实际 " + *digest));
    }
    return {};
}

Status download_uv_archive(HttpClient& client, const std::string& url, const HttpProxy& proxy,
                           const std::wstring& download_file, UvTrust& trust) {
    // The file and the response are closed before the digest reads it back.
    if (auto body = stream_body(client, url, proxy, download_file, trust); !body) return body;
    // Reached only after the whole body was written without error.
    return check_uv_digest(download_file);
}
