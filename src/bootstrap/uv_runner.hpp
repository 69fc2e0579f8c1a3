#pragma once
// Runs uv with the four UV_ variables of an edition, falling back once to the
// other edition for the network-bound steps.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "conventions/launcher_error.hpp"
#include "network/catalogue.hpp"
#include "storage/child_runner.hpp"

// What every uv run needs, fixed once uv is in place and its folders are
// chosen; the spine builds it from its state.
struct UvSetup {
    std::wstring uv_exe;
    std::wstring managed_python_dir;
    std::wstring uv_cache_dir;
    const MirrorSet& primary;
    const MirrorSet& other;
};

// The host a uv command reaches first: its certificate decides whether uv is
// told to ask Windows (see uv_trust.hpp).
enum class UvReach { Nothing, PythonMirror, Index };

void apply_uv_environment(ChildProcess& child, const std::wstring& managed_python_dir, const std::wstring& uv_cache_dir,
                          const MirrorSet& set);

// One attempt on one edition, no lines printed; the exit code or the spawn error.
Result<std::uint32_t> run_uv_once(const UvSetup& uv, const std::vector<std::wstring>& arguments, const MirrorSet& set,
                                  UvReach reach);

// Primary edition first, then once the other when uv fails.
Status run_uv_step(const UvSetup& uv, const std::vector<std::wstring>& arguments, const std::string& step,
                   UvReach reach);
// The same with several uv commands per attempt, run in order on that
// attempt's edition; the first that fails ends the attempt.
Status run_uv_step(const UvSetup& uv, std::span<const std::vector<std::wstring>> commands, const std::string& step,
                   UvReach reach);
