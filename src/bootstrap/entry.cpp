/*
 * Runs the bootstrap and turns any failure into the three-line console report: the rendered error
 * chain, the network hint, and the folder to delete. Out-of-memory and length errors thrown by the
 * bootstrap become one out-of-memory message. The result is the application's exit code on success
 * and 1 otherwise.
 */
#include "bootstrap/entry.hpp"

#include "bootstrap/app_descriptor.hpp"
#include "bootstrap/console_lines.hpp"

#include <array>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

FailureReportLines failure_report_lines(const LauncherError& error, const ReportPlace& place) {
    const std::string tag = app_tag();
    // When the bootstrap recorded no data folder, the default .kestrova folder beside the exe is
    // named.
    const std::string folder = place.data_folder ? *place.data_folder
                                                 : "exe 旁的 .kestrova\\" + std::string(kApp.identifier);
    return {tag + " 启动失败: " + render_error_chain(error),
            tag + " 排查提示：检查网络后重试；或设置 KESTROVA_NET=cn / =en 强制指定网络；",
            tag + " 或删除 " + folder + " 目录后重试。"};
}

void print_failure_report(const LauncherError& error, const ReportPlace& place) {
    write_console("\n");
    for (const auto& line : failure_report_lines(error, place)) write_console(line + "\n");
}

std::uint32_t run_entry(const std::function<Result<std::int32_t>(ReportPlace&)>& bootstrap,
                        const AfterReport& after_report) {
    ReportPlace place;
    std::optional<LauncherError> failure;
    try {
        auto outcome = bootstrap(place);
        // The cast keeps the bits, so an exit code of -1 comes back as 4294967295.
        if (outcome) return static_cast<std::uint32_t>(*outcome);
        failure = std::move(outcome.error());
    } catch (const std::bad_alloc&) {
        // Unwinding has given back what the failed step held; the report
        // fits, and the user gets words instead of the runtime's abort.
        failure = LauncherError::message(kOutOfMemoryText);
    } catch (const std::length_error&) {
        failure = LauncherError::message(kOutOfMemoryText);
    }
    // Building and writing the report allocates as well, and after_report runs only once every
    // line has been written.
    try {
        const FailureReportLines lines = failure_report_lines(*failure, place);
        write_console("\n");
        for (const auto& line : lines) write_console(line + "\n");
        if (after_report) after_report(lines);
    } catch (const std::bad_alloc&) {
        // Nothing more can be said; the exit code still tells.
    }
    return 1;
}

// Adapts a bootstrap that records no report place, so its report always names the default folder.
std::uint32_t run_entry(const std::function<Result<std::int32_t>()>& bootstrap, const AfterReport& after_report) {
    return run_entry([&](ReportPlace&) { return bootstrap(); }, after_report);
}
