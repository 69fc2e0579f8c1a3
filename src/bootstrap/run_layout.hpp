#pragma once
// Every path the run works with, derived once from the folders the first
// steps choose, so that moving a folder is one edit.
#include <string>

struct RunLayout {
    std::wstring data_dir;
    std::wstring shared_base_dir;
    std::wstring uv_version_dir;
    std::wstring uv_exe;
    std::wstring managed_python_dir;
    std::wstring venv_dir;
    std::wstring venv_python;
    std::wstring venv_pythonw;
    std::wstring stamp_file;
};

// No file access.
RunLayout make_run_layout(const std::wstring& data_dir, const std::wstring& shared_base_dir);
