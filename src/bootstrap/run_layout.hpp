#pragma once
// Every path the run works with, derived once from the folders the first
// steps choose, so that moving a folder is one edit.
#include <cstdint>
#include <string>
#include <string_view>

struct RunLayout {
    std::wstring data_dir;
    std::wstring shared_base_dir;
    std::wstring uv_version_dir;
    std::wstring uv_exe;
    // This process's scratch names beside uv.exe: the archive, the extracted exe.
    std::wstring uv_download_file;
    std::wstring uv_staging_file;
    std::wstring managed_python_dir;
    std::wstring venv_dir;
    std::wstring venv_python;
    std::wstring venv_pythonw;
    // pyvenv.cfg: without it, or without the folder it names as home, the
    // venv is rebuilt.
    std::wstring venv_config;
    std::wstring stamp_file;
    // Held by the one start that provisions; the others wait for it.
    std::wstring provision_lock_file;
    // The same for uv and the managed Python, which every install on the
    // drive shares: held only while one start fetches them.
    std::wstring shared_lock_file;
    // The windowed application's output of this process, in the data folder.
    std::wstring application_output_file;
};

// "app-output-{pid}.log": one file per launcher process, so instances running
// at once never share one.
std::wstring application_output_name(std::uint32_t pid);
bool is_application_output_name(std::wstring_view name);

// No file access; the scratch names carry this process's id.
RunLayout make_run_layout(const std::wstring& data_dir, const std::wstring& shared_base_dir);
