#include "bootstrap/application_output.hpp"
#include "bootstrap/bootstrap.hpp"
#include "bootstrap/entry.hpp"
#include "bootstrap/launcher_failure_box.hpp"
#include "platform/process.hpp"

// The entry point of a launcher built with the windowed failure notice: the
// application's failure and, on a double-click, the launcher's own show in a
// box.
int wmain() {
    exit_process(
        run_entry(
            [](ReportPlace& report) {
                LauncherParts parts = kWindowedFailureNotice;
                parts.updates = kUpdatePart;
                return run_bootstrap(report, parts);
            },
                  [](const FailureReportLines& report) { show_failure_report_when_alone(report, notice_desktop_ops()); }));
}
