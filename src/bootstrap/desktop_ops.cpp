/*
 * Binds this process's console functions. show_error_box stays empty until notice_desktop_ops
 * fills it.
 */
#include "bootstrap/desktop_ops.hpp"

#include "platform/console_control.hpp"

DesktopOps system_desktop_ops() {
    return DesktopOps{
        .console_process_count = console_process_count,
        .release_console = release_console,
        .console_released = console_released,
        .show_error_box = nullptr,
    };
}
