#pragma once
// Which edition a launch tries first, and why.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network/catalogue.hpp"
#include "network/probe.hpp"

// Where the edition of this launch came from; shown in the preference line.
struct EditionSource {
    // Build: the company's set this build carries.
    enum class Kind { Environment, ConfigFile, Cache, Proxy, Probe, Build };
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
    // A company's set, first in this run: the edition then waits until the
    // set fails and may fall back (EditionSteps::BuiltIn).
    std::optional<MirrorSet> company = std::nullopt;
    // Plain warning lines about settings not understood, in the order met.
    std::vector<std::string> warnings;
    // The probe ran and reached neither network.
    bool probe_found_nothing() const { return source == EditionSource::probe({false, false}); }
};

// What the decision asks when no setting decides; tests answer for the probe.
struct EditionOps {
    std::function<ProbeResult()> probe;
};
const EditionOps& system_edition_ops();  // probe_networks

// All: KESTROVA_NET, then a company's set ([mirror] of the config file over
// the build's), then the rest. BuiltIn: the built-in edition a company's set
// falls back to; the variable and the company's set are not asked again.
enum class EditionSteps { All, BuiltIn };

// Decides which set is tried first (the probe when nothing else decides);
// writes net.edition after a probe that found a network, prints nothing.
EditionDecision resolve_edition_quietly(const std::wstring& executable_dir, const std::wstring& data_dir,
                                        const EditionOps& ops = system_edition_ops(),
                                        EditionSteps steps = EditionSteps::All);
