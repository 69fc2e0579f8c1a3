#pragma once
// Runs uv with the four UV_ variables of an edition, falling back once to the
// other edition for the network-bound steps.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bootstrap/run_effects.hpp"
#include "conventions/launcher_error.hpp"
#include "network/bundle.hpp"
#include "network/catalogue.hpp"
#include "network/edition_on_first_use.hpp"
#include "storage/child_runner.hpp"

// What every uv run needs, fixed once uv is in place and its folders are
// chosen; the spine builds it from its state.
struct UvSetup {
    std::wstring uv_exe;
    std::wstring managed_python_dir;
    std::wstring uv_cache_dir;
    EditionOnFirstUse& edition;
    RunEffects& effects;
    std::optional<Bundle> bundle = std::nullopt;
};

// The one host a uv command reaches: its proxy is the one uv is given, and
// its certificate decides whether uv is told to ask Windows (see uv_trust.hpp).
enum class UvReach { Nothing, PythonMirror, Index };

void apply_uv_environment(ChildProcess& child, const std::wstring& managed_python_dir, const std::wstring& uv_cache_dir,
                          const MirrorSet& set);

// One attempt on one edition, no lines printed; the exit code or the spawn error.
Result<std::uint32_t> run_uv_once(const UvSetup& uv, const std::vector<std::wstring>& arguments, const MirrorSet& set,
                                  UvReach reach);

// A command that needs no network: the primary set's variables when the
// edition is decided, else the domestic set's (what an undecided run falls
// back to) without deciding, looking up a proxy or asking about trust;
// `python_mirror` replaces the Python mirror.
Result<std::uint32_t> run_uv_local(const UvSetup& uv, const std::vector<std::wstring>& arguments,
                                   const std::optional<std::string>& python_mirror = std::nullopt);

// Asked after an attempt in which uv ran and failed: true when the step's
// work is on disk all the same (it prints its own line), which ends the step
// as a success.
using DoneAllTheSame = std::function<bool()>;

// Primary edition first, then once the other when uv fails; the edition is
// decided here when nothing decided it before.
Status run_uv_step(const UvSetup& uv, const std::vector<std::wstring>& arguments, const std::string& step,
                   UvReach reach, const DoneAllTheSame& done = {});

// The attempt from the bundle's files: the commands in turn, through
// run_uv_local; true when every one exited 0. After a failure the failure
// line "{step}失败（随附文件），改用网络 ..." is printed.
bool run_bundle_attempt(const UvSetup& uv, const std::vector<std::vector<std::wstring>>& commands,
                        const std::optional<std::string>& python_mirror, const std::string& step,
                        const DoneAllTheSame& done = {});
// The same with several uv commands per attempt, run in order on that
// attempt's edition; the first that fails ends the attempt.
Status run_uv_step(const UvSetup& uv, std::span<const std::vector<std::wstring>> commands, const std::string& step,
                   UvReach reach, const DoneAllTheSame& done = {});
