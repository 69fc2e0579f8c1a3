#include "bootstrap/python_env.hpp"

#include <algorithm>

#include "bootstrap/console_lines.hpp"
#include "bootstrap/uv_runner.hpp"
#include "conventions/file_url.hpp"
#include "conventions/path_order.hpp"
#include "conventions/paths.hpp"
#include "conventions/pyvenv_cfg.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"

namespace {

constexpr std::string_view kManagedPythonVersion = "3.13";

constexpr std::string_view kLinkRefusedHint =
    "提示：Python 已安装；uv 未能在此磁盘上创建版本目录链接（FAT32/exFAT 等不支持），不影响使用。";

// uv names an installation "<implementation>-<major>.<minor>.<patch>...-<platform>"
// and its minor version link (a junction, under Wine a symbolic link)
// "<implementation>-<major>.<minor>[+variant]-<platform>". The link's target is
// absolute: on a stick that came back under another drive letter it points at
// the old one, so only the installation itself is ever used.
bool is_minor_version_link(std::wstring_view name) {
    auto start = name.find(L'-');
    if (start == std::wstring_view::npos) return false;
    auto version = name.substr(start + 1);
    version = version.substr(0, std::min(version.find(L'-'), version.find(L'+')));
    return std::count(version.begin(), version.end(), L'.') == 1;
}

// uv extracts an installation to a scratch folder and renames it into place
// whole before it makes the minor version link, and fails when the volume
// cannot hold a link (FAT32, exFAT): the interpreter is then ready all the
// same, and the other edition would fail the same way.
bool installed_without_link(const std::wstring& managed_python_dir) {
    if (!find_managed_python(managed_python_dir)) return false;
    print_plain(kLinkRefusedHint);
    return true;
}

LauncherError not_found(const std::wstring& managed_python_dir) {
    return LauncherError::message("数据目录内未找到托管 Python（" + display_path(managed_python_dir) +
                                  "），安装可能不完整");
}

LauncherError venv_failed(std::uint32_t code) {
    return LauncherError::message("Python 环境创建失败（uv venv 退出码 " +
                                  std::to_string(static_cast<std::int32_t>(code)) + "）");
}

}  // namespace

Result<std::wstring> find_managed_python(const std::wstring& managed_python_dir) {
    auto entries = list_directory(managed_python_dir);
    if (!entries) return std::unexpected(not_found(managed_python_dir));
    std::vector<std::wstring> found;
    for (const auto& entry : *entries) {
        if (is_minor_version_link(entry.name)) continue;
        std::wstring candidate = join_path(join_path(managed_python_dir, entry.name), L"python.exe");
        if (path_exists(candidate)) found.push_back(std::move(candidate));
    }
    if (found.empty()) return std::unexpected(not_found(managed_python_dir));
    return *std::min_element(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
        return path_components_less<wchar_t>(a, b);
    });
}

Status ensure_managed_python(const UvSetup& uv) {
    if (find_managed_python(uv.managed_python_dir)) return {};
    const std::string version(kManagedPythonVersion);
    // Without the two flags uv also puts python3.13.exe into the user's
    // .local\bin and registers the interpreter with Windows: traces outside
    // our folders that outlive them, and an English warning on the console.
    const std::vector<std::wstring> install = {L"python", L"install", L"--no-bin", L"--no-registry", to_wide(version)};
    const DoneAllTheSame done = [&] { return installed_without_link(uv.managed_python_dir); };
    if (uv.bundle && path_exists(uv.bundle->python_dir())) {
        print_tagged("正在安装 Python " + version + "（随附文件）...");
        if (run_bundle_attempt(uv, {install}, file_url(uv.bundle->python_dir()), "安装 Python " + version, done)) {
            return {};
        }
    } else {
        print_tagged("正在安装 Python " + version + "（首次约 1~3 分钟，取决于网络）...");
    }
    return run_uv_step(uv, install, "下载安装 Python " + version, UvReach::PythonMirror, done);
}

bool venv_complete(const RunLayout& layout) {
    if (!path_exists(layout.venv_python)) return false;
    auto config = read_file(layout.venv_config);
    if (!config) return false;
    auto home = pyvenv_home(*config);
    // Opened, not merely looked up: a venv made through uv's minor version
    // link names the link as home, and a link left dangling (its drive letter
    // changed) still answers an attribute query.
    return home && final_directory_path(to_wide(*home)).has_value();
}

std::vector<std::wstring> venv_command(const std::wstring& python, const std::wstring& venv_dir) {
    // uv refuses a non-empty folder that is not a venv, and without a
    // terminal any existing venv; --clear empties either first, --force keeps
    // it from warning that clearing a non-venv folder will become an error.
    return {L"venv", L"--clear", L"--force", L"--python", python, venv_dir};
}

Status ensure_venv(const UvSetup& uv, const RunLayout& layout) {
    const std::wstring& venv_dir = layout.venv_dir;
    if (venv_complete(layout)) return {};
    auto python = find_managed_python(uv.managed_python_dir);
    if (!python) return std::unexpected(std::move(python.error()));
    print_tagged("创建 Python 环境（venv）...");
    // uv venv with a given interpreter fetches nothing, so it decides no edition.
    auto code = run_uv_local(uv, venv_command(*python, venv_dir));
    if (!code) return std::unexpected(std::move(code.error()).with_context("启动 uv venv 失败"));
    if (*code != 0) return std::unexpected(venv_failed(*code));
    if (!venv_complete(layout)) return std::unexpected(venv_failed(0));
    print_tagged("Python 环境就绪: " + display_path(venv_dir));
    return {};
}
