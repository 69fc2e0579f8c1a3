// The proxy choice over hostile values: no part of the user info ever
// reaches the warning (whether the text before "://" is read as a scheme or
// as a user name), no password the chosen server, the warning is one line
// that reads back as the value shown, a chosen server is always "host:port"
// with a port WinHTTP accepts, and a well-formed http value is read back
// exactly.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "network/proxy_choice.hpp"
#include "conventions/utf.hpp"

namespace {

[[noreturn]] void fail(const char* property, const std::string& value) {
    std::fprintf(stderr, "property failed: %s\nvalue: %s\n", property, value.c_str());
    std::abort();
}

constexpr const char* kNames[] = {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"};
// Upper-case letters other than a scheme's appear in a generated value only
// inside the user name and the password.
constexpr std::string_view kUserMarker = "UVJK";
constexpr std::string_view kMarker = "PWQZ";
constexpr std::string_view kWarningHead = "警告: 无法使用代理 ";
constexpr std::string_view kWarningTail = "（仅支持 http:// 代理），已忽略";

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

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The escaped text read back: "\\" is one backslash, "\xNN" and "\uNNNN"
// are that character; any other backslash stands for itself.
std::string read_back(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t digits = i + 1 < text.size() ? (text[i + 1] == 'x' ? 2 : text[i + 1] == 'u' ? 4 : 0) : 0;
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            i += 2;
        } else if (text[i] == '\\' && digits && i + 2 + digits <= text.size() &&
                   std::all_of(text.begin() + i + 2, text.begin() + i + 2 + digits, is_hex)) {
            const auto unit = std::stoul(std::string(text.substr(i + 2, digits)), nullptr, 16);
            out += to_utf8(std::wstring(1, static_cast<wchar_t>(unit)));
            i += 2 + digits;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// C0, DEL, C1, U+2028 and U+2029: nothing that may end a line or steer a terminal.
bool holds_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
        if (b < 0x20 || b == 0x7F || (b == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) ||
            (b == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9))) {
            return true;
        }
    }
    return false;
}

bool is_proxy_scheme(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (std::string_view known : {"http", "https", "socks", "socks4", "socks4a", "socks5", "socks5h"}) {
        if (text == known) return true;
    }
    return false;
}

// What the warning must show of a value as the launcher reads it: with an
// '@', nothing before the last one but a proxy scheme.
std::string expected_shown(std::string_view value) {
    const auto at = value.rfind('@');
    if (at == std::string_view::npos) return std::string(value);
    std::string shown;
    if (auto end = value.find("://"); end != std::string_view::npos && end < at &&
                                      is_proxy_scheme(std::string(value.substr(0, end)))) {
        shown = value.substr(0, end + 3);
    }
    return shown + "***@" + std::string(value.substr(at + 1));
}

// `read`: the value as the launcher reads it, when the caller knows it;
// `password`, `user`: whether the value holds that marker.
void check(const ProxyChoice& choice, const std::string& value, const std::string& name,
           const std::optional<std::string>& read, bool password, bool user) {
    const std::string warning = choice.unusable ? unusable_proxy_warning(*choice.unusable) : std::string();
    if (password) {
        for (const std::string* text : {&warning, &choice.proxy.server, &choice.proxy.bypass, &choice.proxy.username}) {
            if (text->find(kMarker) != std::string::npos) fail("a password is shown or used as a host", value);
        }
    }
    if (user) {
        for (const std::string* text : {&warning, &choice.proxy.server, &choice.proxy.bypass}) {
            if (text->find(kUserMarker) != std::string::npos) fail("a user name is shown or used as a host", value);
        }
    }
    if (choice.unusable) {
        if (holds_control(warning)) fail("the warning holds a control character", value);
        if (!warning.starts_with(kWarningHead) || !warning.ends_with(kWarningTail)) fail("the warning's text", value);
        const std::string middle =
            warning.substr(kWarningHead.size(), warning.size() - kWarningHead.size() - kWarningTail.size());
        if (read_back(middle) != utf8_lossy(choice.unusable->name + "=" + choice.unusable->shown)) {
            fail("the warning does not read back as the value shown", value);
        }
        if (choice.unusable->name != name) fail("the warning names another variable", value);
        if (read && choice.unusable->shown != expected_shown(*read)) fail("the value is not shown as read", value);
    }
    if (choice.unusable && !choice.proxy.server.empty()) fail("an ignored value still chose a proxy", value);
    if (!choice.proxy.server.empty()) {
        const std::string& server = choice.proxy.server;
        if (!port_ok(server)) fail("chosen server is not host:port", value);
        if (server.find_first_of(" \t;@/?#") != std::string::npos) fail("chosen server holds a separator", value);
    }
}

