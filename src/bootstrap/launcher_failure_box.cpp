#include "bootstrap/launcher_failure_box.hpp"

#include <string>

#include "bootstrap/app_descriptor.hpp"
#include "bootstrap/entry.hpp"
#include "conventions/utf.hpp"

void show_failure_report_when_alone(const FailureReportLines& report, const DesktopOps& desktop) {
    // The launcher lets go of its console only when it was alone on it.
    if (!desktop.show_error_box || (!desktop.console_released() && desktop.console_process_count() != 1)) return;
    std::string text;
    for (const auto& line : report) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    desktop.show_error_box(to_wide(kApp.display_name), to_wide(text));
}
