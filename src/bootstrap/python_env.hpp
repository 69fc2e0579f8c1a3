#pragma once
// Managed CPython and the application's virtual environment.
#include <string>

#include "conventions/launcher_error.hpp"
#include "mirrors/catalogue.hpp"

Result<std::wstring> find_managed_python(const std::wstring& managed_python_dir);
Status ensure_managed_python(const std::wstring& uv_exe, const std::wstring& managed_python_dir,
                             const std::wstring& uv_cache_dir, const MirrorSet& primary, const MirrorSet& other);
Status ensure_venv(const std::wstring& uv_exe, const std::wstring& venv_dir, const std::wstring& venv_python,
                   const std::wstring& managed_python_dir, const std::wstring& uv_cache_dir,
                   const MirrorSet& primary);
