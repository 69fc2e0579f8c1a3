#pragma once
// Managed CPython and the application's virtual environment.
#include <string>
#include <vector>

#include "bootstrap/run_layout.hpp"
#include "bootstrap/uv_runner.hpp"
#include "conventions/launcher_error.hpp"

Result<std::wstring> find_managed_python(const std::wstring& managed_python_dir);
// Installs CPython into uv.managed_python_dir when none is there.
Status ensure_managed_python(const UvSetup& uv);
// Whether the venv can run: its interpreter and pyvenv.cfg are there, and so
// is the home folder pyvenv.cfg names (the interpreter it was made from).
bool venv_complete(const RunLayout& layout);
// The uv command that makes the venv at venv_dir from `python`, replacing
// whatever a cut-off creation left there.
std::vector<std::wstring> venv_command(const std::wstring& python, const std::wstring& venv_dir);
// Builds the venv afresh with the managed interpreter unless it is complete
// (uv runs once, with the primary edition).
Status ensure_venv(const UvSetup& uv, const RunLayout& layout);
