#pragma once
// Right after a file is written, anti-virus scanners and indexers open it for
// a moment; renaming, deleting or starting it meanwhile fails. The operations
// that touch a fresh file run again through that moment.
#include <array>
#include <cstdint>
#include <functional>

#include "conventions/launcher_error.hpp"

// Sharing violation, lock violation or access denied.
bool is_busy_file_error(const LauncherError& error);

// The pause before each further attempt, growing: about two seconds in all.
inline constexpr std::array<std::uint32_t, 7> kBusyRetryPausesMs = {50, 100, 200, 300, 400, 450, 500};

// The pause itself: a member of the records that retry, so a test counts
// the pauses instead of waiting them out.
using RetryPause = std::function<void(std::uint32_t milliseconds)>;
// Sleeps.
RetryPause system_retry_pause();

// Runs `attempt` until it gives anything but a busy error or the pauses run
// out; the last attempt's result.
template <typename Attempt>
auto retry_while_busy(Attempt&& attempt, const RetryPause& pause) -> decltype(attempt()) {
    auto result = attempt();
    for (std::uint32_t milliseconds : kBusyRetryPausesMs) {
        if (result || !is_busy_file_error(result.error())) break;
        pause(milliseconds);
        result = attempt();
    }
    return result;
}
