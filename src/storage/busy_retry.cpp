#include "storage/busy_retry.hpp"

#include <utility>

#include "platform/os_error.hpp"
#include "platform/process.hpp"

namespace {

ScopedRetryPause* g_pause = nullptr;

}  // namespace

bool is_busy_file_error(const LauncherError& error) {
    auto code = error.os_code();
    return code == kErrorSharingViolation || code == kErrorLockViolation || code == kErrorAccessDenied;
}

void pause_before_retry(std::uint32_t milliseconds) {
    if (g_pause) return g_pause->pause_(milliseconds);
    sleep_milliseconds(milliseconds);
}

ScopedRetryPause::ScopedRetryPause(RetryPause pause) : pause_(std::move(pause)), previous_(g_pause) { g_pause = this; }
ScopedRetryPause::~ScopedRetryPause() { g_pause = previous_; }
