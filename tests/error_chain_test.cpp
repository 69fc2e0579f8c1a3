/*
 * Checks how launcher errors become text and exit codes. render_error_chain joins an error's
 * contexts outermost first, then its root message, then any causes, with ": " between them.
 * os_error builds an error from a system code that renders as words followed by " (os error N)".
 * print_failure_report emits the rendered chain in four console writes. run_entry runs a bootstrap
 * and passes its exit code through silently on success. It turns a returned LauncherError, a
 * thrown std::bad_alloc or a std::length_error into that report and exit code 1, with 内存不足 as the
 * message for allocation failures.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bootstrap/entry.hpp"
#include "conventions/launcher_error.hpp"
#include "platform/os_error.hpp"
#include "support/console_capture.hpp"
#include "support/test_support.hpp"

TEST(ErrorChain, ContextsRenderOutermostFirstAndRootLast) {
    LauncherError e = LauncherError::message("c");
    // context chains on the same error, each call wrapping the previous ones, so "a", added last,
    // renders first.
    e.context("b").context("a");
    EXPECT_EQ(render_error_chain(e), "a: b: c");
}

TEST(ErrorChain, ErrorWithoutContextIsItsRootAlone) {
    EXPECT_EQ(render_error_chain(LauncherError::message("zip 中未找到 uv.exe")), "zip 中未找到 uv.exe");
}

TEST(ErrorChain, UnderlyingCausesFollowTheRoot) {
    auto e = LauncherError::message("发起请求失败").with_context("镜像 x 下载失败");
    // A cause goes below the root, so it renders after "发起请求失败" even though it was added last.
    e.cause("inner");
    EXPECT_EQ(render_error_chain(e), "镜像 x 下载失败: 发起请求失败: inner");
}

TEST(OsError, CarriesSystemMessageAndCode) {
    struct Case { std::uint32_t code; const char* message; };
    for (Case c : {Case{2, "File not found."}, Case{5, "Access denied."}}) {
        LauncherError e = os_error(c.code);
        // The error keeps the numeric code apart from its text, so os_code gives back exactly what
        // was passed in.
        EXPECT_EQ(e.os_code(), c.code);
        EXPECT_EQ(render_error_chain(e), std::string(c.message) + " (os error " + std::to_string(c.code) + ")");
    }
}

TEST(OsError, WinHttpCodesNeverRenderWithoutWords) {
    // The system table has no text for these; winhttp.dll (or our own table) does.
    for (std::uint32_t code : {12002u, 12007u, 12029u, 12045u, 12156u, 12199u}) {
        std::string text = render_error_chain(os_error(code));
        std::string tail = " (os error " + std::to_string(code) + ")";
        EXPECT_TRUE(text.ends_with(tail)) << text;
        // More than 8 characters must come before the tail, so a bare code or a very short
        // placeholder fails the check.
        EXPECT_GT(text.size(), tail.size() + 8) << text;
        EXPECT_FALSE(text.starts_with("Unknown error")) << text;
    }
}

TEST(OsError, UnknownCodeStillRendersText) {
    // 0x2BADBEEF is 732806895 in decimal, which the tail must show; the text must not start with a
    // space, so some words come before it.
    std::string text = render_error_chain(os_error(0x2BADBEEF));
    EXPECT_FALSE(text.starts_with(" ")) << text;
    EXPECT_TRUE(text.ends_with("(os error 732806895)")) << text;
}

TEST(FailureReport, FourWritesExactBytes) {
    ScopedConsoleCapture capture;
    print_failure_report(LauncherError::message("x").with_context("启动 uv venv 失败"));
    // The report is four separate writes: a blank line, the failure line with the chain, and two
    // hint lines.
    ASSERT_EQ(capture.writes().size(), 4u);
    EXPECT_EQ(capture.writes()[0], "\n");
    EXPECT_EQ(capture.writes()[1], "[Quorrel] 启动失败: 启动 uv venv 失败: x\n");
    EXPECT_EQ(capture.writes()[2], "[Quorrel] 排查提示：检查网络后重试；或设置 KESTROVA_NET=cn / =en 强制指定网络；\n");
    EXPECT_EQ(capture.writes()[3], "[Quorrel] 或删除 exe 旁的 .kestrova\\quorrel 目录后重试。\n");
}

TEST(Entry, ApplicationExitCodePassesThroughWithoutReport) {
    struct Case { std::int32_t code; std::uint32_t exit; };
    // 0xC0000005 is negative as int32; the exit code is the same 32 bits read as unsigned, so the
    // value passes through run_entry unchanged.
    for (Case c : {Case{3, 3}, Case{0, 0}, Case{1, 1}, Case{static_cast<std::int32_t>(0xC0000005), 0xC0000005u}}) {
        ScopedConsoleCapture capture;
        // A successful bootstrap's code is returned as the process exit code with nothing printed,
        // whatever its value, including 1.
        EXPECT_EQ(run_entry([&] { return Result<std::int32_t>(c.code); }), c.exit);
        EXPECT_EQ(capture.text(), "");
    }
}

TEST(Entry, FailureEndsWithReportAndCodeOne) {
    ScopedConsoleCapture capture;
    // An error result, unlike the exit code 1 above, yields code 1 together with the failure
    // report.
    auto code = run_entry([] { return Result<std::int32_t>(std::unexpected(LauncherError::message("boom"))); });
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(capture.text().starts_with("\n[Quorrel] 启动失败: boom\n")) << capture.text();
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through __SANITIZE_ADDRESS__ and Clang through __has_feature, so
// both are checked.
#define KESTROVA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_UNDER_ASAN 1
#endif
#endif

// A failed allocation anywhere in the bootstrap ends like any failure: the
// report in words and exit code 1, never the runtime's abort (code 3).
TEST(Entry, FailedAllocationEndsWithReportAndCodeOne) {
    std::vector<std::function<Result<std::int32_t>()>> bootstraps = {
        []() -> Result<std::int32_t> { throw std::bad_alloc(); },
        []() -> Result<std::int32_t> {
            std::string text;
            // resize past max_size throws std::length_error, and run_entry reports that with the
            // same out-of-memory text as std::bad_alloc.
            text.resize(text.max_size() + 1);  // std::length_error: more than any string holds
            return 0;
        },
    };
#if !defined(KESTROVA_UNDER_ASAN)
    // A real request the allocator refuses (AddressSanitizer reports it
    // instead of throwing).
    bootstraps.push_back([]() -> Result<std::int32_t> {
        // 1 << 50 bytes is one pebibyte, a request the allocator is expected to refuse with
        // std::bad_alloc.
        std::vector<char> petabyte(std::size_t{1} << 50);
        return static_cast<std::int32_t>(petabyte.size());
    });
#endif
    for (const auto& bootstrap : bootstraps) {
        ScopedConsoleCapture capture;
        EXPECT_EQ(run_entry(bootstrap), 1u);
        // Every allocation failure gives the same three report lines after the blank line, and
        // nothing else.
        EXPECT_EQ(capture.text(),
                  "\n[Quorrel] 启动失败: 内存不足\n"
                  "[Quorrel] 排查提示：检查网络后重试；或设置 KESTROVA_NET=cn / =en 强制指定网络；\n"
                  "[Quorrel] 或删除 exe 旁的 .kestrova\\quorrel 目录后重试。\n");
    }
}
