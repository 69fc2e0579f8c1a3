#pragma once
// Managed CPython and the application's virtual environment.
#include <string>

#include "bootstrap/run_layout.hpp"
#include "bootstrap/uv_runner.hpp"
#include "conventions/launcher_error.hpp"

Result<std::wstring> find_managed_python(const std::wstring& managed_python_dir);
// Installs CPython into uv.managed_python_dir when none is there.
Status ensure_managed_python(const UvSetup& uv);
// Creates the venv with the managed interpreter when layout.venv_python is
// missing (uv runs once, with the primary edition).
Status ensure_venv(const UvSetup& uv, const RunLayout& layout);
