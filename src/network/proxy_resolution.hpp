#pragma once
// The proxy of each request and of each uv attempt: the proxy variables when
// one is set; otherwise what Windows would use for that URL (the user's proxy
// script, then auto-detection), and the fixed settings when neither answers.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/probe.hpp"
#include "network/proxy_choice.hpp"
#include "platform/auto_proxy.hpp"

// A script can take a moment to arrive; auto-detection is on by default and
// finds nothing on most networks, so it must cost little.
inline constexpr std::chrono::milliseconds kScriptWait{3000};
inline constexpr std::chrono::milliseconds kDetectWait{1000};

// The calls behind the decision; tests build their own.
struct ProxyOps {
    std::function<ProxyVariables()> variables;
    // The choice from the variables, else the fixed settings, with an
    // unusable value named as the warning names it.
    std::function<ProxyChoice()> fixed;
    std::function<AutoProxySettings()> automatic;
    // Blocks; runs on a worker that is given up at the wait.
    std::function<Result<AutoProxyAnswer>(const std::string& url, const std::string& script_url,
                                          std::chrono::milliseconds wait)>
        find;
    // Whether the launcher's environment holds the variable, under any case
    // and whatever its value.
    std::function<bool(const std::wstring& name)> variable_present;
    ThreadStarter start = start_detached;
    std::chrono::milliseconds script_wait = kScriptWait;
    std::chrono::milliseconds detect_wait = kDetectWait;
};

ProxyOps system_proxy_ops();

// Asks each source at most once per host, and a source that failed or gave
// no answer in time not again.
class ProxyResolver {
public:
    explicit ProxyResolver(ProxyOps ops);

    // The proxy decided without a URL, for the client's first session and
    // the warning about an unusable value.
    const ProxyChoice& fixed();
    // The proxy of a request to `url`.
    HttpProxy proxy_for(const std::string& url);
    // The variables a uv attempt that reaches the URL `reached` gets on top
    // of the launcher's environment: none when a proxy variable is set.
    // Without any variable uv takes the fixed proxy of the Internet Settings
    // itself (never a script): where the launcher goes direct to that host
    // while that proxy is on, NO_PROXY=* keeps uv direct too (naming the host
    // as well when it is an address, which uv's "*" does not cover).
    std::vector<std::pair<std::wstring, std::wstring>> uv_variables(const std::string& reached);

private:
    std::optional<HttpProxy> ask(const std::string& url, const std::string& script_url, std::chrono::milliseconds wait,
                                 bool& failed);

    ProxyOps ops_;
    std::optional<ProxyVariables> variables_;
    std::optional<ProxyChoice> fixed_;
    std::optional<AutoProxySettings> automatic_;
    bool script_failed_ = false;
    bool detect_failed_ = false;
    std::map<std::string, HttpProxy> by_host_;
};

// "http://host:port" of a session proxy, as uv and other tools read it.
std::string proxy_url(const HttpProxy& proxy);
// A WinHTTP bypass list as NO_PROXY, keeping what NO_PROXY can say: names
// (a name there covers its sub-domains too), "*.name", addresses, "10.*"
// forms as address ranges, "*". "<local>", ports and other wildcards drop out.
std::string no_proxy_from_bypass(std::string_view bypass);
// The host of an absolute URL, lower case, without port or user info.
std::string url_host(std::string_view url);
