#pragma once
// Runs uv with the four UV_ variables of an edition, falling back once to the
// other edition for the network-bound steps.
#include <cstdint>
#include <string>
#include <vector>

#include "conventions/launcher_error.hpp"
#include "mirrors/catalogue.hpp"
#include "bootstrap/child_runner.hpp"

void apply_uv_environment(ChildProcess& child, const std::wstring& managed_python_dir,
                          const std::wstring& uv_cache_dir, const MirrorSet& set);

// One attempt on one edition, no lines printed; the exit code or the spawn error.
Result<std::uint32_t> run_uv_once(const std::wstring& uv_exe, const std::vector<std::wstring>& arguments,
                                  const MirrorSet& set, const std::wstring& managed_python_dir,
                                  const std::wstring& uv_cache_dir);

Status run_uv_step(const std::wstring& uv_exe, const std::vector<std::wstring>& arguments, const std::string& step,
                   const MirrorSet& primary, const MirrorSet& other, const std::wstring& managed_python_dir,
                   const std::wstring& uv_cache_dir);
