/*
 * Picks the proxy for each request URL and the proxy variables handed to uv. The variables, the
 * fixed choice and the automatic settings are each read lazily once per resolver, and each host's
 * answer is cached in by_host_. The script and auto-detection are each asked on a detached worker
 * bounded by its wait, and a source that fails is not asked again. uv_variables builds on
 * proxy_for, translating the chosen proxy and its WinHTTP bypass list into HTTPS_PROXY, HTTP_PROXY
 * and NO_PROXY.
 */
#include "network/proxy_resolution.hpp"

#include <algorithm>
#include <string_view>

#include "conventions/probe_address.hpp"
#include "conventions/utf.hpp"
#include "network/channel.hpp"
#include "platform/environment.hpp"

namespace {

// Accepts one to three decimal digits with a value up to 255, so leading zeros such as "007" pass.
bool is_digits(std::string_view s) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return std::stoi(std::string(s)) <= 255;
}

// "10.*", "10.1.*", "10.1.2.*" (stars may repeat to four parts) as a range.
std::optional<std::string> address_range(std::string_view entry) {
    // Splits on every dot, so "10.1.*" yields "10", "1" and "*", and an empty part between two
    // dots is kept.
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto dot = entry.find('.', start);
        parts.push_back(entry.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 4) return std::nullopt;
    std::size_t fixed = 0;
    while (fixed < parts.size() && is_digits(parts[fixed])) ++fixed;
    // An entry must start with a number and end in a star. Without a leading number, or without
    // any star, it is no range.
    if (fixed == 0 || fixed == parts.size()) return std::nullopt;
    // A non-star after the fixed parts, as in "10.*.1", rejects the entry.
    for (std::size_t i = fixed; i < parts.size(); ++i) {
        if (parts[i] != "*") return std::nullopt;
    }
    std::string range;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i) range += '.';
        range += i < fixed ? std::string(parts[i]) : "0";
    }
    return range + "/" + std::to_string(fixed * 8);
}

// One bypass entry as NO_PROXY writes it; nothing when it cannot say it.
std::optional<std::string> no_proxy_entry(std::string_view entry) {
    if (entry == "*") return std::string(entry);
    if (entry == "<local>" || entry.find("://") != std::string_view::npos) return std::nullopt;
    // "[::1]" becomes "::1". "[]" and an unclosed bracket are dropped.
    if (entry.starts_with('[')) {
        if (!entry.ends_with(']') || entry.size() < 3) return std::nullopt;
        return std::string(entry.substr(1, entry.size() - 2));
    }
    const auto colons = std::count(entry.begin(), entry.end(), ':');
    if (colons == 1) return std::nullopt;       // a port
    if (colons > 1) return std::string(entry);  // an IPv6 address
    if (entry.find('*') == std::string_view::npos) return std::string(entry);
    // "*.corp" becomes ".corp". A second star, or a bare "*.", goes on to address_range, which
    // drops it because its first part is not a number.
    if (entry.starts_with("*.") && entry.find('*', 1) == std::string_view::npos && entry.size() > 2) {
        return std::string(entry.substr(1));
    }
    return address_range(entry);
}

}  // namespace

std::string proxy_url(const HttpProxy& proxy) { return "http://" + proxy.server; }

std::string no_proxy_from_bypass(std::string_view bypass) {
    std::string out;
    while (!bypass.empty()) {
        auto end = bypass.find_first_of("; \t");
        auto entry = bypass.substr(0, end);
        bypass.remove_prefix(end == std::string_view::npos ? bypass.size() : end + 1);
        if (entry.empty()) continue;
        if (auto written = no_proxy_entry(entry)) {
            if (!out.empty()) out += ',';
            out += *written;
        }
    }
    return out;
}

// Lower case, so by_host_ finds one entry for a host however its URLs spell it.
std::string url_host(std::string_view url) { return ascii_lower(authority_host(url_authority_text(url))); }

ProxyOps system_proxy_ops() {
    ProxyOps ops;
    ops.variables = proxy_variables;
    ops.fixed = system_proxy;
    ops.automatic = read_auto_proxy_settings;
    ops.find = find_proxy_for_url;
    ops.variable_present = [](const std::wstring& name) { return env_var_name(name.c_str()).has_value(); };
    return ops;
}

ProxyResolver::ProxyResolver(ProxyOps ops) : ops_(std::move(ops)) {}

const ProxyChoice& ProxyResolver::fixed() {
    if (!fixed_) fixed_ = ops_.fixed();
    return *fixed_;
}

