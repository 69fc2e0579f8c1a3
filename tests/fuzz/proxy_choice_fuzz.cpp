// The proxy choice over hostile values: no password ever reaches a printed
// text or the chosen server, a chosen server is always "host:port" with a
// port WinHTTP accepts, and a well-formed http value is read back exactly.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bootstrap/proxy_choice.hpp"

namespace {

[[noreturn]] void fail(const char* property, const std::string& value) {
    std::fprintf(stderr, "property failed: %s\nvalue: %s\n", property, value.c_str());
    std::abort();
}

constexpr const char* kNames[] = {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"};
// Upper-case letters appear in a generated value only inside the password.
constexpr std::string_view kMarker = "PWQZ";

std::string pick(FuzzedDataProvider& in, std::string_view alphabet, std::size_t max) {
    std::string out;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, max); n > 0; --n) {
        out += alphabet[in.ConsumeIntegralInRange<std::size_t>(0, alphabet.size() - 1)];
    }
    return out;
}

std::string percent_encoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool port_ok(std::string_view server) {
    auto colon = server.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == server.size()) return false;
    unsigned long port = 0;
    for (char c : server.substr(colon + 1)) {
        if (c < '0' || c > '9' || (port = port * 10 + static_cast<unsigned>(c - '0')) > 65535) return false;
    }
    return port >= 1;
}

void check(const ProxyChoice& choice, const std::string& value, std::string_view secret) {
    const std::string warning = choice.unusable ? unusable_proxy_warning(*choice.unusable) : std::string();
    if (!secret.empty()) {
        for (const std::string* text : {&warning, &choice.proxy.server, &choice.proxy.bypass, &choice.proxy.username}) {
            if (text->find(secret) != std::string::npos) fail("a password is shown or used as a host", value);
        }
    }
    if (choice.unusable && !choice.proxy.server.empty()) fail("an ignored value still chose a proxy", value);
    if (!choice.proxy.server.empty()) {
        const std::string& server = choice.proxy.server;
        if (!port_ok(server)) fail("chosen server is not host:port", value);
        if (server.find_first_of(" \t;@/?#") != std::string::npos) fail("chosen server holds a separator", value);
    }
}

// A value built from parts, the password carrying the marker.
void structured(FuzzedDataProvider& in) {
    static constexpr std::string_view kSchemes[] = {"", "http://", "HTTP://", "https://", "socks5://", "socks5h://",
                                                    "a+b.c-d://", "1x://", "://"};
    const std::string_view scheme = kSchemes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSchemes) - 1)];
    const bool from_registry = in.ConsumeBool();
    const std::string user = pick(in, "abcxyz019-._~", 6);
    // The registry's list is separated by blanks and ';', so no entry holds them.
    std::string password = pick(in, from_registry ? "abc019:/?#@%[]" : "abc019:/?#@%[] ;", 6);
    password.insert(in.ConsumeIntegralInRange<std::size_t>(0, password.size()), kMarker);
    const bool encode = in.ConsumeBool();
    const bool with_user = in.ConsumeBool();
    const std::string host = pick(in, "abcxyz019-.", 12);
    const std::string port = in.ConsumeBool() ? ":" + pick(in, "0123456789x", 6) : "";
    const std::string tail = in.ConsumeBool() ? pick(in, "/?#abc:@", 8) : "";

    std::string value(scheme);
    if (with_user) value += user + ":" + (encode ? percent_encoded(password) : password) + "@";
    value += host + port + tail;

    ProxyVariables variables;
    InternetSettingsProxy settings;
    if (from_registry) {
        settings = {true, value, pick(in, "abc;.<>", 10)};
    } else {
        variables[kNames[in.ConsumeIntegralInRange<std::size_t>(0, 3)]] = value;
        if (in.ConsumeBool()) variables["NO_PROXY"] = pick(in, "abc., :", 10);
    }
    const ProxyChoice choice = choose_proxy(variables, settings);
    check(choice, value, with_user ? kMarker : std::string_view());

    // Plain http (or none) to a host and a valid port, nothing after them:
    // used as written, credentials read back exactly.
    const bool http = scheme.empty() || scheme == "http://" || scheme == "HTTP://";
    const bool port_valid = port.empty() || port_ok("h" + port);
    if (!http || host.empty() || !port_valid || !tail.empty()) return;
    if (choice.unusable) fail("a well-formed http value was refused", value);
    const std::string expected_port = port.empty() ? "80" : std::to_string(std::stoul(port.substr(1)));
    if (choice.proxy.server != host + ":" + expected_port) fail("the server is not the value's host and port", value);
    if (with_user && choice.proxy.username != user) fail("the user name did not come back", value);
    if (with_user && encode && choice.proxy.password != password) fail("the password did not come back", value);
}

// Any bytes as a value: no crash, and a chosen server is always well formed.
void raw(FuzzedDataProvider& in) {
    const std::string name = kNames[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
    const std::string value = in.ConsumeRemainingBytesAsString();
    check(choose_proxy({{name, value}}, {}), value, {});
    check(choose_proxy({}, {true, value, value}), value, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        structured(in);
    } else {
        raw(in);
    }
    return 0;
}
