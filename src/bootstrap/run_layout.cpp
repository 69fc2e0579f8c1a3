/*
 * Derives the run's paths from the data folder and the shared base folder without touching the
 * disk. uv and the managed Python sit under the shared base; the venv, the locks and the output
 * file sit under the data folder. The scratch and output names carry this process's id.
 */
#include "bootstrap/run_layout.hpp"

#include "conventions/paths.hpp"
#include "conventions/pyvenv_cfg.hpp"
#include "conventions/utf.hpp"
#include "network/catalogue.hpp"
#include "platform/process.hpp"
#include "storage/file_replace.hpp"

namespace {

constexpr std::wstring_view kPrefix = L"app-output-";
constexpr std::wstring_view kSuffix = L".log";

}  // namespace

std::wstring application_output_name(std::uint32_t pid) {
    return std::wstring(kPrefix) + std::to_wstring(pid) + std::wstring(kSuffix);
}

bool is_application_output_name(std::wstring_view name) {
    // The length test demands at least one character between prefix and suffix, so app-output-.log
    // is refused; app-output-1234.log passes once 1234 proves to be all digits.
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return false;
    }
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    for (wchar_t c : name) {
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

RunLayout make_run_layout(const std::wstring& data_dir, const std::wstring& shared_base_dir) {
    RunLayout layout;
    layout.data_dir = data_dir;
    layout.shared_base_dir = shared_base_dir;
    // uv gets one folder per UV_VERSION under the shared uv folder, so launchers built with
    // different uv versions keep separate executables.
    layout.uv_version_dir = join_path(join_path(shared_base_dir, L"uv"), to_wide(UV_VERSION));
    layout.uv_exe = join_path(layout.uv_version_dir, L"uv.exe");
    // The id is read once, so the two scratch files and the output file of one process carry the
    // same number.
    const std::uint32_t pid = current_process_id();
    layout.uv_download_file = join_path(layout.uv_version_dir, uv_download_name(pid));
    layout.uv_staging_file = join_path(layout.uv_version_dir, uv_staging_name(pid));
    layout.managed_python_dir = join_path(shared_base_dir, L"python");
    layout.venv_dir = join_path(data_dir, L"venv");
    const std::wstring scripts = join_path(layout.venv_dir, L"Scripts");
    layout.venv_python = join_path(scripts, L"python.exe");
    layout.venv_pythonw = join_path(scripts, L"pythonw.exe");
    layout.venv_config = join_path(layout.venv_dir, kPyvenvCfgName);
    layout.stamp_file = join_path(layout.venv_dir, L"app.stamp");
    // Two lock files share a name: one in the data folder, one in the shared base.
    layout.provision_lock_file = join_path(data_dir, L"provision.lock");
    layout.shared_lock_file = join_path(shared_base_dir, L"provision.lock");
    layout.application_output_file = join_path(data_dir, application_output_name(pid));
    return layout;
}
