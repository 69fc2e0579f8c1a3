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

// What the report says beside the error: the data folder its last hint
// names when it is not the one beside the exe (display text). The bootstrap
// fills it in once it has chosen a fallback; it stays out of the error,
// which every step moves around.
struct ReportPlace {
    std::optional<std::string> data_folder;
};

// The report after its blank line: the chain line and the two hint lines,
// without their line breaks.
using FailureReportLines = std::array<std::string, 3>;
FailureReportLines failure_report_lines(const LauncherError& error, const ReportPlace& place = {});

// The blank line, the chain line and the two hint lines, four writes.
void print_failure_report(const LauncherError& error, const ReportPlace& place = {});

// What a launcher variant shows of a failure beyond the console report: the
// same lines.
using AfterReport = std::function<void(const FailureReportLines&)>;

// Runs the bootstrap and turns its outcome into the process exit code: the
// application's code unchanged, or 1 after the failure report (also when
// an allocation failed) and `after_report`, when given.
std::uint32_t run_entry(const std::function<Result<std::int32_t>(ReportPlace&)>& bootstrap,
                        const AfterReport& after_report = nullptr);
// A bootstrap that never moves the data folder.
std::uint32_t run_entry(const std::function<Result<std::int32_t>()>& bootstrap,
                        const AfterReport& after_report = nullptr);
