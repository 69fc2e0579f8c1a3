#pragma once
// What a launcher build adds to the core, handed down from its entry point:
// each part is present or absent per build, and the steps ask the record,
// never the preprocessor, so every step is compiled once for every build.
#include <cstdint>
#include <string>

#include "bootstrap/desktop_ops.hpp"
#include "bootstrap/run_layout.hpp"
#include "conventions/child_process.hpp"
#include "conventions/launcher_error.hpp"

// Starts the application and waits for its exit code: a callable borrowed
// for the length of one call, so a build without the notice pays for no
// std::function.
class ApplicationRun {
public:
    template <typename Run>
    ApplicationRun(const Run& run)  // NOLINT: stands in for the callable
        : run_(&run),
          call_([](const void* r, const ChildProcess& child) { return (*static_cast<const Run*>(r))(child); }) {}
    Result<std::int32_t> operator()(const ChildProcess& child) const { return call_(run_, child); }

private:
    const void* run_;
    Result<std::int32_t> (*call_)(const void*, const ChildProcess&);
};

struct UpdatePart;

struct LauncherParts {
    // Runs the windowed application through `run` with its output kept in
    // layout.application_output_file, and shows its failure on `desktop`;
    // absent, `run` runs it as it is.
    Result<std::int32_t> (*run_windowed)(ChildProcess child, const RunLayout& layout, const ApplicationRun& run,
                                         const DesktopOps& desktop) = nullptr;
    // The desktop of a build that shows boxes; absent, the system's without.
    DesktopOps (*desktop)() = nullptr;
    // Updates from the build's signed feed; absent, the shipped folder is
    // the only one and nothing checks.
    const UpdatePart* updates = nullptr;
};

// This launcher's update part, or null: chosen per build with its catalogue.
extern const UpdatePart* const kUpdatePart;
