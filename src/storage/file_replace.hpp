#pragma once
// Write-then-replace: a reader sees the old file or the new one, never half.
#include <cstdint>
#include <functional>
#include <string>

#include "conventions/launcher_error.hpp"
#include "storage/busy_retry.hpp"

// The file operations replace_file and remove_file rely on; tests hand in their own
// to drive the access-denied retries that Wine cannot produce.
struct FileReplaceOps {
    std::function<Status(const std::wstring& source, const std::wstring& target)> move_replace;
    std::function<Status(const std::wstring& source, const std::wstring& target)> rename_by_handle;
    std::function<Status(const std::wstring& path)> delete_file;
    std::function<Status(const std::wstring& path)> delete_by_handle;
    RetryPause pause;
};
const FileReplaceOps& system_file_replace_ops();

// Both run again while the file is busy, with the record's pause between.
Status replace_file(const std::wstring& source, const std::wstring& target,
                    const FileReplaceOps& ops = system_file_replace_ops());
Status remove_file(const std::wstring& path, const FileReplaceOps& ops = system_file_replace_ops());
void remove_file_quietly(const std::wstring& path);

// Staging and scratch names, siblings of the file they serve.
std::wstring uv_staging_name(std::uint32_t pid);   // "uv.exe.tmp-{pid}"
std::wstring uv_download_name(std::uint32_t pid);  // "uv-download-{pid}.zip"
std::wstring write_probe_name(std::uint32_t pid);  // ".write-probe-{pid}"
std::wstring install_record_staging_name(std::uint32_t pid);  // "install.path.tmp-{pid}"
inline constexpr const wchar_t* kNetEditionStagingName = L"net.edition.tmp";
