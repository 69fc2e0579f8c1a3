#pragma once
// The application source stamp and the dependency install it triggers.
#include <string>

#include "conventions/launcher_error.hpp"
#include "mirrors/catalogue.hpp"

Status ensure_dependencies(const std::wstring& app_dir, const std::wstring& venv_dir,
                           const std::wstring& venv_python, const std::wstring& uv_exe,
                           const std::wstring& managed_python_dir, const std::wstring& uv_cache_dir,
                           const MirrorSet& primary, const MirrorSet& other);
