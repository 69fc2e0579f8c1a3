#pragma once
// The dependency install: uv pip install of the application (after a uv pip
// sync of its requirements.lock, when it ships one) whenever its source stamp
// differs from the one stored after the last install.
#include <string>

#include "bootstrap/run_layout.hpp"
#include "bootstrap/uv_runner.hpp"
#include "conventions/launcher_error.hpp"
#include "storage/source_stamp.hpp"

// Whether the stamp stored after the last install is `stamp`.
bool stamp_current(const RunLayout& layout, const SourceStamp& stamp);
Status ensure_dependencies(const UvSetup& uv, const std::wstring& app_dir, const RunLayout& layout);
// The same with the application's stamp computed already (its error ends the step).
Status ensure_dependencies(const UvSetup& uv, const std::wstring& app_dir, const RunLayout& layout,
                           const Result<SourceStamp>& computed);
