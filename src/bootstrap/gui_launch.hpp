#pragma once
// Starting the application, windowed or in the console, and passing back its exit code.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bootstrap/launcher_parts.hpp"
#include "bootstrap/run_effects.hpp"
#include "bootstrap/run_layout.hpp"
#include "conventions/launcher_error.hpp"

// Starts the application windowed or in the console and returns its exit code;
// a windowed start goes through the build's part for it when there is one.
Result<std::int32_t> launch_gui(const RunLayout& layout, const std::optional<std::string>& version,
                                const RunEffects& effects, const LauncherParts& parts = {});
// The same with the launcher's arguments given (program name left out).
Result<std::int32_t> launch_gui_with_arguments(const RunLayout& layout, const std::optional<std::string>& version,
                                               const std::vector<std::wstring>& arguments, const RunEffects& effects,
                                               const LauncherParts& parts = {});
