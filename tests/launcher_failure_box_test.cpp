// The launcher's own failure seen on a double-click: with the windowed
// failure notice, a box holding the report when the launcher was alone on
// its console; the console bytes and the exit code as without it.
#include <gtest/gtest.h>

#include <string>

#include "bootstrap/entry.hpp"
#include "bootstrap/launcher_failure_box.hpp"
#include "conventions/utf.hpp"
#include "support/console_capture.hpp"
#include "support/fake_desktop.hpp"

namespace {

const std::string kReport =
    "[Quorrel] 启动失败: 启动 uv venv 失败: x\n"
    "[Quorrel] 排查提示：检查网络后重试；或设置 KESTROVA_NET=cn / =en 强制指定网络；\n"
    "[Quorrel] 或删除 exe 旁的 .kestrova\\quorrel 目录后重试。";

Result<std::int32_t> failing() {
    return std::unexpected(LauncherError::message("x").with_context("启动 uv venv 失败"));
}

}  // namespace

TEST(LauncherFailureBox, ShownOnlyWhenNobodyElseReadsTheConsole) {
    struct Case {
        const char* what;
        std::uint32_t processes;  // on the console, as GetConsoleProcessList says
        bool released;            // the launcher let go of its console before failing
        bool notice;              // built with the failure notice
        bool box;
    };
    const Case cases[] = {
        {"double-click: alone on its console", 1, false, true, true},
        {"console let go of for the windowed launch", 0, true, true, true},
        {"started from a shell", 2, false, true, false},
        {"no console at all", 0, false, true, false},
        {"built without the notice, alone", 1, false, false, false},
        {"built without the notice, console let go of", 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConsole console{c.processes};
        console.released = c.released ? 1 : 0;
        FakeErrorBoxes boxes;
        const DesktopOps desktop = fake_desktop(console, &boxes);
        AfterReport after_report;
        if (c.notice) after_report = [&](const FailureReportLines& report) { show_failure_report_when_alone(report, desktop); };
        ScopedConsoleCapture capture;
        EXPECT_EQ(run_entry(failing, after_report), 1u);
        ASSERT_EQ(capture.writes().size(), 4u);
        EXPECT_EQ(capture.text(), "\n" + kReport + "\n");
        if (!c.box) {
            EXPECT_TRUE(boxes.shown.empty());
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(to_utf8(boxes.shown[0].title), "Quorrel");
        EXPECT_EQ(to_utf8(boxes.shown[0].text), kReport);
    }
}

TEST(LauncherFailureBox, NoneWhenTheApplicationRan) {
    for (std::int32_t code : {0, 3}) {
        FakeConsole console{1};
        FakeErrorBoxes boxes;
        const DesktopOps desktop = fake_desktop(console, &boxes);
        const AfterReport after_report = [&](const FailureReportLines& report) { show_failure_report_when_alone(report, desktop); };
        ScopedConsoleCapture capture;
        EXPECT_EQ(run_entry([&] { return Result<std::int32_t>(code); }, after_report),
                  static_cast<std::uint32_t>(code));
        EXPECT_EQ(capture.text(), "");
        EXPECT_TRUE(boxes.shown.empty());
    }
}
