/*
 * Tests how run_uv_step starts uv and falls back between the mirror editions, and what
 * apply_uv_environment sets. FakeChildren records each start instead of launching a process, and
 * answers it with the next scripted result, either an exit code or an OS error. A step runs its
 * commands on the primary edition; on a nonzero exit it prints a fallback line and runs them all
 * once more on the other edition. An OS error that the retry doesn't absorb ends the step at once.
 * Each test then compares the captured console, the recorded starts and the rendered error chain.
 */
#include <gtest/gtest.h>

#include "bootstrap/uv_runner.hpp"
#include "conventions/utf.hpp"
#include "platform/os_error.hpp"
#include "storage/busy_retry.hpp"
#include "support/console_capture.hpp"
#include "support/fake_children.hpp"

namespace {

const MirrorSet& cn() { return mirror_set(NetEdition::Domestic); }
const MirrorSet& en() { return mirror_set(NetEdition::International); }

// Every uv run ends with --no-config, whatever the command.
std::vector<std::wstring> with_no_config(std::vector<std::wstring> arguments) {
    // The arguments a start is expected to get: the step's own arguments with --no-config appended
    // last.
    arguments.push_back(L"--no-config");
    return arguments;
}
// Editions decided before the step runs, domestic or international first.
EditionOnFirstUse cn_first(cn(), en());
EditionOnFirstUse en_first(en(), cn());

const std::wstring kUv = L"D:\\kestrova-shared\\uv\\0.11.28\\uv.exe";
const std::wstring kPythonDir = L"D:\\kestrova-shared\\python";
const std::wstring kCacheDir = L"D:\\UV_CACHE";

// results holds one scripted outcome per start, in order. attempts is how many starts the case
// expects, and error is the whole rendered chain, or none when the step succeeds.
struct FallbackCase {
    const char* name;
    bool primary_is_cn;
    std::vector<Result<std::uint32_t>> results;
    std::string step;
    std::string console;
    std::optional<std::string> error;  // rendered chain
    std::size_t attempts;
};

// Any nonzero exit on the first edition falls back, even with the international set primary. When
// both attempts fail, the error names the last exit code as a signed 32-bit value: 0xC0000005 is
// 3221225477 unsigned and shows as -1073741819. An OS error at start gives a start-failure error
// and no fallback, on either attempt.
std::vector<FallbackCase> fallback_cases() {
    return {
        {"cn fails with 2, en succeeds", true, {2u, 0u}, "下载安装 Python 3.13",
         "[Quorrel] 使用国内网络下载安装 Python 3.13 ...\n"
         "[Quorrel] 下载安装 Python 3.13失败（国内网络不可达），回退到国际网络重试 ...\n"
         "[Quorrel] 使用国际网络下载安装 Python 3.13 ...\n",
         std::nullopt, 2},
        {"both fail with 1", true, {1u, 1u}, "安装依赖",
         "[Quorrel] 使用国内网络安装依赖 ...\n"
         "[Quorrel] 安装依赖失败（国内网络不可达），回退到国际网络重试 ...\n"
         "[Quorrel] 使用国际网络安装依赖 ...\n",
         "安装依赖失败（退出码 1），请检查网络后重试", 2},
        {"forced en still falls back to cn", false, {5u, 0u}, "安装依赖",
         "[Quorrel] 使用国际网络安装依赖 ...\n"
         "[Quorrel] 安装依赖失败（国际网络不可达），回退到国内网络重试 ...\n"
         "[Quorrel] 使用国内网络安装依赖 ...\n",
         std::nullopt, 2},
        {"exit code shown as signed", true, {0xC0000005u, 0xC0000005u}, "安装依赖",
         "[Quorrel] 使用国内网络安装依赖 ...\n"
         "[Quorrel] 安装依赖失败（国内网络不可达），回退到国际网络重试 ...\n"
         "[Quorrel] 使用国际网络安装依赖 ...\n",
         "安装依赖失败（退出码 -1073741819），请检查网络后重试", 2},
        {"first attempt succeeds", true, {0u}, "安装依赖", "[Quorrel] 使用国内网络安装依赖 ...\n", std::nullopt, 1},
        {"spawn failure: no fallback", true, {std::unexpected(os_error(2))}, "安装依赖",
         "[Quorrel] 使用国内网络安装依赖 ...\n", "启动 安装依赖 失败: " + render_error_chain(os_error(2)), 1},
        {"spawn failure on the second attempt", true, {3u, std::unexpected(os_error(193))}, "安装依赖",
         "[Quorrel] 使用国内网络安装依赖 ...\n"
         "[Quorrel] 安装依赖失败（国内网络不可达），回退到国际网络重试 ...\n"
         "[Quorrel] 使用国际网络安装依赖 ...\n",
         "启动 安装依赖 失败: " + render_error_chain(os_error(193)), 2},
    };
}

TEST(UvRunnerTest, FallsBackOnceToTheOtherEdition) {
    for (const auto& c : fallback_cases()) {
        SCOPED_TRACE(c.name);
        FakeChildren children;
        RunEffects effects(children.runner());
        children.results.assign(c.results.begin(), c.results.end());
        ScopedConsoleCapture console;
        const MirrorSet& primary = c.primary_is_cn ? cn() : en();
        const MirrorSet& other = c.primary_is_cn ? en() : cn();
        const std::vector<std::wstring> args = {L"pip", L"install", L"--python", L"C:\\v env\\python.exe"};

        EditionOnFirstUse edition(primary, other);
        auto result = run_uv_step({kUv, kPythonDir, kCacheDir, edition, effects}, args, c.step, UvReach::Nothing);

        EXPECT_EQ(console.text(), c.console);
        // Every console line is written separately, so the number of writes equals the number of
        // newlines in the expected text.
        EXPECT_EQ(console.writes().size(), std::count(c.console.begin(), c.console.end(), '\n'));
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(render_error_chain(result.error()), *c.error);
        } else {
            EXPECT_TRUE(result);
        }
        ASSERT_EQ(children.started.size(), c.attempts);
        // Start i ran on sets[i]: the first on the primary set, a second, if any, on the other.
        const MirrorSet* sets[] = {&primary, &other};
        for (std::size_t i = 0; i < children.started.size(); ++i) {
            const auto& child = children.started[i];
            EXPECT_EQ(child.program, kUv);
            EXPECT_EQ(child.arguments, with_no_config(args));
            EXPECT_EQ(child.streams, ChildStreams::Inherit);
            EXPECT_EQ(child.creation_flags, 0u);
            // Exactly four variables: the index and the Python mirror of that start's edition,
            // plus the fixed install and cache folders.
            ASSERT_EQ(child.environment.size(), 4u);
            EXPECT_EQ(*child_env(child, L"UV_DEFAULT_INDEX"), to_wide(sets[i]->pypi_index_url));
            EXPECT_EQ(*child_env(child, L"UV_PYTHON_INSTALL_MIRROR"), to_wide(sets[i]->python_install_mirror_url));
            EXPECT_EQ(*child_env(child, L"UV_PYTHON_INSTALL_DIR"), kPythonDir);
            EXPECT_EQ(*child_env(child, L"UV_CACHE_DIR"), kCacheDir);
        }
    }
}

