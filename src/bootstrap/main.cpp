#include "bootstrap/bootstrap.hpp"
#include "bootstrap/entry.hpp"
#include "platform/process.hpp"
#ifdef KESTROVA_WINDOWED_FAILURE_NOTICE
#include "bootstrap/launcher_failure_box.hpp"

int wmain() { exit_process(run_entry(run_bootstrap, show_failure_report_when_alone)); }
#else
int wmain() { exit_process(run_entry(run_bootstrap)); }
#endif
