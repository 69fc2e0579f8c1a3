#pragma once
// A child process as the launcher describes it: plain data, started by the
// platform, through the run's ChildRunner (storage/child_runner).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class ChildStreams { Inherit, NullDevice };

inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

struct ChildProcess {
    std::wstring program;  // started by its path, never searched for
    std::vector<std::wstring> arguments;
    // Set for this child only, on top of the launcher's own environment;
    // names are unique as Windows compares them (set_child_env keeps it so).
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    ChildStreams streams = ChildStreams::Inherit;
    std::uint32_t creation_flags = 0;
};
