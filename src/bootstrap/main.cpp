/*
 * Runs the bootstrap with this build's update part and exits with its code.
 */
#include "bootstrap/bootstrap.hpp"
#include "bootstrap/entry.hpp"
#include "platform/process.hpp"

int wmain() {
    exit_process(
        run_entry([](ReportPlace& report) { return run_bootstrap(report, LauncherParts{.updates = kUpdatePart}); }));
}
