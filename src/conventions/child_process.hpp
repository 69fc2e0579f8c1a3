#pragma once
// The one way the launcher starts a child process and waits for it.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "conventions/environment_block.hpp"
#include "conventions/launcher_error.hpp"

enum class ChildStreams { Inherit, NullDevice };

inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

struct ChildProcess {
    std::wstring program;  // started by its path, never searched for
    std::vector<std::wstring> arguments;
    // Set for this child only, on top of the launcher's own environment.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    ChildStreams streams = ChildStreams::Inherit;
    std::uint32_t creation_flags = 0;

    // A later value for the same name (compared case-insensitively) wins.
    void set_env(std::wstring name, std::wstring value);
    // The value this child gets for `name` from the additions, if any.
    const std::wstring* env(std::wstring_view name) const;
};

// Starts the child (or hands it to the runner a test put in place), waits
// without a time-out, returns its 32-bit exit code.
Result<std::uint32_t> run_child(const ChildProcess& child);

// merge_environment with names compared as Windows compares them.
std::vector<std::wstring> merge_environment(const std::vector<std::wstring>& current,
                                            const std::vector<std::pair<std::wstring, std::wstring>>& additions);

// Tests replace the process start with a script of their own.
using ChildRunner = std::function<Result<std::uint32_t>(const ChildProcess&)>;
class ScopedChildRunner {
public:
    explicit ScopedChildRunner(ChildRunner runner);
    ~ScopedChildRunner();
    ScopedChildRunner(const ScopedChildRunner&) = delete;
    ScopedChildRunner& operator=(const ScopedChildRunner&) = delete;

private:
    ChildRunner runner_;
    ScopedChildRunner* previous_;
    friend Result<std::uint32_t> run_child(const ChildProcess&);
};
