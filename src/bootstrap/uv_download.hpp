#pragma once
// uv.exe in place: downloaded over the ordered bases when missing.
#include <string>

#include "conventions/launcher_error.hpp"
#include "network/catalogue.hpp"

// Path of the pinned uv.exe in the shared base directory, downloaded over the
// ordered bases when absent.
Result<std::wstring> ensure_uv(const std::wstring& shared_base_dir, const MirrorSet& primary, const MirrorSet& other);
