#include "bootstrap/uv_download.hpp"

#include <optional>

#include "bootstrap/console_lines.hpp"
#include "bootstrap/uv_fetch.hpp"
#include "bootstrap/uv_install.hpp"
#include "conventions/credentials.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "network/uv_download_plan.hpp"
#include "platform/files.hpp"
#include "platform/http_client.hpp"
#include "storage/file_replace.hpp"

namespace {

enum class Bundled { Absent, Rejected, Placed };

// The bundle's archive goes the download's way: copied to the download file
// (so the bytes checked are the bytes extracted), checked, then extracted.
Result<Bundled> place_bundled_uv(const Bundle& bundle, const std::wstring& download_file,
                                 const std::wstring& staging_file, const std::wstring& uv_exe) {
    const std::wstring archive = bundle.uv_archive();
    auto bytes = read_file(archive);
    if (!bytes) return Bundled::Absent;
    // A folder that takes no file fails the download the same way, with its reason.
    if (!write_file(download_file, *bytes)) {
        remove_file_quietly(download_file);
        return Bundled::Absent;
    }
    if (!check_uv_digest(download_file)) {
        remove_file_quietly(download_file);
        print_plain("警告: 随附的 uv 压缩包校验不符，已忽略: " + display_path(archive));
        return Bundled::Rejected;
    }
    print_tagged("首次运行，使用随附的 uv " + std::string(UV_VERSION));
    if (auto placed = install_uv_from_archive(download_file, staging_file, uv_exe); !placed) {
        remove_file_quietly(download_file);
        remove_file_quietly(staging_file);
        return std::unexpected(std::move(placed.error()));
    }
    return Bundled::Placed;
}

}  // namespace

Status ensure_uv(const RunLayout& layout, const std::optional<Bundle>& bundle, EditionOnFirstUse& edition,
                 RunEffects& effects) {
    const std::wstring& version_dir = layout.uv_version_dir;
    const std::wstring& uv_exe = layout.uv_exe;
    // Whatever sits there is taken as is; a bad one fails when uv first runs.
    if (path_exists(uv_exe)) return {};
    if (auto made = create_directories(version_dir); !made) return std::unexpected(std::move(made.error()));

    const std::wstring& download_file = layout.uv_download_file;
    const std::wstring& staging_file = layout.uv_staging_file;
    if (bundle) {
        auto bundled = place_bundled_uv(*bundle, download_file, staging_file, uv_exe);
        if (!bundled) return std::unexpected(std::move(bundled.error()));
        if (*bundled == Bundled::Placed) return {};
    }

    const MirrorSet& primary = edition.primary();
    // The later sets are asked for only when the primary set's bases have
    // all failed: behind a company's set that decides the edition.
    std::vector<const MirrorSet*> sets{&primary};
    auto bases = download_base_list(sets);
    bool extended = false;

    ProxyResolver& proxies = effects.proxies;
    const ProxyChoice& proxy = proxies.fixed();
    auto client = HttpClient::open(HttpSettings{.proxy = proxy.proxy});
    if (!client) return std::unexpected(std::move(client.error()));
    // Said once, where the downloading starts; the variable stays set for uv.
    if (proxy.unusable && !bases.empty()) print_plain(unusable_proxy_warning(*proxy.unusable));

    std::optional<LauncherError> last_error;
    for (std::size_t i = 0;; ++i) {
        if (i == bases.size() && !extended) {
            extended = true;
            const auto later = edition.later_sets();
            sets.insert(sets.end(), later.begin(), later.end());
            bases = download_base_list(sets);
        }
        if (i == bases.size()) break;
        const std::string base = bases[i];
        print_tagged("首次运行（" + primary.display_label + "网络优先），正在下载 uv " + std::string(UV_VERSION) +
                     " ...");
        const std::string shown = shown_value(base);
        print_tagged("  镜像: " + shown);
        const std::string url = download_url(base);
        auto attempt = download_uv_archive(*client, url, proxies.proxy_for(url), download_file, effects.trust);
        if (!attempt) attempt = std::unexpected(std::move(attempt.error()).with_context("镜像 " + shown + " 下载失败"));
        if (attempt) attempt = install_uv_from_archive(download_file, staging_file, uv_exe);
        if (attempt) return {};
        last_error = std::move(attempt.error());
        remove_file_quietly(download_file);
        remove_file_quietly(staging_file);
        print_tagged("  该镜像失败，尝试下一个: " + render_error_chain(*last_error));
    }
    if (last_error) return std::unexpected(std::move(*last_error));
    return std::unexpected(LauncherError::message("所有 uv 镜像均失败，请检查网络"));
}
