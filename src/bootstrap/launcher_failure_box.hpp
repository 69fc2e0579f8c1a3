#pragma once
// A launcher built with the windowed failure notice shows its own failure in
// a box too when nobody will read the console.
#include "bootstrap/desktop_ops.hpp"
#include "bootstrap/entry.hpp"

// After the console report: one error box, titled with the display name,
// holding the report's lines, when the launcher was alone on its console (a
// double-click: the console closes with the launcher) or has let go of it.
// Started from a shell, nothing.
void show_failure_report_when_alone(const FailureReportLines& report, const DesktopOps& desktop);
