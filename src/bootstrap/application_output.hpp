#pragma once
// The windowed application's own output, kept for its user: the part that a
// launcher built with KESTROVA_WINDOWED_FAILURE_NOTICE hands to its launch
// step, which shows the output's end when the application fails.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bootstrap/launcher_parts.hpp"
#include "conventions/child_process.hpp"
#include "conventions/launcher_error.hpp"

// Runs the windowed child through `run` with its standard output and error
// going to a fresh layout.application_output_file in the data directory
// (written by the child itself; input stays the null device), after removing
// the files of earlier starts that nobody holds any more. On a non-zero exit
// code, one error box: the failure notice with the output's last lines and
// the file's path. The result of `run` comes back unchanged. When the file
// cannot be made, the child runs as `child` says and the box has only the
// first line.
Result<std::int32_t> run_with_failure_notice(ChildProcess child, const RunLayout& layout, const ApplicationRun& run,
                                             const DesktopOps& desktop);

// The system's desktop with the message box.
DesktopOps notice_desktop_ops();

// The parts of a launcher built with the failure notice.
inline constexpr LauncherParts kWindowedFailureNotice{.run_windowed = &run_with_failure_notice,
                                                      .desktop = &notice_desktop_ops};
