/*
 * Builds the run's effects, giving the trust operations a proxy lookup through the run's own
 * resolver when they bring none.
 */
#include "bootstrap/run_effects.hpp"

namespace {

TrustOps through(ProxyResolver& proxies, TrustOps trust) {
    if (!trust.proxy_for) trust.proxy_for = [&proxies](const std::string& url) { return proxies.proxy_for(url); };
    return trust;
}

}  // namespace

RunEffects::RunEffects(ChildRunner run_child, ProxyOps proxy, TrustOps trust)
    : proxies(std::move(proxy)), trust(through(proxies, std::move(trust))), run_child(std::move(run_child)) {}
