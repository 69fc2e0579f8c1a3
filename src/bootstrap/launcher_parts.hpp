#pragma once
// What a launcher build adds to the core, handed down from its entry point:
// each part is present or absent per build, and the steps ask the record,
// never the preprocessor, so every step is compiled once for every build.
#include <cstdint>
#include <functional>
#include <string>

#include "conventions/child_process.hpp"
#include "conventions/launcher_error.hpp"

// Starts the application and waits for its exit code.
using ApplicationRun = std::function<Result<std::int32_t>(const ChildProcess&)>;

struct LauncherParts {
    // Runs the windowed application through `run` with its output kept in the
    // data directory, and shows its failure; absent, `run` runs it as it is.
    Result<std::int32_t> (*run_windowed)(ChildProcess child, const std::wstring& data_dir,
                                         const ApplicationRun& run) = nullptr;
};
