/*
 * Extracts uv.exe from a downloaded zip into a staging file, then replaces the target with it.
 * extract_uv opens the archive, takes the first entry that is_uv_entry_name accepts, and copies it
 * in 8 KiB pieces. install_uv_from_archive adds context to errors and accepts a failed replace
 * when the target already exists. It deletes the download only on success.
 */
#include "bootstrap/uv_install.hpp"

#include <array>
#include <optional>

#include "bootstrap/console_lines.hpp"
#include "conventions/copy_stream.hpp"
#include "conventions/paths.hpp"
#include "platform/files.hpp"
#include "storage/file_replace.hpp"
#include "storage/zip_archive.hpp"

namespace {

// Steps up to the closed staging file; every handle is released on return.
Status extract_uv(const std::wstring& download_file, const std::wstring& staging_file) {
    auto file = File::open_read(download_file);
    if (!file) return std::unexpected(file.error());
    auto archive = ZipArchive::open(*file);
    if (!archive) return std::unexpected(archive.error());
    std::optional<ZipEntryReader> entry;
    // The scan stops at the first match. An entry that fails to open ends the scan with its error,
    // even if a later entry would have matched.
    for (std::size_t i = 0; i < archive->entry_count() && !entry; ++i) {
        auto opened = archive->open_entry(i);
        if (!opened) return std::unexpected(opened.error());
        if (is_uv_entry_name(opened->name())) entry.emplace(std::move(*opened));
    }
    if (!entry) return std::unexpected(LauncherError::message("zip 中未找到 uv.exe"));
    auto staging = File::create(staging_file);
    if (!staging) return std::unexpected(staging.error());
    std::array<std::byte, 8192> buffer;
    return copy_stream(*entry, buffer, [&](std::span<const std::byte> piece) -> Result<CopyFlow> {
        if (auto w = staging->write_all(piece); !w) return std::unexpected(std::move(w.error()));
        return CopyFlow::more;
    });
}

}  // namespace

bool is_uv_entry_name(std::string_view name) {
    std::string slashed(name);
    for (char& c : slashed) {
        if (c == '\\') c = '/';
    }
    return slashed == "uv.exe" || slashed.ends_with("/uv.exe");
}

Status install_uv_from_archive(const std::wstring& download_file, const std::wstring& staging_file,
                               const std::wstring& uv_exe) {
    // On failure the download and staging files stay behind; ensure_uv removes both.
    if (auto extracted = extract_uv(download_file, staging_file); !extracted) {
        return std::unexpected(std::move(extracted.error()).with_context("解压 uv 失败"));
    }
    if (auto placed = replace_file(staging_file, uv_exe); !placed) {
        // The staging file goes on any replace failure, whether or not the step then succeeds.
        remove_file_quietly(staging_file);
        // Another launcher placed its own meanwhile and Windows will not
        // replace a running one: that uv.exe came through the same checks.
        if (!path_exists(uv_exe)) {
            // Only a target that is still absent turns the failed replace into an error.
            return std::unexpected(std::move(placed.error()).with_context("uv 原子落位失败"));
        }
    }
    // The download is removed only once uv_exe exists.
    remove_file_quietly(download_file);
    print_tagged("uv 就绪: " + display_path(uv_exe));
    return {};
}
