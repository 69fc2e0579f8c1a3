/*
 * Decides per host and port whether uv runs need UV_SYSTEM_CERTS. When no user trust variable is
 * set, it learns the root Windows accepts for that authority and asks whether uv's list holds it.
 * The root comes either from an earlier request passed to record, or from a HEAD on a detached
 * worker bounded by the wait. Every answer, failures included, stays in roots_ for the run, so a
 * recorded root is only used if record comes first.
 */
#include "network/uv_trust.hpp"

#include "conventions/ascii.hpp"
#include "conventions/probe_address.hpp"
#include "conventions/utf.hpp"
#include "network/channel.hpp"
#include "network/uv_roots.hpp"
#include "platform/environment.hpp"

namespace {

// A HEAD: the handshake is what counts, and the body is not wanted.
Result<std::string> windows_root_for(const std::string& url, const HttpProxy& proxy) {
    // The client gets the same bound as root_of's wait.
    const auto limit = static_cast<std::uint32_t>(kRootCheckWait.count());
    auto client = HttpClient::open(HttpSettings{.proxy = proxy, .timeout_ms = limit});
    if (!client) return std::unexpected(std::move(client.error()));
    auto response = client->head(url, proxy);
    if (!response) return std::unexpected(std::move(response.error()));
    return response->server_root_sha256();
}

}  // namespace

std::string url_authority(std::string_view url) {
    const auto scheme_end = url.find("://");
    const bool plain_http = scheme_end != std::string_view::npos && ascii_lower(url.substr(0, scheme_end)) == "http";
    const std::string_view authority = url_authority_text(url);
    const std::string_view host = authority_host(authority);
    const std::string_view port = authority.substr(host.size());
    std::string out = ascii_lower(authority);
    if (!port.starts_with(':')) out = ascii_lower(host) + (plain_http ? ":80" : ":443");
    return out;
}

TrustOps system_trust_ops() {
    TrustOps ops;
    ops.variable_present = [](const std::wstring& name) { return env_var_name(name.c_str()).has_value(); };
    ops.root_for = windows_root_for;
    ops.uv_carries = [](std::string_view root) { return uv_carries_root(root); };
    return ops;
}

UvTrust::UvTrust(TrustOps ops) : ops_(std::move(ops)) {}

bool UvTrust::user_decides() {
    // Read once; later calls reuse the answer.
    if (!user_decides_) {
        user_decides_ = false;
        for (const wchar_t* name : kUserTrustVariables) {
            if (ops_.variable_present(name)) user_decides_ = true;
        }
    }
    return *user_decides_;
}

void UvTrust::record(const std::string& url, const std::function<Result<std::string>()>& root) {
    if (user_decides()) return;
    const std::string key = url_authority(url);
    // An authority that already has an answer keeps it, even a failed one.
    if (roots_.contains(key)) return;
    auto found = root();
    // A request that met no root tells nothing; the step checks for itself.
    if (found) roots_.emplace(key, std::move(*found));
}

const std::optional<std::string>& UvTrust::root_of(const std::string& url) {
    const std::string key = url_authority(url);
    if (auto known = roots_.find(key); known != roots_.end()) return known->second;
    const HttpProxy proxy = ops_.proxy_for(url);
    auto [sender, receiver] = Channel<Result<std::string>>::open();
    auto work = [sender, root_for = ops_.root_for, url, proxy] {
        // An exception leaving a detached thread would end the launcher.
        try {
            sender.send(root_for(url, proxy));
        } catch (...) {
        }
    };
    std::optional<std::string> root;
    // A server that accepts and never answers must not hold the step up: the
    // worker is given up at the wait.
    if (ops_.start(std::move(work))) {
        // Drops this thread's sender, so the worker's copy is the only one left.
        sender.reset();
        if (auto got = receiver.receive_until(std::chrono::steady_clock::now() + ops_.wait); got && *got) {
            root = std::move(**got);
        }
    }
    // A failed start, a time-out or an error are all cached as no root, so the host is not checked
    // again; map references stay valid.
    return roots_.emplace(key, std::move(root)).first->second;
}

std::vector<std::pair<std::wstring, std::wstring>> UvTrust::uv_variables(const std::string& url) {
    if (user_decides()) return {};
    const auto& root = root_of(url);
    // Only a root that is known and missing from uv's list turns on the system store.
    if (!root || ops_.uv_carries(*root)) return {};
    return {{L"UV_SYSTEM_CERTS", L"true"}};
}
