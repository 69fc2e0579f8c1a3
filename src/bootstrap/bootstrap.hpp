#pragma once
// The bootstrap sequence: the steps in order and the values they hand on.
#include <cstdint>
#include <optional>
#include <string>

#include "bootstrap/entry.hpp"
#include "bootstrap/launcher_parts.hpp"
#include "bootstrap/run_layout.hpp"
#include "conventions/launcher_error.hpp"
#include "network/bundle.hpp"

// Values the steps hand on, each produced once and only read afterwards.
struct BootstrapState {
    std::wstring executable_dir;
    std::wstring app_dir;
    std::wstring data_dir;
    std::wstring shared_base_dir;
    RunLayout layout;
    std::optional<Bundle> bundle;
    std::wstring uv_cache_dir;
    std::optional<std::string> version;
};

// The thirteen steps in order, with the parts this build adds; the
// application's exit code or the first error. A data folder chosen away
// from the exe goes into `report`, for the failure report's hint.
Result<std::int32_t> run_bootstrap(ReportPlace& report, const LauncherParts& parts = {});

// The trimmed text of <app dir>\VERSION; nothing when unreadable, not UTF-8
// or blank.
std::optional<std::string> read_app_version(const std::wstring& app_dir);
