// The Python and dependency steps with a bundle folder: the attempt from its
// files first, the network editions (decided only then) after a failure.
#include <gtest/gtest.h>

#include "bootstrap/console_lines.hpp"
#include "bootstrap/dependencies.hpp"
#include "bootstrap/python_env.hpp"
#include "conventions/file_url.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "support/console_capture.hpp"
#include "support/fake_children.hpp"
#include "support/test_support.hpp"
#include "support/venv_fixture.hpp"

namespace {

// The domestic mirror set; the first child of every case is compared against its index URL,
// whether or not the network was used.
const MirrorSet& cn() { return mirror_set(NetEdition::Domestic); }

// Creates the parent folders before writing, so a path deep under a fresh temp folder can be
// written in one call.
void put(const std::wstring& path, const std::string& bytes) {
    ASSERT_TRUE(create_directories(parent_path(path)));
    put_file(path, bytes);
}

enum class Step { Python, Dependencies, Venv };

struct Case {
    const char* name;
    Step step;
    bool bundle_part;  // python\ or wheels\ in the bundle
    // Consumed one per started child; for example {2u, 3u, 0u} means the bundle attempt exits 2,
    // the domestic network attempt exits 3 and the international retry succeeds, which gives three
    // starts.
    std::vector<Result<std::uint32_t>> results;
    std::string console;
    std::size_t starts;
    // 0 when the bundle attempt succeeds or the step is the venv, 1 whenever the network is used,
    // and still 1 when the domestic attempt falls back to the international one.
    int decisions;
};

// The line the test's decision callback prints, so where it lands in the expected text shows when
// the edition was decided: after the bundle failure line, never before the bundle attempt.
constexpr const char* kPreference = "[Quorrel] 网络偏好: 国内（测试）\n";

std::vector<Case> cases() {
    const std::string py_bundled = "[Quorrel] 正在安装 Python 3.13（随附文件）...\n";
    const std::string deps = "[Quorrel] 正在安装依赖（首次运行或 app 源码变化）...\n";
    const std::string deps_bundled = "[Quorrel] 使用随附文件安装依赖 ...\n";
    return {
        {"python from the bundle", Step::Python, true, {0u}, py_bundled, 1, 0},
        {"python bundle fails, network after the decision", Step::Python, true, {1u, 0u},
         py_bundled + "[Quorrel] 安装 Python 3.13失败（随附文件），改用网络 ...\n" + kPreference +
             "[Quorrel] 使用国内网络下载安装 Python 3.13 ...\n",
         2, 1},
        {"no python folder: today's banner, then the decision", Step::Python, false, {0u},
         std::string("[Quorrel] 正在安装 Python 3.13（首次约 1~3 分钟，取决于网络）...\n") + kPreference +
             "[Quorrel] 使用国内网络下载安装 Python 3.13 ...\n",
         1, 1},
        {"dependencies from the bundle", Step::Dependencies, true, {0u},
         deps + deps_bundled + "[Quorrel] 依赖安装完成\n", 1, 0},
        {"dependency bundle fails, network with its fallback", Step::Dependencies, true, {2u, 3u, 0u},
         deps + deps_bundled + "[Quorrel] 安装依赖失败（随附文件），改用网络 ...\n" + kPreference +
             "[Quorrel] 使用国内网络安装依赖 ...\n"
             "[Quorrel] 安装依赖失败（国内网络不可达），回退到国际网络重试 ...\n"
             "[Quorrel] 使用国际网络安装依赖 ...\n"
             "[Quorrel] 依赖安装完成\n",
         3, 1},
        {"no wheels folder: the network", Step::Dependencies, false, {0u},
         deps + kPreference + "[Quorrel] 使用国内网络安装依赖 ...\n[Quorrel] 依赖安装完成\n", 1, 1},
        {"venv decides nothing", Step::Venv, true, {0u},
         "[Quorrel] 创建 Python 环境（venv）...\n", 1, 0},
    };
}

// Runs every row in its own temp folder, so no case sees files or folders left by another.
TEST(BundleSteps, BundleAttemptFirstAndTheEditionOnlyWhenTheNetworkIsNeeded) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The release root holds a space and non-ASCII characters, so the file URLs built from
        // bundle paths must escape them; the check on the Python mirror below relies on this.
        const std::wstring root = dir / L"发布 1";
        const std::wstring app = root + L"\\apps\\quorrel";
        const std::wstring bundle_dir = root + L"\\bundle";
        const RunLayout layout = make_run_layout(root + L"\\data", root + L"\\shared");
        const std::wstring& python_dir = layout.managed_python_dir;
        const std::wstring& venv = layout.venv_dir;
        const std::wstring& venv_python = layout.venv_python;
        put(app + L"\\pyproject.toml", "[project]\n");
        ASSERT_TRUE(create_directories(venv));
        ASSERT_TRUE(create_directories(bundle_dir));
        if (c.bundle_part) {
            ASSERT_TRUE(create_directories(bundle_dir + L"\\python"));
            ASSERT_TRUE(create_directories(bundle_dir + L"\\wheels"));
        }
        // The dependency and venv rows start with a managed interpreter already on disk; the
        // Python rows start without one, so their install step actually runs.
        if (c.step != Step::Python) put(python_dir + L"\\cpython-3.13.5\\python.exe", "MZ");

