// The probe's wait and the real TCP check, against loopback only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "network/channel.hpp"
#include "network/probe.hpp"
#include "platform/tcp_probe.hpp"
#include "support/loopback_listener.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Elapsed time in seconds, used to tell a result ended by the reports from one ended by the
// timeout.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names that only the fake reach functions below recognise. Nothing is resolved.
const ProbeTargets kNamed{"domestic:1", "international:1"};

}  // namespace

TEST(ProbeTarget, HostPortDroppedAndProbePortAdded) {
    // probe_target keeps the host and swaps in the given port, brackets included for IPv6.
    EXPECT_EQ(probe_target("mirrors.aliyun.com", "443"), "mirrors.aliyun.com:443");
    EXPECT_EQ(probe_target("localhost:18443", "47480"), "localhost:47480");
    EXPECT_EQ(probe_target("[::1]:8443", "443"), "[::1]:443");
    // This test program links the loopback catalogue.
    auto targets = probe_targets();
    EXPECT_EQ(targets.domestic, "127.0.0.3:47480");
    EXPECT_EQ(targets.international, "127.0.0.2:47480");
}

TEST(ProbeNetworks, EachReportSettlesItsOwnTargetAndTheWaitEndsWithTheSecond) {
    const std::vector<std::pair<std::string, ProbeResult>> cases = {
        {"", {false, false}},
        {"domestic:1", {true, false}},
        {"international:1", {false, true}},
        {"both", {true, true}},
    };
    // The reach function answers true only for the named target, or for both. Each case must
    // finish well under a second, so the wait ends once both reports arrive rather than at its
    // timeout.
    for (const auto& [answering, expected] : cases) {
        auto start = Clock::now();
        auto result = probe_networks(
            kNamed, ProbeOps{[answering](const std::string& t) { return answering == "both" || t == answering; }});
        EXPECT_EQ(result, expected) << answering;
        EXPECT_LT(seconds_since(start), 1.0) << answering;
    }
}

TEST(ProbeNetworks, SilentWorkerEndsTheWaitAtThreeSeconds) {
    auto start = Clock::now();
    // The domestic check sleeps 30 seconds. The result must still arrive between 2.95 and 4
    // seconds, with the domestic side unreachable, which bounds the wait at about three seconds.
    const ProbeOps silent_domestic{[](const std::string& t) {
        if (t == "domestic:1") std::this_thread::sleep_for(30s);  // detached: outlives the wait
        return true;
    }};
    auto result = probe_networks(kNamed, silent_domestic);
    double waited = seconds_since(start);
    EXPECT_EQ(result, (ProbeResult{false, true}));
    EXPECT_GE(waited, 2.95);
    EXPECT_LT(waited, 4.0);
}

TEST(ProbeNetworks, WorkerThatCannotStartCountsAsUnreachable) {
    const std::vector<std::pair<int, ProbeResult>> cases = {
        {0, {false, true}},   // the domestic worker is refused
        {1, {true, false}},   // the international worker is refused
        {-1, {false, false}}, // both refused: nothing to wait for
    };
    for (const auto& [refused, expected] : cases) {
        int started = 0;
        auto start = Clock::now();
        // The start function refuses the worker whose start index matches: the expected results
        // show index 0 as domestic and 1 as international. A refused worker counts as unreachable,
        // and no case waits out the timeout.
        auto result = probe_networks(kNamed, ProbeOps{[](const std::string&) { return true; },
                                                      [&, refused](std::function<void()> work) {
                                                          int index = started++;
                                                          if (refused == -1 || index == refused) return false;
                                                          return start_detached(std::move(work));
                                                      }});
        EXPECT_EQ(result, expected) << refused;
        EXPECT_LT(seconds_since(start), 1.0) << refused;
    }
}

TEST(ProbeNetworks, RealConnectionsToLoopback) {
    LoopbackListener listener;
    // A loopback target that refuses connections, so it fails fast.
    const std::string refused = refused_loopback_target();
    struct Case {
        const char* name;
        ProbeTargets targets;
        ProbeResult expected;
    };
    // Names under the reserved .invalid domain never resolve, so both sides fail without
    // connecting.
    const std::vector<Case> cases = {
        {"listening and refused", {listener.target(), refused}, {true, false}},
        {"refused and listening", {refused, listener.target()}, {false, true}},
        {"both listening", {listener.target(), listener.target()}, {true, true}},
        {"names that do not resolve", {"kestrova-probe.invalid:47480", "no-such-host.invalid:47480"},
         {false, false}},
    };
    for (const auto& c : cases) {
        auto start = Clock::now();
        EXPECT_EQ(probe_networks(c.targets, system_probe_ops()), c.expected) << c.name;
        // Ended by the reports, not by the wait.
        EXPECT_LT(seconds_since(start), 2.0) << c.name;
    }
}

TEST(TcpConnectProbe, OutcomeByTarget) {
    LoopbackListener listener;
    EXPECT_TRUE(tcp_connect_probe(listener.target(), 3s));
    // Refused and unresolvable targets fail, as do a missing port, an empty port, an empty host
    // and a non-numeric port. Each must fail in under two seconds despite the three-second limit.
    for (const std::string& bad : {refused_loopback_target(), std::string("no-such-host.invalid:1"),
                                  std::string("127.0.0.1"), std::string("127.0.0.1:"), std::string(":80"),
                                  std::string("127.0.0.1:notaport")}) {
        auto start = Clock::now();
        EXPECT_FALSE(tcp_connect_probe(bad, 3s)) << bad;
        EXPECT_LT(seconds_since(start), 2.0) << bad;
    }
}

TEST(Channel, ReceiveStopsAtDeadlineOrWhenNoSenderIsLeft) {
    auto [sender, receiver] = Channel<int>::open();
    // With a live sender and nothing sent, receive waits out the whole deadline before reporting
    // Timeout.
    auto deadline = Clock::now() + 50ms;
    EXPECT_EQ(receiver.receive_until(deadline).error(), ReceiveError::Timeout);
    EXPECT_GE(Clock::now(), deadline);

    // The copy keeps the channel open after the original is reset. Its message stays queued after
    // the last sender goes, and only then does receive report Disconnected, at once.
    auto copy = sender;
    sender.reset();
    std::thread([copy] { copy.send(7); }).join();
    copy.reset();
    EXPECT_EQ(receiver.receive_until(Clock::now() + 5s).value(), 7);  // queued before the disconnect
    auto start = Clock::now();
    EXPECT_EQ(receiver.receive_until(Clock::now() + 5s).error(), ReceiveError::Disconnected);
    EXPECT_LT(seconds_since(start), 1.0);
}

TEST(Channel, SenderOutlivingTheReceiverDropsItsMessage) {
    // Dropping the pair destroys the receiver while a copied sender survives, and send then
    // returns false.
    auto pair = std::make_unique<std::pair<Channel<int>::Sender, Channel<int>::Receiver>>(Channel<int>::open());
    Channel<int>::Sender survivor = pair->first;
    pair.reset();
    EXPECT_FALSE(survivor.send(1));
}
