/*
 * Replaces and deletes files through a swappable set of operations, each wrapped in
 * retry_while_busy. An access-denied move or delete gets one handle-based POSIX-style attempt
 * before the busy check sees the result. The pid-suffixed names keep scratch files of concurrent
 * processes apart.
 */
#include "storage/file_replace.hpp"

#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "storage/busy_retry.hpp"

const FileReplaceOps& system_file_replace_ops() {
    static const FileReplaceOps ops{&move_file_replace, &rename_by_handle, &delete_file, &delete_by_handle,
                                    system_retry_pause()};
    return ops;
}

namespace {

Status replace_once(const std::wstring& source, const std::wstring& target, const FileReplaceOps& ops) {
    auto moved = ops.move_replace(source, target);
    if (moved || moved.error().os_code() != kErrorAccessDenied) return moved;
    // The target may be held open with delete sharing: a POSIX rename still
    // swaps the directory entry.
    auto retried = ops.rename_by_handle(source, target);
    if (retried) return {};
    // A directory-not-empty error from the handle rename is returned as is; any other failure
    // returns the move's access denied, which retry_while_busy then treats as busy and retries.
    if (retried.error().os_code() == kErrorDirNotEmpty) return retried;
    return moved;
}

Status remove_once(const std::wstring& path, const FileReplaceOps& ops) {
    auto deleted = ops.delete_file(path);
    if (deleted || deleted.error().os_code() != kErrorAccessDenied) return deleted;
    // Read-only, or open with delete sharing: POSIX delete ignores both.
    if (ops.delete_by_handle(path)) return {};
    // When the handle delete also fails, the first access denied is returned, so the busy retries
    // go on.
    return deleted;
}

}  // namespace

Status replace_file(const std::wstring& source, const std::wstring& target, const FileReplaceOps& ops) {
    return retry_while_busy([&] { return replace_once(source, target, ops); }, ops.pause);
}

Status remove_file(const std::wstring& path, const FileReplaceOps& ops) {
    return retry_while_busy([&] { return remove_once(path, ops); }, ops.pause);
}

// The result is discarded; the busy retries still run first.
void remove_file_quietly(const std::wstring& path) { (void)remove_file(path); }

std::wstring uv_staging_name(std::uint32_t pid) { return L"uv.exe.tmp-" + std::to_wstring(pid); }
std::wstring uv_download_name(std::uint32_t pid) { return L"uv-download-" + std::to_wstring(pid) + L".zip"; }
std::wstring write_probe_name(std::uint32_t pid) { return L".write-probe-" + std::to_wstring(pid); }
std::wstring install_record_staging_name(std::uint32_t pid) {
    return L"install.path.tmp-" + std::to_wstring(pid);
}
