/*
 * Decides which network edition a launch tries first by asking each source in a fixed order and
 * stopping at the first that decides. The order is the KESTROVA_NET variable, a company mirror set
 * (the config file's [mirror] table over the build's), the config file's net value, the cached
 * edition, proxy variables, and last a probe. The config file is read once and shared by the
 * [mirror] and net steps. decide gathers warnings as it meets them, and resolve_edition_quietly
 * attaches them to the result.
 */
#include "network/edition_resolution.hpp"

#include "conventions/control_escape.hpp"
#include "conventions/paths.hpp"
#include "network/config_file.hpp"
#include "network/edition_cache.hpp"
#include "network/mirror_config.hpp"
#include "network/proxy_choice.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"

namespace {

// The recognised meaning of a setting; `auto` and anything else decide nothing.
std::optional<NetEdition> setting_choice(std::string_view normalized, std::string_view warning_prefix,
                                         std::string_view warning_suffix, std::vector<std::string>& warnings) {
    // A recognised value decides. Only an unrecognised value other than "auto" earns a warning, so
    // "auto" quietly defers to the later steps.
    if (auto edition = edition_from_choice(normalized)) return edition;
    if (normalized != "auto") {
        warnings.push_back(std::string(warning_prefix) + escape_controls(normalized) + std::string(warning_suffix));
    }
    return std::nullopt;
}

std::optional<NetEdition> from_environment(std::vector<std::string>& warnings) {
    auto value = env_var(L"KESTROVA_NET");
    // An unset variable decides nothing and adds no warning.
    if (!value) return std::nullopt;
    return setting_choice(normalize_choice(*value), "警告: 无法识别 KESTROVA_NET=", "（可选 auto|cn|en），已忽略",
                          warnings);
}

std::optional<NetEdition> from_config_file(const Result<std::string>& bytes, std::vector<std::string>& warnings) {
    // A file that could not be read, or that has no net value, defers to the next step.
    if (!bytes) return std::nullopt;
    auto value = config_net_value(*bytes);
    if (!value) return std::nullopt;
    return setting_choice(normalize_choice(*value), "警告: kestrova.config.toml 中 net 值无法识别: ", "", warnings);
}

// A valid [mirror] table replaces the build's set as a whole; a refused one
// counts as absent.
std::optional<EditionDecision> company_set(const Result<std::string>& config, std::vector<std::string>& warnings) {
    using Kind = EditionSource::Kind;
    if (config) {
        MirrorTableRead table = read_mirror_table(*config);
        // The table's warnings are kept even when it is refused, so the reason the company set was
        // ignored still reaches the user.
        warnings.insert(warnings.end(), table.warnings.begin(), table.warnings.end());
        if (table.set) return EditionDecision{NetEdition::Domestic, {Kind::ConfigFile}, std::move(table.set), {}};
    }
    // Reached when the file is unreadable or its table is absent or refused. If no set is built in
    // either, the company step decides nothing.
    if (auto built = built_company_set()) return EditionDecision{NetEdition::Domestic, {Kind::Build}, std::move(built), {}};
    return std::nullopt;
}

// Without its warnings, which the caller collects.
EditionDecision decide(const std::wstring& exe_dir, const std::wstring& data_dir, const EditionOps& ops,
                       EditionSteps steps, std::vector<std::string>& warnings) {
    using Kind = EditionSource::Kind;
    // A BuiltIn pass skips the variable so that the fallback from a company set is not overridden
    // by it.
    if (steps == EditionSteps::All) {
        if (auto e = from_environment(warnings)) return {*e, {Kind::Environment}, std::nullopt, {}};
    }
    // Read once: the company's table and the `net` line share the file.
    const Result<std::string> config = read_file(join_path(exe_dir, kConfigFileName));
    if (config) {
        // The encoding warning is added here only. read_mirror_table returns nothing for such
        // bytes, so it is not repeated.
        if (auto warning = config_encoding_warning(*config)) warnings.push_back(std::move(*warning));
    }
    if (steps == EditionSteps::All) {
        if (auto company = company_set(config, warnings)) return std::move(*company);
    }
    if (auto e = from_config_file(config, warnings)) return {*e, {Kind::ConfigFile}, std::nullopt, {}};
    if (auto e = read_cached_edition(data_dir)) return {*e, {Kind::Cache}, std::nullopt, {}};
    if (proxy_variable_set(proxy_variables())) return {NetEdition::Domestic, {Kind::Proxy}, std::nullopt, {}};

    const ProbeResult found = ops.probe();
    // International is chosen only when that network alone answered. Both, neither or
    // domestic-only give Domestic; for example {false, true} gives International and {true, true}
    // gives Domestic.
    const NetEdition edition =
        (found.international_reachable && !found.domestic_reachable) ? NetEdition::International : NetEdition::Domestic;
    // A probe that reached nothing is not cached, so the next launch probes again.
    if (found.domestic_reachable || found.international_reachable) write_cached_edition(data_dir, edition);
    return {edition, EditionSource::probe(found), std::nullopt, {}};
}

}  // namespace

// Probe labels depend on reachability, so that case breaks out of the switch to the checks below.
std::string_view EditionSource::label() const {
    switch (kind) {
        case Kind::Environment: return "环境变量 KESTROVA_NET";
        case Kind::ConfigFile: return "配置文件 kestrova.config.toml";
        case Kind::Cache: return "自动探测缓存 net.edition";
        case Kind::Proxy: return "检测到 HTTP 代理，默认国内（运行期仍可回退）";
        case Kind::Build: return "构建设置";
        case Kind::Probe: break;
    }
    if (domestic_reachable && international_reachable) return "自动探测（两网均可达，默认国内）";
    if (domestic_reachable) return "自动探测（仅国内可达）";
    if (international_reachable) return "自动探测（仅国际可达）";
    return "自动探测（均不可达，默认国内）";
}

const EditionOps& system_edition_ops() {
    static const EditionOps ops{[] { return probe_networks(); }};
    return ops;
}

EditionDecision resolve_edition_quietly(const std::wstring& exe_dir, const std::wstring& data_dir,
                                        const EditionOps& ops, EditionSteps steps) {
    std::vector<std::string> warnings;
    EditionDecision decision = decide(exe_dir, data_dir, ops, steps, warnings);
    decision.warnings = std::move(warnings);
    return decision;
}
