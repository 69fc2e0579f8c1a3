/*
 * Decides which of the two catalogue hosts accept a TCP connection. probe_networks starts one
 * detached worker per target through the ProbeOps starter, and each worker runs the connector and
 * sends a ProbeReport down a channel. The caller collects reports until both targets are settled,
 * the receive comes back empty, or PROBE_WAIT has passed. Workers are never joined. ProbeOps lets
 * tests replace the connector and the thread starter, and system_probe_ops supplies the real TCP
 * probe and start_detached.
 */
#include "network/probe.hpp"

#include <exception>
#include <optional>
#include <thread>

#include "conventions/probe_address.hpp"
#include "network/catalogue.hpp"
#include "network/channel.hpp"
#include "platform/tcp_probe.hpp"

std::string probe_target(std::string_view host, std::string_view port) {
    // Any port already in the host is dropped first, so a host "mirror:8443" with port "443"
    // becomes "mirror:443".
    return std::string(authority_host(host)) + ":" + std::string(port);
}

ProbeTargets probe_targets() {
    const auto& hosts = catalogue_hosts();
    return {probe_target(hosts.pypi_mirror, hosts.probe_port), probe_target(hosts.pypi, hosts.probe_port)};
}

bool start_detached(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::exception&) {  // no thread, or no memory for one
        return false;
    }
}

bool tcp_reachable(const std::string& target) { return tcp_connect_probe(target, CONNECT_TIMEOUT).has_value(); }

const ProbeOps& system_probe_ops() {
    // Built once and kept for the program's life, so the reference can serve as probe_networks'
    // default argument.
    static const ProbeOps ops{tcp_reachable, start_detached};
    return ops;
}

ProbeResult probe_networks() { return probe_networks(probe_targets()); }

ProbeResult probe_networks(const ProbeTargets& targets, const ProbeOps& ops) {
    // Each worker gets its own copy of the sender, so a worker that outlives this call still holds
    // a valid end.
    auto [sender, receiver] = Channel<ProbeReport>::open();
    std::optional<bool> domestic;
    std::optional<bool> international;
    auto settle = [&](bool is_international, bool reachable) {
        (is_international ? international : domestic) = reachable;
    };

    // The domestic target is started first. settle is called here only for a worker that could not
    // be started.
    for (bool is_international : {false, true}) {
        std::string target = is_international ? targets.international : targets.domestic;
        auto work = [sender, target = std::move(target), is_international, connect = ops.connect] {
            // An exception leaving a detached thread would abort the launcher.
            bool reachable = false;
            try {
                reachable = connect(target);
            } catch (...) {
            }
            try {
                sender.send(ProbeReport{is_international, reachable});
            } catch (...) {
            }
        };
        // A worker that cannot be started is a target that cannot be reached.
        if (!ops.start(std::move(work))) settle(is_international, false);
    }
    // Drops the caller's own sender, so only the workers' copies remain to keep the channel open
    // while the reports are awaited.
    sender.reset();

    const auto deadline = std::chrono::steady_clock::now() + PROBE_WAIT;
    // Ends once both targets are settled, the deadline passes, or receive_until returns nothing.
    while (!domestic || !international) {
        if (std::chrono::steady_clock::now() >= deadline) break;
        auto report = receiver.receive_until(deadline);
        if (!report) break;
        settle(report->international, report->reachable);
    }
    // A target still unsettled counts as unreachable. For example, domestic reports true and
    // international stays silent past 3 s, giving {true, false}.
    return {domestic.value_or(false), international.value_or(false)};
}
