#pragma once
// Runs uv with the four UV_ variables of an edition, falling back once to the
// other edition for the network-bound steps.
#include <cstdint>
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

void apply_uv_environment(ChildProcess& child, const std::wstring& managed_python_dir, const std::wstring& uv_cache_dir,
                          const MirrorSet& set);

// One attempt on one edition, no lines printed; the exit code or the spawn error.
Result<std::uint32_t> run_uv_once(const UvSetup& uv, const std::vector<std::wstring>& arguments, const MirrorSet& set);

// Primary edition first, then once the other when uv fails.
Status run_uv_step(const UvSetup& uv, const std::vector<std::wstring>& arguments, const std::string& step);