        int decisions = 0;
        // The callback counts its calls and prints the preference line, so the counter and the
        // console text both show whether, and when, the edition was decided.
        EditionOnFirstUse edition([&] {
            ++decisions;
            print_tagged("网络偏好: 国内（测试）");
            return NetEdition::Domestic;
        });
        // The bundle is looked up from the app folder; for root\apps\quorrel it is root\bundle,
        // which the next check pins.
        auto bundle = find_bundle(app);
        ASSERT_TRUE(bundle);
        EXPECT_EQ(bundle->dir, bundle_dir);
        FakeChildren children;
        RunEffects effects(children.runner());
        // The cache beside the venv, on its volume: uv links from it.
        const UvSetup uv{L"U:\\uv.exe", python_dir, root + L"\\cache", edition, effects, bundle};

        // Each started child takes the next scripted exit code in order.
        children.results.assign(c.results.begin(), c.results.end());
        if (c.step == Step::Venv) {
            // In the venv row each start writes a complete venv, so the step finds a working
            // environment once uv returns.
            children.on_start = [&](const ChildProcess&) { make_complete_venv(layout, python_dir); };
        }
        ScopedConsoleCapture console;
        Status result = c.step == Step::Python         ? ensure_managed_python(uv)
                        : c.step == Step::Dependencies ? ensure_dependencies(uv, app, layout)
                                                       : ensure_venv(uv, layout);
        EXPECT_TRUE(result);
        // The ready line is printed only by the venv step, so it is appended to the expected text
        // only in that row.
        const std::string ready = "[Quorrel] Python 环境就绪: " + display_path(venv) + "\n";
        EXPECT_EQ(console.text(), c.console + (c.step == Step::Venv ? ready : ""));
        EXPECT_EQ(decisions, c.decisions);
        // A fatal check, because the lines below index started[0] and started[1].
        ASSERT_EQ(children.started.size(), c.starts);

        const ChildProcess& first = children.started[0];
        // An attempt that needs no network gets the domestic set's index and no proxy.
        EXPECT_EQ(*child_env(first, L"UV_DEFAULT_INDEX"), to_wide(cn().pypi_index_url));
        if (c.step == Step::Python) {
            // From the bundle or the network, alike.
            for (const ChildProcess& child : children.started) {
                // The bundle attempt and the network attempts pass the same arguments; only the
                // environment tells them apart.
                EXPECT_EQ(child.arguments, (std::vector<std::wstring>{L"python", L"install", L"--no-bin",
                                                                      L"--no-registry", L"3.13", L"--no-config"}));
            }
        }
        if (c.step == Step::Python && c.bundle_part) {
            EXPECT_EQ(*child_env(first, L"UV_PYTHON_INSTALL_MIRROR"), to_wide(file_url(bundle_dir + L"\\python")));
            // The root path holds a space, so this shows the file URL carries it escaped and not
            // as a raw space.
            EXPECT_EQ(to_utf8(*child_env(first, L"UV_PYTHON_INSTALL_MIRROR")).find(' '), std::string::npos);
            if (c.starts > 1) {
                // The second start is the network attempt made after the decision, so it points at
                // the domestic Python mirror.
                EXPECT_EQ(*child_env(children.started[1], L"UV_PYTHON_INSTALL_MIRROR"),
                          to_wide(cn().python_install_mirror_url));
            }
        }
        if (c.step == Step::Dependencies) {
            // The network form; the bundle form adds --offline, --no-index and --find-links with
            // the wheels folder's file URL, still before the app path.
            const std::vector<std::wstring> online = {L"pip", L"install", L"--python", venv_python, app, L"--no-config"};
            const std::vector<std::wstring> offline = {
                L"pip", L"install", L"--python", venv_python, L"--offline", L"--no-index", L"--find-links",
                to_wide(file_url(bundle_dir + L"\\wheels")), app, L"--no-config"};
            EXPECT_EQ(first.arguments, c.bundle_part ? offline : online);
            // Every start after the bundle attempt, the international fallback included, uses the
            // network form; without a wheels folder even the first start does.
            for (std::size_t i = c.bundle_part ? 1 : 0; i < children.started.size(); ++i) {
                EXPECT_EQ(children.started[i].arguments, online);
            }
        }
    }
}

// find_bundle needs a directory named bundle beside the apps folder: first there is nothing there,
// then a plain file of that name, and both give no bundle.
TEST(BundleSteps, NoBundleFolderBesideTheAppsFolder) {
    TempDir dir;
    put(dir / L"apps\\quorrel\\pyproject.toml", "[project]\n");
    EXPECT_FALSE(find_bundle(dir / L"apps\\quorrel"));
    // A file of that name is no bundle folder.
    put_file(dir / L"bundle", "x");
    EXPECT_FALSE(find_bundle(dir / L"apps\\quorrel"));
}

}  // namespace
