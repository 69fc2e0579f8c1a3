#pragma once
// uv.exe in place: downloaded over the ordered bases when missing.
#include <optional>
#include <string>

#include "bootstrap/run_effects.hpp"
#include "bootstrap/run_layout.hpp"
#include "conventions/launcher_error.hpp"
#include "network/bundle.hpp"
#include "network/edition_on_first_use.hpp"

// The pinned uv.exe at layout.uv_exe; when absent, taken from the bundle's
// archive if its digest is the pinned one, else downloaded over the ordered
// bases (the edition is decided there).
Status ensure_uv(const RunLayout& layout, const std::optional<Bundle>& bundle, EditionOnFirstUse& edition,
                 RunEffects& effects);
