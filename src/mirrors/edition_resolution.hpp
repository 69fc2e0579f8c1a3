#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mirrors/catalogue.hpp"
#include "mirrors/probe.hpp"

// Where the edition of this launch came from; shown in the preference line.
struct EditionSource {
    enum class Kind { Environment, ConfigFile, Cache, Proxy, Probe };
    Kind kind = Kind::Environment;
    bool domestic_reachable = false;       // Probe only
    bool international_reachable = false;  // Probe only

    static EditionSource probe(ProbeResult result) {
        return {Kind::Probe, result.domestic_reachable, result.international_reachable};
    }
    std::string_view label() const;
    bool operator==(const EditionSource&) const = default;
};

struct EditionDecision {
    NetEdition edition;
    EditionSource source;
};

inline constexpr std::string_view kProbeHint =
    "提示: 网络探测失败（阿里云 / PyPI 均不可达），默认尝试国内网络。\n"
    "若仍无法安装，请设置环境变量 KESTROVA_NET=cn 或 KESTROVA_NET=en 强制指定。";

// Decides which edition is tried first and prints the preference line.
NetEdition resolve_edition(const std::wstring& executable_dir, const std::wstring& data_dir);
// The same with another probe in place of probe_networks (tests).
EditionDecision resolve_edition(const std::wstring& executable_dir, const std::wstring& data_dir,
                                const std::function<ProbeResult()>& probe);

// Unicode white space trimmed, ASCII letters lower-cased.
std::string normalize_choice(std::string_view text);
// "cn" or "en" (already normalised) as an edition; nothing for anything else.
std::optional<NetEdition> edition_from_choice(std::string_view normalized);
