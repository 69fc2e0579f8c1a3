#pragma once
// Which of the two networks answers: one TCP connection attempt to each probe
// target, on two detached workers, waited for at most PROBE_WAIT.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::chrono::seconds CONNECT_TIMEOUT{3};
inline constexpr std::chrono::seconds PROBE_WAIT{3};

struct ProbeResult {
    bool domestic_reachable = false;
    bool international_reachable = false;
    bool operator==(const ProbeResult&) const = default;
};

// What a worker sends: which target, and whether it answered.
struct ProbeReport {
    bool international = false;
    bool reachable = false;
};

struct ProbeTargets {
    std::string domestic;
    std::string international;
};

// "host:port" for a catalogue host (any ":port" it carries dropped) and the
// build's probe port.
std::string probe_target(std::string_view host, std::string_view port);
// The domestic PyPI mirror and the official PyPI host of this build.
ProbeTargets probe_targets();

// Whether one "host:port" target accepts a TCP connection.
using Connector = std::function<bool(const std::string& target)>;
// Runs the work on a detached thread; false when no thread could be started.
using ThreadStarter = std::function<bool(std::function<void()> work)>;

bool start_detached(std::function<void()> work);
// Through the system resolver and a TCP connect of at most CONNECT_TIMEOUT
// per address.
bool tcp_reachable(const std::string& target);

// What the probe runs on; tests answer for the targets, or refuse a worker.
struct ProbeOps {
    Connector connect;
    ThreadStarter start = start_detached;
};
const ProbeOps& system_probe_ops();

// Never fails: a target that did not report within PROBE_WAIT, or whose
// worker could not be started, counts as not reachable.
ProbeResult probe_networks();  // this build's targets
ProbeResult probe_networks(const ProbeTargets& targets, const ProbeOps& ops = system_probe_ops());
