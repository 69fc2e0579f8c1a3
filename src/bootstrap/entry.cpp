#include "bootstrap/entry.hpp"

#include "bootstrap/app_descriptor.hpp"
#include "bootstrap/console_lines.hpp"

#include <array>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

std::optional<std::string>& report_data_folder() {
    static std::optional<std::string> folder;
    return folder;
}

}  // namespace

void set_report_data_folder(std::optional<std::string> display_path) { report_data_folder() = std::move(display_path); }

std::array<std::string, 3> failure_report_lines(const LauncherError& error) {
    const std::string tag = app_tag();
    const std::string folder = report_data_folder() ? *report_data_folder()
                                                    : "exe 旁的 .kestrova\\" + std::string(kApp.identifier);
    return {tag + " 启动失败: " + render_error_chain(error),
            tag + " 排查提示：检查网络后重试；或设置 KESTROVA_NET=cn / =en 强制指定网络；",
            tag + " 或删除 " + folder + " 目录后重试。"};
}

void print_failure_report(const LauncherError& error) {
    write_console("\n");
    for (const auto& line : failure_report_lines(error)) write_console(line + "\n");
}

std::uint32_t run_entry(const std::function<Result<std::int32_t>()>& bootstrap, const AfterReport& after_report) {
    std::optional<LauncherError> failure;
    try {
        auto outcome = bootstrap();
        if (outcome) return static_cast<std::uint32_t>(*outcome);
        failure = std::move(outcome.error());
    } catch (const std::bad_alloc&) {
        // Unwinding has given back what the failed step held; the report
        // fits, and the user gets words instead of the runtime's abort.
        failure = LauncherError::message(kOutOfMemoryText);
    } catch (const std::length_error&) {
        failure = LauncherError::message(kOutOfMemoryText);
    }
    try {
        print_failure_report(*failure);
        if (after_report) after_report(*failure);
    } catch (const std::bad_alloc&) {
        // Nothing more can be said; the exit code still tells.
    }
    return 1;
}
