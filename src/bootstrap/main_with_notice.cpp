#include "bootstrap/application_output.hpp"
#include "bootstrap/bootstrap.hpp"
#include "bootstrap/entry.hpp"
#include "platform/process.hpp"

// The entry point of a launcher built with the windowed failure notice.
int wmain() {
    exit_process(run_entry([] { return run_bootstrap(kWindowedFailureNotice); }));
}
