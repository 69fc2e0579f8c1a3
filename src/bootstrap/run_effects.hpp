#pragma once
// The effects the steps go through, built once by the spine and handed down:
// the proxy resolver and the certificate answers of the run, the child
// starts, the pause before a busy file is tried again, the desktop, the
// volumes the uv cache and the venv lie on. Nothing
// is looked up or loaded until a step asks, so a warm start pays for none of
// it. A test builds its own from the same parts.
#include "bootstrap/desktop_ops.hpp"
#include "bootstrap/link_mode.hpp"
#include "network/proxy_resolution.hpp"
#include "network/uv_trust.hpp"
#include "platform/child_process.hpp"
#include "storage/busy_retry.hpp"
#include "storage/child_runner.hpp"

struct RunEffects {
    // The trust questions reach the network through this run's proxies
    // unless `trust` says otherwise. The desktop and the pause are plain
    // members a test may replace.
    explicit RunEffects(ChildRunner run_child = run_child_process, ProxyOps proxy = system_proxy_ops(),
                        TrustOps trust = system_trust_ops());
    RunEffects(const RunEffects&) = delete;
    RunEffects& operator=(const RunEffects&) = delete;

    ProxyResolver proxies;
    UvTrust trust;
    ChildRunner run_child;
    DesktopOps desktop = system_desktop_ops();
    RetryPause pause = system_retry_pause();
    LinkModeOps link_mode = system_link_mode_ops();
};
