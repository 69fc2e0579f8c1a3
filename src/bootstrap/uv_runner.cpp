#include "bootstrap/uv_runner.hpp"

#include "bootstrap/console_lines.hpp"
#include "conventions/utf.hpp"

void apply_uv_environment(ChildProcess& child, const std::wstring& managed_python_dir, const std::wstring& uv_cache_dir,
                          const MirrorSet& set) {
    set_child_env(child, L"UV_DEFAULT_INDEX", to_wide(set.pypi_index_url));
    set_child_env(child, L"UV_PYTHON_INSTALL_MIRROR", to_wide(set.python_install_mirror_url));
    set_child_env(child, L"UV_PYTHON_INSTALL_DIR", managed_python_dir);
    set_child_env(child, L"UV_CACHE_DIR", uv_cache_dir);
}

namespace {

Result<std::uint32_t> run_uv_with(const UvSetup& uv, const std::vector<std::wstring>& arguments, const MirrorSet& set,
                                  bool with_proxy, UvReach reach) {
    ChildProcess child;
    child.program = uv.uv_exe;
    child.arguments = arguments;
    // uv would also read uv.toml or [tool.uv] from the folder the user's shell
    // was in and upward, and from %APPDATA% and %PROGRAMDATA%; the launcher
    // decides index, mirror, trust and proxy itself.
    child.arguments.push_back(L"--no-config");
    apply_uv_environment(child, uv.managed_python_dir, uv.uv_cache_dir, set);
    // Without a proxy variable uv reads the fixed proxy of the Internet
    // Settings (ProxyEnable, ProxyServer, ProxyOverride) but never a proxy
    // script: it gets the proxy the launcher would use for the one host the
    // command reaches (the Python mirror when installing Python, the index
    // otherwise, also when it reaches none), or is kept direct where the
    // launcher goes direct there, unless a variable decides.
    const std::string& reached = reach == UvReach::PythonMirror ? set.python_install_mirror_url : set.pypi_index_url;
    for (auto& [name, value] : with_proxy ? uv.effects.proxies.uv_variables(reached)
                                          : std::vector<std::pair<std::wstring, std::wstring>>{}) {
        set_child_env(child, std::move(name), std::move(value));
    }
    if (reach != UvReach::Nothing) {
        for (auto& [name, value] : uv.effects.trust.uv_variables(reached)) {
            set_child_env(child, std::move(name), std::move(value));
        }
    }
    // A uv.exe placed a moment ago, here or by another launcher, may still be
    // held by a scanner; only a start that failed is tried again.
    return retry_while_busy([&] { return uv.effects.run_child(child); }, uv.effects.pause);
}

}  // namespace

Result<std::uint32_t> run_uv_once(const UvSetup& uv, const std::vector<std::wstring>& arguments, const MirrorSet& set,
                                  UvReach reach) {
    return run_uv_with(uv, arguments, set, true, reach);
}

Result<std::uint32_t> run_uv_local(const UvSetup& uv, const std::vector<std::wstring>& arguments,
                                   const std::optional<std::string>& python_mirror) {
    const MirrorSet* decided = uv.edition.decided_primary();
    if (!python_mirror && decided) return run_uv_once(uv, arguments, *decided, UvReach::Nothing);
    // A proxy lookup may itself reach the network (a PAC script, WPAD).
    MirrorSet set = decided ? *decided : mirror_set(NetEdition::Domestic);
    if (python_mirror) set.python_install_mirror_url = *python_mirror;
    return run_uv_with(uv, arguments, set, false, UvReach::Nothing);
}

bool run_bundle_attempt(const UvSetup& uv, const std::vector<std::vector<std::wstring>>& commands,
                        const std::optional<std::string>& python_mirror, const std::string& step,
                        const DoneAllTheSame& done) {
    for (const auto& arguments : commands) {
        auto code = run_uv_local(uv, arguments, python_mirror);
        if (code && *code != 0 && done && done()) return true;
        if (!code || *code != 0) {
            print_tagged(step + "失败（随附文件），改用网络 ...");
            return false;
        }
    }
    return true;
}

Status run_uv_step(const UvSetup& uv, const std::vector<std::wstring>& arguments, const std::string& step,
                   UvReach reach, const DoneAllTheSame& done) {
    return run_uv_step(uv, std::span(&arguments, 1), step, reach, done);
}

Status run_uv_step(const UvSetup& uv, std::span<const std::vector<std::wstring>> commands, const std::string& step,
                   UvReach reach, const DoneAllTheSame& done) {
    const MirrorSet* current = &uv.edition.primary();
    bool may_fall_back = true;
    for (;;) {
        print_tagged("使用" + current->display_label + "网络" + step + " ...");
        Result<std::uint32_t> code = 0u;
        for (const auto& arguments : commands) {
            code = run_uv_once(uv, arguments, *current, reach);
            if (!code || *code != 0) break;
        }
        if (!code) return std::unexpected(std::move(code.error()).with_context("启动 " + step + " 失败"));
        if (*code == 0 || (done && done())) return {};
        // Asked only now: behind a company's set the edition is decided here.
        const MirrorSet* next = may_fall_back ? uv.edition.fallback() : nullptr;
        if (!next) {
            return std::unexpected(LauncherError::message(
                step + "失败（退出码 " + std::to_string(static_cast<std::int32_t>(*code)) + "），请检查网络后重试"));
        }
        print_tagged(step + "失败（" + current->display_label + "网络不可达），回退到" + next->display_label +
                     "网络重试 ...");
        may_fall_back = false;
        current = next;
    }
}
