#pragma once
// uv.exe in place: downloaded over the ordered bases when missing.
#include <optional>
#include <string>

#include "bootstrap/bundle.hpp"
#include "conventions/launcher_error.hpp"
#include "network/edition_on_first_use.hpp"

// Path of the pinned uv.exe in the shared base directory; when absent, taken
// from the bundle's archive if its digest is the pinned one, else downloaded
// over the ordered bases (the edition is decided there).
Result<std::wstring> ensure_uv(const std::wstring& shared_base_dir, const std::optional<Bundle>& bundle,
                               EditionOnFirstUse& edition);