// Several commands make one attempt: run in order on its edition, ended by
// the first that fails; the one fallback runs them all again.
TEST(UvRunnerTest, AnAttemptOfSeveralCommandsEndsAtTheFirstFailure) {
    const std::vector<std::vector<std::wstring>> commands = {{L"pip", L"sync", L"a.lock"},
                                                             {L"pip", L"install", L"app"}};
    const std::string fallback = "[Quorrel] 使用国内网络安装依赖 ...\n"
                                 "[Quorrel] 安装依赖失败（国内网络不可达），回退到国际网络重试 ...\n"
                                 "[Quorrel] 使用国际网络安装依赖 ...\n";
    struct Case {
        const char* name;
        std::vector<Result<std::uint32_t>> results;
        std::string console;
        std::vector<std::pair<std::size_t, const MirrorSet*>> started;  // command, edition
        std::optional<std::string> error;
    };
    // In "the first fails, then the second", cn runs command 0 and gets exit 1, then en runs
    // command 0 with 0 and command 1 with 7, so the error names 7. A command that cannot start
    // ends the step with no fallback, even after an earlier command succeeded.
    const std::vector<Case> cases = {
        {"both succeed", {0u, 0u}, "[Quorrel] 使用国内网络安装依赖 ...\n", {{0, &cn()}, {1, &cn()}}, std::nullopt},
        {"the first fails", {1u, 0u, 0u}, fallback, {{0, &cn()}, {0, &en()}, {1, &en()}}, std::nullopt},
        {"the second fails", {0u, 1u, 0u, 0u}, fallback, {{0, &cn()}, {1, &cn()}, {0, &en()}, {1, &en()}},
         std::nullopt},
        {"the first fails, then the second", {1u, 0u, 7u}, fallback, {{0, &cn()}, {0, &en()}, {1, &en()}},
         "安装依赖失败（退出码 7），请检查网络后重试"},
        {"the second fails twice", {0u, 6u, 0u, 8u}, fallback, {{0, &cn()}, {1, &cn()}, {0, &en()}, {1, &en()}},
         "安装依赖失败（退出码 8），请检查网络后重试"},
        {"the second cannot start", {0u, std::unexpected(os_error(2))}, "[Quorrel] 使用国内网络安装依赖 ...\n",
         {{0, &cn()}, {1, &cn()}}, "启动 安装依赖 失败: " + render_error_chain(os_error(2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChildren children;
        RunEffects effects(children.runner());
        children.results.assign(c.results.begin(), c.results.end());
        ScopedConsoleCapture console;

        // The overload taking several commands runs them in order as one attempt, on cn first as
        // cn_first sets.
        auto result = run_uv_step({kUv, kPythonDir, kCacheDir, cn_first, effects}, commands, "安装依赖", UvReach::Nothing);

        EXPECT_EQ(console.text(), c.console);
        ASSERT_EQ(children.started.size(), c.started.size());
        for (std::size_t i = 0; i < c.started.size(); ++i) {
            EXPECT_EQ(children.started[i].arguments, with_no_config(commands[c.started[i].first]));
            EXPECT_EQ(*child_env(children.started[i], L"UV_DEFAULT_INDEX"),
                      to_wide(c.started[i].second->pypi_index_url));
        }
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(render_error_chain(result.error()), *c.error);
        } else {
            EXPECT_TRUE(result);
        }
    }
}

// A scanner holding a freshly placed uv.exe makes its start fail for a
// moment: the same start is tried again after growing pauses, silently.
TEST(UvRunnerTest, StartRefusedByAScannerIsTriedAgain) {
    // The denied case scripts one more refused start than there are pauses: each pause follows a
    // refused start, and the final refusal ends the step.
    const std::vector<std::uint32_t> all(kBusyRetryPausesMs.begin(), kBusyRetryPausesMs.end());
    const std::vector<Result<std::uint32_t>> denied_throughout(all.size() + 1, std::unexpected(os_error(5)));
    struct Case {
        const char* name;
        std::vector<Result<std::uint32_t>> results;
        std::size_t starts;
        std::vector<std::uint32_t> pauses;
        std::optional<std::string> error;
    };
    // Errors 32, 33 and 5 are retried, taking the pauses in turn (50 ms, then 100 ms). Error 2
    // fails at once with no pause.
    const std::vector<Case> cases = {
        {"sharing violation, then it starts", {std::unexpected(os_error(32)), 0u}, 2, {50}, std::nullopt},
        {"lock violation twice, then it starts", {std::unexpected(os_error(33)), std::unexpected(os_error(33)), 0u}, 3,
         {50, 100}, std::nullopt},
        {"denied longer than the pauses last", denied_throughout, all.size() + 1, all,
         "启动 安装依赖 失败: " + render_error_chain(os_error(5))},
        {"not found is not a scanner", {std::unexpected(os_error(2))}, 1, {},
         "启动 安装依赖 失败: " + render_error_chain(os_error(2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChildren children;
        RunEffects effects(children.runner());
        children.results.assign(c.results.begin(), c.results.end());
        std::vector<std::uint32_t> pauses;
        // The pause is replaced so that each wait is recorded instead of slept.
        effects.pause = [&](std::uint32_t ms) { pauses.push_back(ms); };
        ScopedConsoleCapture console;
        auto result = run_uv_step({kUv, kPythonDir, kCacheDir, cn_first, effects}, {L"pip"}, "安装依赖", UvReach::Nothing);
        // Only the start line is printed: retries are silent and never fall back, so every start
        // stays on cn.
        EXPECT_EQ(console.text(), "[Quorrel] 使用国内网络安装依赖 ...\n");
        EXPECT_EQ(children.started.size(), c.starts);
        for (const auto& child : children.started) EXPECT_EQ(*child_env(child, L"UV_DEFAULT_INDEX"), to_wide(cn().pypi_index_url));
        EXPECT_EQ(pauses, c.pauses);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(render_error_chain(result.error()), *c.error);
        } else {
            EXPECT_TRUE(result);
        }
    }
}

// A variable already present in another letter case is replaced, not added beside it, so the child
// still has four entries after apply_uv_environment.
TEST(UvRunnerTest, EnvironmentOverridesPresentValuesWhateverTheirCase) {
    ChildProcess child;
    set_child_env(child, L"uv_default_index", L"https://old.example/simple");
    apply_uv_environment(child, kPythonDir, kCacheDir, cn());
    ASSERT_EQ(child.environment.size(), 4u);
    EXPECT_EQ(*child_env(child, L"UV_DEFAULT_INDEX"), L"https://127.0.0.3/pypi/simple/");
    EXPECT_EQ(child.environment[1].first, L"UV_PYTHON_INSTALL_MIRROR");
    EXPECT_EQ(child.environment[1].second,
              L"https://localhost:47444/https://localhost:47443/astral-sh/python-build-standalone/releases/download");
}

}  // namespace
