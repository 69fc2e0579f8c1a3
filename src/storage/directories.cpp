// Placeholder until directories and shared locations are built.
#include "storage/directories.hpp"

#include "platform/process.hpp"
#include "storage/paths.hpp"

Result<std::wstring> executable_dir() {
    auto path = executable_path();
    if (!path) return std::unexpected(path.error());
    return parent_path(*path);
}

std::wstring find_app_dir(const std::wstring& exe_dir, std::wstring_view identifier) {
    return join_path(join_path(exe_dir, L"apps"), identifier);
}

Result<std::wstring> ensure_data_dir(const std::wstring&, std::wstring_view) {
    return std::unexpected(LauncherError::message("尚未实现: 数据目录（步骤 3）"));
}

std::wstring pick_shared_dir(const std::wstring& data_dir, std::wstring_view, std::wstring_view fallback,
                             std::string_view) {
    return join_path(data_dir, fallback);
}

std::optional<std::wstring> drive_root(std::wstring_view) { return std::nullopt; }
bool same_drive(std::wstring_view, std::wstring_view) { return false; }
bool probe_writable(const std::wstring&) { return false; }
