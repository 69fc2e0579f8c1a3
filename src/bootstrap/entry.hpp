#pragma once
// The entry point's work: run the bootstrap, turn its outcome into the exit code.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "conventions/launcher_error.hpp"

// Root of the report when an allocation failed anywhere in the bootstrap.
inline constexpr char kOutOfMemoryText[] = "内存不足";

// The data folder the last hint names when it is not the one beside the exe
// (display text); the bootstrap sets it once it has chosen a fallback. Kept
// here, not in the error, which every step moves around.
void set_report_data_folder(std::optional<std::string> display_path);

// The report after its blank line: the chain line and the two hint lines,
// without their line breaks.
std::array<std::string, 3> failure_report_lines(const LauncherError& error);

// The blank line, the chain line and the two hint lines, four writes.
void print_failure_report(const LauncherError& error);

// What a launcher variant shows of a failure beyond the console report.
using AfterReport = std::function<void(const LauncherError&)>;

// Runs the bootstrap and turns its outcome into the process exit code: the
// application's code unchanged, or 1 after the failure report (also when
// an allocation failed) and `after_report`, when given.
std::uint32_t run_entry(const std::function<Result<std::int32_t>()>& bootstrap,
                        const AfterReport& after_report = nullptr);
