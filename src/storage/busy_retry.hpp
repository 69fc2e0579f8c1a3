#pragma once
// Right after a file is written, anti-virus scanners and indexers open it for
// a moment; renaming, deleting or starting it meanwhile fails. The operations
// that touch a fresh file run again through that moment.
#include <array>
#include <cstdint>
#include <functional>

#include "conventions/launcher_error.hpp"
#include "conventions/scoped_override.hpp"

// Sharing violation, lock violation or access denied.
bool is_busy_file_error(const LauncherError& error);

// The pause before each further attempt, growing: about two seconds in all.
inline constexpr std::array<std::uint32_t, 7> kBusyRetryPausesMs = {50, 100, 200, 300, 400, 450, 500};

// Sleeps, or hands the pause to the function a test put in place.
void pause_before_retry(std::uint32_t milliseconds);

// Runs `attempt` until it gives anything but a busy error or the pauses run
// out; the last attempt's result.
template <typename Attempt>
auto retry_while_busy(Attempt&& attempt) -> decltype(attempt()) {
    auto result = attempt();
    for (std::uint32_t pause : kBusyRetryPausesMs) {
        if (result || !is_busy_file_error(result.error())) break;
        pause_before_retry(pause);
        result = attempt();
    }
    return result;
}

// Tests replace the pause with a function of their own.
using RetryPause = std::function<void(std::uint32_t milliseconds)>;
class ScopedRetryPause : public ScopedOverride<ScopedRetryPause> {
public:
    explicit ScopedRetryPause(RetryPause pause) : pause(std::move(pause)) {}
    RetryPause pause;
};
