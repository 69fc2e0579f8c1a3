/*
 * Chooses the folder a start runs, either the shipped one or a staged update picked by
 * choose_staged, and reports a version change by comparing against the version recorded in
 * updates\in-use. choose_app_in_use removes superseded staged folders and then picks.
 * fall_back_from leaves a ".failed" marker named after the staged folder and picks again without
 * removing anything. note_app_in_use writes the running version afterwards, so the next start
 * compares against it.
 */
#include "bootstrap/update_start.hpp"

#include "bootstrap/bootstrap.hpp"
#include "bootstrap/console_lines.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "storage/staged_updates.hpp"

namespace {

std::wstring in_use_file(const std::wstring& data_dir) { return join_path(updates_dir(data_dir), L"in-use"); }

std::string last_version(const std::wstring& data_dir, const std::string& shipped) {
    auto text = read_file(in_use_file(data_dir));
    // A missing, empty or non-UTF-8 record counts as the shipped version, so the first start on a
    // staged version compares against the shipped one.
    if (!text || !is_valid_utf8(*text) || text->empty()) return shipped;
    return *text;
}

AppInUse pick(const std::wstring& shipped_dir, const std::wstring& data_dir, bool tidy) {
    const std::string shipped_text = read_app_version(shipped_dir).value_or("");
    const auto shipped = parse_python_version(shipped_text);
    const std::wstring dir = updates_dir(data_dir);
    const auto staged = list_staged_updates(dir);
    if (tidy) remove_superseded(dir, shipped, staged);
    auto chosen = choose_staged(shipped, staged);
    // No staged candidate: the shipped folder runs with no staged name.
    if (!chosen) return {shipped_dir, std::nullopt, shipped_text};
    const std::wstring app_dir = join_path(dir, chosen->name);
    // The version comes from the staged folder, else from its folder name converted to UTF-8.
    return {app_dir, chosen->name, read_app_version(app_dir).value_or(to_utf8(chosen->name))};
}

}  // namespace

AppInUse choose_app_in_use(const std::wstring& shipped_dir, const std::wstring& data_dir) {
    AppInUse in_use = pick(shipped_dir, data_dir, true);
    if (in_use.staged) {
        const std::string before = last_version(data_dir, read_app_version(shipped_dir).value_or(""));
        // Printed only when the versions differ. For example, recorded "1.2" and chosen "1.3"
        // prints "1.2 → 1.3"; once note_app_in_use records "1.3", later starts stay quiet.
        if (before != in_use.version) print_tagged("应用已更新: " + before + " → " + in_use.version);
    }
    return in_use;
}

AppInUse fall_back_from(const AppInUse& failed, const LauncherError& error, const std::wstring& shipped_dir,
                        const std::wstring& data_dir) {
    const std::wstring dir = updates_dir(data_dir);
    (void)write_file(join_path(dir, *failed.staged + L".failed"), "");
    AppInUse next = pick(shipped_dir, data_dir, false);
    print_tagged("更新 " + failed.version + " 安装失败，继续使用 " + next.version);
    print_tagged("  " + render_error_chain(error));
    return next;
}

void note_app_in_use(const AppInUse& in_use, const std::wstring& data_dir) {
    const std::wstring file = in_use_file(data_dir);
    auto text = read_file(file);
    // A record that already matches needs no write.
    if (text && *text == in_use.version) return;
    // Only once something was staged: a build that never staged writes nothing.
    if (!path_exists(updates_dir(data_dir))) return;
    (void)write_file(file, in_use.version);
}
