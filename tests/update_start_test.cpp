// The application folder a start with updates runs, the lines it prints and
// what is left in updates\ after the choice and after a fallback.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bootstrap/update_start.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "support/console_capture.hpp"
#include "support/test_support.hpp"

namespace {

std::vector<std::wstring> names_in(const std::wstring& dir) {
    std::vector<std::wstring> out;
    if (auto entries = list_directory(dir)) {
        for (const auto& e : *entries) out.push_back(e.name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Makes a folder holding a VERSION file (the version plus a newline) and a one-section
// pyproject.toml. A failing ASSERT_TRUE only returns from this void helper, so the calling test
// goes on after it.
void app_folder(const std::wstring& dir, const std::string& version) {
    ASSERT_TRUE(create_directories(dir));
    put_file(join_path(dir, L"VERSION"), version + "\n");
    put_file(join_path(dir, L"pyproject.toml"), "[project]\n");
}

TEST(UpdateStart, ChoosesTheNewestUsableFolder) {
    using Names = std::vector<std::wstring>;
    // Each case checks the chosen folder, the printed lines and the names left in updates.
    // Versions compare as numbers: 0.10.0 beats 0.9.0 and 0.2.0, although as text 0.9.0 sorts
    // last. When the shipped version reaches every usable staged one, the staged folders and
    // .failed markers are removed and only in-use stays. A pre-release such as 1.0rc1 counts below
    // 1.0, so it is removed too and no in-use file is written.
    const struct {
        const char* what;
        std::string shipped;
        Names staged, failed;
        std::string in_use;  // "" for no file
        std::wstring chosen;  // L"" for the shipped folder
        std::string lines;
        Names left;
    } cases[] = {
        {"nothing staged", "0.1.0", {}, {}, "", L"", "", {}},
        {"a newer version, first use", "0.1.0", {L"0.2.0"}, {}, "0.1.0", L"0.2.0",
         "[Quorrel] 应用已更新: 0.1.0 → 0.2.0\n", {L"0.2.0", L"in-use"}},
        {"first use without an in-use file", "0.1.0", {L"0.2.0"}, {}, "", L"0.2.0",
         "[Quorrel] 应用已更新: 0.1.0 → 0.2.0\n", {L"0.2.0"}},
        {"already in use: no line", "0.1.0", {L"0.2.0"}, {}, "0.2.0", L"0.2.0", "", {L"0.2.0", L"in-use"}},
        {"the newest of several", "0.1.0", {L"0.2.0", L"0.10.0", L"0.9.0"}, {}, "0.2.0", L"0.10.0",
         "[Quorrel] 应用已更新: 0.2.0 → 0.10.0\n", {L"0.10.0", L"0.2.0", L"0.9.0", L"in-use"}},
        {"a failed one is passed over", "0.1.0", {L"0.2.0", L"0.3.0"}, {L"0.3.0"}, "0.2.0", L"0.2.0", "",
         {L"0.2.0", L"0.3.0", L"0.3.0.failed", L"in-use"}},
        {"the setup caught up: shipped wins, older staged removed", "0.3.0", {L"0.2.0", L"0.3.0"}, {L"0.2.0"},
         "0.2.0", L"", "", {L"in-use"}},
        {"a pre-release below the final", "1.0", {L"1.0rc1"}, {}, "", L"", "", {}},
        {"partial folders and odd names are not versions", "0.1.0", {L"0.2.0.partial", L"latest", L"0.2"}, {},
         "", L"0.2", "[Quorrel] 应用已更新: 0.1.0 → 0.2\n", {L"0.2", L"0.2.0.partial", L"latest"}},
    };
    // As the last case shows, a bare 0.2 is taken as a version and chosen. 0.2.0.partial and
    // latest are passed over but left in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh TempDir per case, so no folder, marker or in-use file carries into the next
        // case.
        TempDir dir;
        const std::wstring shipped = dir / L"apps";
        const std::wstring data = dir / L"data";
        const std::wstring updates = join_path(data, L"updates");
        app_folder(shipped, c.shipped);
        // Each staged folder's VERSION file holds the folder's own name, converted to UTF-8.
        for (const auto& s : c.staged) app_folder(join_path(updates, s), to_utf8(s));
        // A failed version is marked by an empty NAME.failed file beside its folder, not inside
        // it.
        for (const auto& f : c.failed) put_file(join_path(updates, f + L".failed"), "");
        if (!c.in_use.empty()) put_file(join_path(updates, L"in-use"), c.in_use);
        // Capture starts just before the choice, so only lines printed by choose_app_in_use are
        // compared. An empty expected text means nothing was printed.
        ScopedConsoleCapture console;
        const AppInUse in_use = choose_app_in_use(shipped, data);
        EXPECT_EQ(console.text(), c.lines);
        // An empty chosen name means the shipped folder, and staged must hold a value exactly when
        // a staged folder was picked.
        EXPECT_EQ(in_use.app_dir, c.chosen.empty() ? shipped : join_path(updates, c.chosen));
        EXPECT_EQ(in_use.staged.has_value(), !c.chosen.empty());
        EXPECT_EQ(names_in(updates), c.left);
    }
}

// Two fallbacks in a row: 0.3.0 fails and gives way to 0.2.0, then 0.2.0 fails and gives way to
// the shipped 0.1.0. Each fallback prints a from/to line and then the error chain indented, with
// the context before the message.
TEST(UpdateStart, AFailedVersionIsMarkedAndTheNextOneTaken) {
    TempDir dir;
    const std::wstring shipped = dir / L"apps";
    const std::wstring data = dir / L"data";
    const std::wstring updates = join_path(data, L"updates");
    app_folder(shipped, "0.1.0");
    app_folder(join_path(updates, L"0.2.0"), "0.2.0");
    app_folder(join_path(updates, L"0.3.0"), "0.3.0");
    AppInUse in_use;
    {
        ScopedConsoleCapture console;
        in_use = choose_app_in_use(shipped, data);
        ASSERT_EQ(in_use.version, "0.3.0");
        const auto error = LauncherError::message("退出码 1").context("安装依赖失败");
        in_use = fall_back_from(in_use, error, shipped, data);
        EXPECT_EQ(console.text(),
                  "[Quorrel] 应用已更新: 0.1.0 → 0.3.0\n"
                  "[Quorrel] 更新 0.3.0 安装失败，继续使用 0.2.0\n"
                  "[Quorrel]   安装依赖失败: 退出码 1\n");
    }
    EXPECT_EQ(in_use.app_dir, join_path(updates, L"0.2.0"));
    {
        ScopedConsoleCapture console;
        in_use = fall_back_from(in_use, LauncherError::message("x"), shipped, data);
        EXPECT_EQ(console.text(), "[Quorrel] 更新 0.2.0 安装失败，继续使用 0.1.0\n[Quorrel]   x\n");
    }
    // After the last fallback the shipped folder is in use with nothing staged; the failed folders
    // stay beside their .failed markers.
    EXPECT_EQ(in_use.app_dir, shipped);
    EXPECT_FALSE(in_use.staged);
    // in-use receives the version as 0.1.0 with no trailing newline, although the VERSION file had
    // one.
    note_app_in_use(in_use, data);
    EXPECT_EQ(names_in(updates), (std::vector<std::wstring>{L"0.2.0", L"0.2.0.failed", L"0.3.0", L"0.3.0.failed",
                                                            L"in-use"}));
    EXPECT_EQ(*read_file(join_path(updates, L"in-use")), "0.1.0");
}

// With no data folder, neither the choice nor note_app_in_use creates one, so a plain start leaves
// the disk as it was.
TEST(UpdateStart, NothingWrittenWithoutAnUpdatesFolder) {
    TempDir dir;
    app_folder(dir / L"apps", "0.1.0");
    note_app_in_use(choose_app_in_use(dir / L"apps", dir / L"data"), dir / L"data");
    EXPECT_FALSE(path_exists(dir / L"data"));
}

}  // namespace
