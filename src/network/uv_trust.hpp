#pragma once
// Whether uv must ask Windows about certificates: only when the root that
// Windows accepts for the host a uv step reaches first is one that uv's own
// list (compiled into it) does not hold, as behind a TLS-inspecting proxy. Asking
// Windows costs uv a revocation check per connection, which a network that
// blocks the revocation servers turns into long waits.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conventions/launcher_error.hpp"
#include "network/probe.hpp"
#include "platform/http_client.hpp"

// The whole check, proxy lookup excluded.
inline constexpr std::chrono::milliseconds kRootCheckWait{3000};

// Any of these in the launcher's environment (any case, any value) means the
// user decides how uv verifies: nothing is checked, nothing passed.
inline constexpr const wchar_t* kUserTrustVariables[] = {L"UV_SYSTEM_CERTS", L"UV_NATIVE_TLS", L"SSL_CERT_FILE",
                                                         L"SSL_CERT_DIR"};

// The calls behind the decision; tests build their own.
struct TrustOps {
    std::function<bool(const std::wstring& name)> variable_present;
    // The run's proxy for a request to `url`.
    std::function<HttpProxy(const std::string& url)> proxy_for;
    // Blocks: the SHA-256 of the root Windows accepts for the host of `url`,
    // reached through `proxy`.
    std::function<Result<std::string>(const std::string& url, const HttpProxy& proxy)> root_for;
    std::function<bool(std::string_view sha256_hex)> uv_carries;
    ThreadStarter start = start_detached;
    std::chrono::milliseconds wait = kRootCheckWait;
};

// Everything but proxy_for, which belongs to the run's proxy resolver.
TrustOps system_trust_ops();

// One answer per host (and port) for the run.
class UvTrust {
public:
    explicit UvTrust(TrustOps ops);

    bool user_decides();
    // The root another request to the host of `url` met (the uv download);
    // `root` is asked only when the host has no answer yet and one is needed.
    void record(const std::string& url, const std::function<Result<std::string>()>& root);
    // What every uv run whose first host is that of `url` gets on top of the
    // launcher's environment: UV_SYSTEM_CERTS=true, or nothing.
    std::vector<std::pair<std::wstring, std::wstring>> uv_variables(const std::string& url);

private:
    const std::optional<std::string>& root_of(const std::string& url);

    TrustOps ops_;
    std::optional<bool> user_decides_;
    std::map<std::string, std::optional<std::string>> roots_;  // no root: the check failed
};

// "host:port" of an absolute URL, lower case, the scheme's port when it names
// none: what one certificate answers for.
std::string url_authority(std::string_view url);