// A value built from parts, the user name and the password each carrying
// their marker. Without a scheme and with a password that begins with "//",
// the user name reads as a scheme.
void structured(FuzzedDataProvider& in) {
    static constexpr std::string_view kSchemes[] = {"",          "http://",    "HTTP://",    "https://", "socks5://",
                                                    "socks5h://", "SOCKS4a://", "a+b.c-d://", "1x://",    "://"};
    // Line breaks, terminal controls and backslashes after the authority;
    // no blanks, as for the password.
    static constexpr std::string_view kBreaks[] = {"\n", "\r\n", "\x1b[2K", "\x7f", "\xC2\x85", "\xE2\x80\xA8",
                                                   "\xE2\x80\xA9", "\\x0a", "\\", "\r\n[Quorrel]"};
    const std::string_view scheme = kSchemes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSchemes) - 1)];
    const bool from_registry = in.ConsumeBool();
    std::string user = pick(in, "abcxyz019-._~", 6);
    user.insert(in.ConsumeIntegralInRange<std::size_t>(0, user.size()), kUserMarker);
    // The registry's list is separated by blanks and ';', so no entry holds them.
    std::string password = pick(in, from_registry ? "abc019:/?#@%[]" : "abc019:/?#@%[] ;", 6);
    password.insert(in.ConsumeIntegralInRange<std::size_t>(0, password.size()), kMarker);
    if (in.ConsumeBool()) password.insert(0, "//");
    const bool encode = in.ConsumeBool();
    const bool with_user = in.ConsumeBool();
    const bool with_password = in.ConsumeBool();
    const std::string host = pick(in, "abcxyz019-.", 12);
    const std::string port = in.ConsumeBool() ? ":" + pick(in, "0123456789x", 6) : "";
    std::string tail = in.ConsumeBool() ? pick(in, "/?#abc:@", 8) : "";
    if (in.ConsumeBool()) tail += kBreaks[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kBreaks) - 1)];

    std::string value(scheme);
    if (with_user) {
        value += user;
        if (with_password) value += ":" + (encode ? percent_encoded(password) : password);
        value += "@";
    }
    value += host + port + tail;

    ProxyVariables variables;
    InternetSettingsProxy settings;
    std::string name = "ProxyServer";
    if (from_registry) {
        settings = {true, value, pick(in, "abc;.<>", 10)};
    } else {
        name = kNames[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
        variables[name] = value;
        if (in.ConsumeBool()) variables["NO_PROXY"] = pick(in, "abc., :", 10);
    }
    const ProxyChoice choice = choose_proxy(variables, settings);
    const std::string read = from_registry ? value : trim_unicode_white_space(value);
    check(choice, value, name, read, with_user && with_password, with_user);

    // Plain http (or none) to a host and a valid port, nothing after them:
    // used as written, credentials read back exactly.
    const bool http = scheme.empty() || scheme == "http://" || scheme == "HTTP://";
    const bool port_valid = port.empty() || port_ok("h" + port);
    if (!http || host.empty() || !port_valid || !tail.empty()) return;
    if (scheme.empty() && with_user && with_password && password.starts_with("//")) return;  // read as a scheme
    if (choice.unusable) fail("a well-formed http value was refused", value);
    const std::string expected_port = port.empty() ? "80" : std::to_string(std::stoul(port.substr(1)));
    if (choice.proxy.server != host + ":" + expected_port) fail("the server is not the value's host and port", value);
    if (with_user && choice.proxy.username != user) fail("the user name did not come back", value);
    if (with_user && with_password && encode && choice.proxy.password != password) {
        fail("the password did not come back", value);
    }
}

// Any bytes as a value: no crash, a chosen server is always well formed, and
// a warning is one line showing nothing before the last '@' but a scheme.
void raw(FuzzedDataProvider& in) {
    const std::string name = kNames[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
    const std::string value = in.ConsumeRemainingBytesAsString();
    check(choose_proxy({{name, value}}, {}), value, name, trim_unicode_white_space(value), false, false);
    check(choose_proxy({}, {true, value, value}), value, "ProxyServer", std::nullopt, false, false);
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