std::optional<HttpProxy> ProxyResolver::ask(const std::string& url, const std::string& script_url,
                                            std::chrono::milliseconds wait, bool& failed) {
    // Once this source has failed, it is not asked again for later hosts.
    if (failed) return std::nullopt;
    auto [sender, receiver] = Channel<Result<AutoProxyAnswer>>::open();
    // Everything is captured by value because the worker can outlive this call.
    auto work = [sender, find = ops_.find, url, script_url, wait] {
        // An exception leaving a detached thread would end the launcher.
        try {
            sender.send(find(url, script_url, wait));
        } catch (...) {
        }
    };
    std::optional<Result<AutoProxyAnswer>> got;
    // If no worker can be started, got stays empty and the source is marked failed.
    if (ops_.start(std::move(work))) {
        sender.reset();
        if (auto message = receiver.receive_until(std::chrono::steady_clock::now() + wait)) got = std::move(*message);
    }
    // No script, a script that does not run, or no answer in time: the same
    // again for the next host, so the rest of the run does without.
    if (!got || !*got) {
        failed = true;
        return std::nullopt;
    }
    const AutoProxyAnswer& answer = **got;
    // An empty proxy list means go direct, and the answer's bypass list is still kept.
    if (answer.proxy.empty()) {
        HttpProxy direct;
        direct.bypass = answer.bypass;
        return direct;
    }
    // This is empty when the entry is unusable. In that case failed is left unset, so the source
    // is asked again for the next host.
    return proxy_from_list(answer.proxy, answer.bypass);
}

HttpProxy ProxyResolver::proxy_for(const std::string& url) {
    if (!variables_) variables_ = ops_.variables();
    // Any proxy variable other than NO_PROXY decides every URL, and this path neither uses nor
    // fills the cache.
    if (proxy_variable_set(*variables_)) return fixed().proxy;
    const std::string host = url_host(url);
    if (auto known = by_host_.find(host); known != by_host_.end()) return known->second;
    if (!automatic_) automatic_ = ops_.automatic();
    std::optional<HttpProxy> proxy;
    if (!automatic_->script_url.empty()) {
        proxy = ask(url, automatic_->script_url, ops_.script_wait, script_failed_);
    }
    // Auto-detection is tried only when the script gave nothing.
    if (!proxy && automatic_->auto_detect) proxy = ask(url, "", ops_.detect_wait, detect_failed_);
    if (!proxy) proxy = fixed().proxy;
    // Even the fixed fallback is cached, so no source is asked twice for one host.
    by_host_.emplace(host, *proxy);
    return *proxy;
}

namespace {

// uv 0.11.28 matches NO_PROXY's "*" against host names only: a host given as
// an address still takes the fixed proxy (seen under Wine 10), so it is named
// as well, an IPv6 one without its brackets.
std::wstring no_proxy_everywhere(const std::string& reached) {
    const std::string_view host = authority_host(url_authority_text(reached));
    if (host.size() > 2 && host.starts_with('[') && host.ends_with(']')) {
        return L"*," + to_wide(host.substr(1, host.size() - 2));
    }
    int parts = 0;
    for (std::size_t start = 0; start != std::string_view::npos; ++parts) {
        const auto dot = host.find('.', start);
        if (!is_digits(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
            return L"*";
        }
        start = dot == std::string_view::npos ? dot : dot + 1;
    }
    return parts == 4 ? L"*," + to_wide(host) : L"*";
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> ProxyResolver::uv_variables(const std::string& reached) {
    // Called first because it loads variables_, which the next line dereferences.
    HttpProxy proxy = proxy_for(reached);
    if (proxy_variable_set(*variables_)) return {};
    if (proxy.server.empty()) {
        // A fixed proxy this client cannot use is still one uv may take.
        const bool fixed_on = !fixed().proxy.server.empty() || fixed().unusable.has_value();
        // variables_ includes NO_PROXY, so a NO_PROXY set on its own also stops the NO_PROXY
        // written here.
        if (variables_->empty() && fixed_on) return {{L"NO_PROXY", no_proxy_everywhere(reached)}};
        return {};
    }
    const std::wstring url = to_wide(proxy_url(proxy));
    std::vector<std::pair<std::wstring, std::wstring>> wanted = {{L"HTTPS_PROXY", url}, {L"HTTP_PROXY", url}};
    if (auto no_proxy = no_proxy_from_bypass(proxy.bypass); !no_proxy.empty()) {
        wanted.emplace_back(L"NO_PROXY", to_wide(no_proxy));
    }
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (auto& variable : wanted) {
        // A variable the environment already holds, under any case, is left to the user's value.
        if (!ops_.variable_present(variable.first)) out.push_back(std::move(variable));
    }
    return out;
}
