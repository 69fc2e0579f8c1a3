#include "bootstrap/launcher_failure_box.hpp"

#include <string>

#include "bootstrap/app_descriptor.hpp"
#include "bootstrap/entry.hpp"
#include "conventions/utf.hpp"
#include "platform/console_control.hpp"
#include "platform/message_box.hpp"

void show_failure_report_when_alone(const LauncherError& error) {
    // The launcher lets go of its console only when it was alone on it.
    if (!console_released() && console_process_count() != 1) return;
    std::string text;
    for (const auto& line : failure_report_lines(error)) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    show_error_box(to_wide(kApp.display_name), to_wide(text));
}
