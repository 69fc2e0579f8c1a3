#include "storage/directories.hpp"

#include <vector>

#include "conventions/ascii.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "storage/file_replace.hpp"
#include "storage/shared_folder.hpp"

namespace {

// The letter of a leading "X:" or "\\?\X:" (followed by nothing or '\');
// UNC, device and rootless prefixes have none.
std::optional<wchar_t> drive_letter(std::wstring_view path) {
    constexpr std::wstring_view verbatim = L"\\\\?\\";
    if (path.starts_with(verbatim)) {
        auto rest = path.substr(verbatim.size());
        if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == L':' && (rest.size() == 2 || rest[2] == L'\\')) {
            return ascii_upper(rest[0]);
        }
        return std::nullopt;
    }
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == L':') return ascii_upper(path[0]);
    return std::nullopt;
}

}  // namespace

Result<std::wstring> executable_dir() {
    auto path = executable_path();
    if (!path) return std::unexpected(std::move(path.error()));
    return parent_path(*path);
}

std::wstring find_app_dir(const std::wstring& exe_dir, std::wstring_view identifier) {
    const std::wstring first = join_path(join_path(exe_dir, L"apps"), identifier);
    // The second candidate climbs two levels: for exe dir D:\a\b\bin it is
    // D:\a\b\bin\..\..\apps\<id>, which final_directory_path can resolve to D:\a\apps\<id>.
    const std::wstring second = join_path(join_path(join_path(join_path(exe_dir, L".."), L".."), L"apps"), identifier);
    for (const std::wstring& candidate : {first, second}) {
        // The stamp records this text, so the same folder must always read the same.
        auto canonical = final_directory_path(candidate);
        const std::wstring form = canonical ? *canonical : candidate;
        if (path_exists(join_path(form, L"pyproject.toml"))) return form;
    }
    return first;
}

Result<std::wstring> ensure_data_dir(const std::wstring& exe_dir, std::wstring_view identifier) {
    std::wstring data_dir = join_path(join_path(exe_dir, L".kestrova"), identifier);
    if (auto made = create_directories(data_dir); !made) {
        return std::unexpected(std::move(made.error()).with_context("无法创建数据目录 " + display_path(data_dir)));
    }
    return data_dir;
}

std::optional<std::wstring> drive_root(std::wstring_view path) {
    auto letter = drive_letter(path);
    if (!letter) return std::nullopt;
    return std::wstring{*letter, L':', L'\\'};
}

bool same_drive(std::wstring_view a, std::wstring_view b) {
    auto la = drive_letter(a);
    auto lb = drive_letter(b);
    return la && lb && *la == *lb;
}

bool probe_writable(const std::wstring& directory) {
    if (!create_shared_dir(directory)) return false;
    const std::wstring probe = join_path(directory, write_probe_name(current_process_id()));
    // An empty write: only whether it succeeds matters, and the probe is removed either way.
    const bool written = write_file(probe, {}).has_value();
    remove_file_quietly(probe);
    return written;
}

SharedDirChoice pick_shared_dir_quietly(const std::wstring& data_dir, std::wstring_view leaf,
                                        std::wstring_view fallback) {
    std::vector<std::wstring> candidates;
    if (auto root = drive_root(data_dir)) candidates.push_back(join_path(*root, leaf));
    // Only a valid Unicode value counts; it is used untrimmed.
    if (auto local = env_var_wide(L"LOCALAPPDATA"); local && to_utf8_strict(*local)) {
        candidates.push_back(join_path(*local, leaf));
    }
    for (const std::wstring& candidate : candidates) {
        // same_drive rejects a candidate without a drive letter, so a UNC LOCALAPPDATA is never
        // chosen; the drive root is tried first, so it wins when both pass.
        if (same_drive(candidate, data_dir) && probe_writable(candidate)) return {candidate, false};
    }
    return {join_path(data_dir, fallback), true};
}
