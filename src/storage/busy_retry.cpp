/*
 * Decides which errors count as a busy file, and supplies the real sleep as the retry pause.
 */
#include "storage/busy_retry.hpp"

#include <utility>

#include "platform/os_error.hpp"
#include "platform/process.hpp"

bool is_busy_file_error(const LauncherError& error) {
    auto code = error.os_code();
    return code == kErrorSharingViolation || code == kErrorLockViolation || code == kErrorAccessDenied;
}

RetryPause system_retry_pause() { return sleep_milliseconds; }
