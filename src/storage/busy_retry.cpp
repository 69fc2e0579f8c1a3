#include "storage/busy_retry.hpp"

#include <utility>

#include "platform/os_error.hpp"
#include "platform/process.hpp"

bool is_busy_file_error(const LauncherError& error) {
    auto code = error.os_code();
    return code == kErrorSharingViolation || code == kErrorLockViolation || code == kErrorAccessDenied;
}

void pause_before_retry(std::uint32_t milliseconds) {
    if (auto* scripted = ScopedRetryPause::active()) return scripted->pause(milliseconds);
    sleep_milliseconds(milliseconds);
}
