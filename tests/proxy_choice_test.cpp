#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network/proxy_choice.hpp"
#include "support/scoped_env.hpp"

namespace {

std::string warning(const std::string& name, const std::string& shown) {
    return "警告: 无法使用代理 " + name + "=" + shown + "（仅支持 http:// 代理），已忽略";
}

// Everything the choice makes the launcher print.
std::string printed(const ProxyChoice& choice) {
    return choice.unusable ? unusable_proxy_warning(*choice.unusable) : "";
}

}  // namespace

TEST(ChooseProxy, DecisionTable) {
    struct Case {
        const char* name;
        ProxyVariables variables;
        InternetSettingsProxy settings;
        HttpProxy expected;
    };
    const InternetSettingsProxy none{};
    const InternetSettingsProxy registry{true, "rp:3128", "<local>;*.intra"};
    const std::vector<Case> cases = {
        {"nothing set", {}, none, {}},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://p:8080"}}, none, {"p:8080", "", "", ""}},
        {"https_proxy", {{"https_proxy", "http://p:8080/"}}, none, {"p:8080", "", "", ""}},
        {"HTTPS_PROXY before ALL_PROXY", {{"ALL_PROXY", "a:1"}, {"HTTPS_PROXY", "h:2"}}, none, {"h:2", "", "", ""}},
        {"upper case before lower case", {{"https_proxy", "l:1"}, {"HTTPS_PROXY", "u:2"}}, none, {"u:2", "", "", ""}},
        {"all_proxy alone", {{"all_proxy", "a:1"}}, none, {"a:1", "", "", ""}},
        {"HTTP_PROXY alone: https goes direct, registry unused", {{"HTTP_PROXY", "h:1"}}, registry, {}},
        {"blank variable counts as unset", {{"HTTPS_PROXY", "  "}}, registry, {"rp:3128", "<local>;*.intra", "", ""}},
        {"U+3000 alone counts as unset", {{"HTTPS_PROXY", "\u3000"}}, registry,
         {"rp:3128", "<local>;*.intra", "", ""}},
        {"no-break spaces alone count as unset", {{"ALL_PROXY", "\u00A0\u2003\u202F"}}, registry,
         {"rp:3128", "<local>;*.intra", "", ""}},
        {"Unicode white space around a value is trimmed", {{"HTTPS_PROXY", "\u3000\u00A0p:1\t\u2003"}}, none,
         {"p:1", "", "", ""}},
        {"no port: 80", {{"HTTPS_PROXY", "http://p"}}, none, {"p:80", "", "", ""}},
        {"scheme case ignored", {{"HTTPS_PROXY", "HTTP://p:1"}}, none, {"p:1", "", "", ""}},
        {"credentials leave the server text", {{"HTTPS_PROXY", "http://u%40x:p%3Aw@p:3128"}}, none,
         {"p:3128", "", "u@x", "p:w"}},
        {"user without password", {{"HTTPS_PROXY", "http://u@p:3128"}}, none, {"p:3128", "", "u", ""}},
        {"NO_PROXY becomes the bypass list", {{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "localhost, .corp.example,h:8443"}},
         none, {"p:1", "localhost;*.localhost;*.corp.example;h;*.h", "", ""}},
        {"no_proxy with a wildcard entry", {{"HTTPS_PROXY", "p:1"}, {"no_proxy", "*.x.org"}}, none,
         {"p:1", "*.x.org", "", ""}},
        {"NO_PROXY star: direct", {{"HTTPS_PROXY", "p:1"}, {"NO_PROXY", "*"}}, none, {}},
        {"NO_PROXY star: an unusable proxy is not even read", {{"HTTPS_PROXY", "socks5://p:1"}, {"NO_PROXY", "*"}},
         none, {}},
        {"NO_PROXY alone does not enable the registry proxy's bypass", {{"NO_PROXY", "x"}}, registry,
         {"rp:3128", "<local>;*.intra", "", ""}},
        {"registry proxy with its override list", {}, registry, {"rp:3128", "<local>;*.intra", "", ""}},
        {"registry disabled", {}, {false, "rp:3128", ""}, {}},
        {"registry per-protocol list: https entry", {}, {true, "http=a:1;https=b:2;ftp=c:3", ""}, {"b:2", "", "", ""}},
        {"registry per-protocol list without https", {}, {true, "http=a:1", ""}, {}},
        {"registry with scheme", {}, {true, "http://r:8", ""}, {"r:8", "", "", ""}},
    };
    for (const auto& c : cases) {
        auto got = choose_proxy(c.variables, c.settings);
        EXPECT_EQ(got, (ProxyChoice{c.expected, std::nullopt}))
            << c.name << ": " << got.proxy.server << " | " << got.proxy.bypass << " | " << printed(got);
    }
}

// One value in HTTPS_PROXY: either the proxy it names, or the warning line,
// and never the password in anything printed.
TEST(ChooseProxy, ProxyValues) {
    struct Case {
        const char* value;
        HttpProxy proxy;                   // the session proxy; empty server when ignored
        const char* shown;                 // the value as the warning shows it; nullptr: no warning
        std::vector<std::string> secrets;  // texts that must never be printed
    };
    const std::vector<Case> cases = {
        // schemes
        {"http://p:8080", {"p:8080", "", "", ""}, nullptr, {}},
        {"HTTP://p:8080", {"p:8080", "", "", ""}, nullptr, {}},
        {"HtTp://p", {"p:80", "", "", ""}, nullptr, {}},
        {"p:8080", {"p:8080", "", "", ""}, nullptr, {}},
        {"https://p:443", {}, "https://p:443", {}},
        {"HTTPS://u:hunter2@p:443", {}, "HTTPS://***@p:443", {"hunter2"}},
        {"socks5://p:1080", {}, "socks5://p:1080", {}},
        {"SOCKS5://u:hunter2@p", {}, "SOCKS5://***@p", {"hunter2"}},
        {"socks5h://u:hunter2@p:1080", {}, "socks5h://***@p:1080", {"hunter2"}},
        {"socks4://p:1080", {}, "socks4://p:1080", {}},
        // a token in the user name's place: the whole user info is masked
        {"socks5://ghp_TOKEN1234@127.0.0.1:1", {}, "socks5://***@127.0.0.1:1", {"TOKEN"}},
        {"https://token@p:443", {}, "https://***@p:443", {"token"}},
        {"socks4a://tok%40en@p:1", {}, "socks4a://***@p:1", {"tok"}},
        {"SOCKS://u:@p:1", {}, "SOCKS://***@p:1", {"u:"}},
        {"ghp_TOKEN1234@proxy:abc", {}, "***@proxy:abc", {"TOKEN"}},
        {"@p:x", {}, "***@p:x", {}},
        // scheme or user name? "c1c:///PWQZ" may be the user c1c with the
        // password "///PWQZ": nothing before the last '@' is shown
        {"c1c:///PWQZ@ccaaaaa", {}, "***@ccaaaaa", {"c1c", "PWQZ"}},
        {"c1c:///PWQZsecret@127.0.0.1:1", {}, "***@127.0.0.1:1", {"c1c", "PWQZ"}},
        {"tok://en@p:1", {}, "***@p:1", {"tok", "en@"}},
        {"alice://s3cret@proxy:8080", {}, "***@proxy:8080", {"alice", "s3cret"}},
        {"a+b.c-d://x@p:1", {}, "***@p:1", {"a+b"}},
        {"httpx://x@p:1", {}, "***@p:1", {"httpx"}},
        // user info: / ? # @ : raw and percent-encoded
        {"http://u:pa/ss@p:3128", {"p:3128", "", "u", "pa/ss"}, nullptr, {}},
        {"http://u:pa?ss@p:3128", {"p:3128", "", "u", "pa?ss"}, nullptr, {}},
        {"http://u:pa#ss@p:3128", {"p:3128", "", "u", "pa#ss"}, nullptr, {}},
        {"http://u:pa@ss@p:3128", {"p:3128", "", "u", "pa@ss"}, nullptr, {}},
        {"http://u:pa:ss@p:3128", {"p:3128", "", "u", "pa:ss"}, nullptr, {}},
        {"http://u:p/a?s#s@w:o@p:3128/", {"p:3128", "", "u", "p/a?s#s@w:o"}, nullptr, {}},
        {"http://u:pa%2Fss%3F%23%40%3A@p:3128", {"p:3128", "", "u", "pa/ss?#@:"}, nullptr, {}},
        {"u%3Ax:s3cret@p:8080", {"p:8080", "", "u:x", "s3cret"}, nullptr, {}},
        {"alice:s3cret@proxy:8080/?next=https://x", {"proxy:8080", "", "alice", "s3cret"}, nullptr, {}},
        {"al ice:s3cret@p:1", {"p:1", "", "al ice", "s3cret"}, nullptr, {}},
        {"https://u:pa/ss@p:1", {}, "https://***@p:1", {"pa/ss"}},
        {"socks5://u:p/a?s#s@w:o@p:1", {}, "socks5://***@p:1", {"p/a?s#s@w:o"}},
        {"socks5://u:pa%2Fss%40x@p:1", {}, "socks5://***@p:1", {"pa%2Fss%40x", "pa/ss@x"}},
        {"alice:s3cret@proxy:80a/?next=https://x", {}, "***@proxy:80a/?next=https://x", {"alice", "s3cret"}},
        // missing host, missing or non-numeric port, lists
        {":8080", {}, ":8080", {}},
        {"http://:8080", {}, "http://:8080", {}},
        {"http://u:hunter2@", {}, "http://***@", {"hunter2"}},
        {"http://u:hunter2@:8080", {}, "http://***@:8080", {"hunter2"}},
        {"http://u:hun/ter2@/x", {}, "http://***@/x", {"hun/ter2"}},
        {"proxy:", {}, "proxy:", {}},
        {"proxy:abc", {}, "proxy:abc", {}},
        {"u:hunter2@proxy:abc", {}, "***@proxy:abc", {"hunter2"}},
        {"proxy:0", {}, "proxy:0", {}},
        {"proxy:65536", {}, "proxy:65536", {}},
        {"proxy:-1", {}, "proxy:-1", {}},
        {"proxy:65535", {"proxy:65535", "", "", ""}, nullptr, {}},
        {"proxy:08080", {"proxy:8080", "", "", ""}, nullptr, {}},
        {"proxy:001580", {"proxy:1580", "", "", ""}, nullptr, {}},
        {"proxy:0000065535", {"proxy:65535", "", "", ""}, nullptr, {}},
        {"proxy:0000065536", {}, "proxy:0000065536", {}},
        {"a:1; b:2", {}, "a:1; b:2", {}},
        {"a:1,b:2", {}, "a:1,b:2", {}},
        {"a;b:2", {}, "a;b:2", {}},
        {"pro xy:8080", {}, "pro xy:8080", {}},
        {"pro\u3000xy:8080", {}, "pro\u3000xy:8080", {}},
        {"http:/p:1", {}, "http:/p:1", {}},
        {"//p:1", {}, "//p:1", {}},
        // bracketed IPv6 hosts
        {"[::1]:8080", {"[::1]:8080", "", "", ""}, nullptr, {}},
        {"http://[::1]", {"[::1]:80", "", "", ""}, nullptr, {}},
        {"http://u:pw@[fe80::1]:3128/", {"[fe80::1]:3128", "", "u", "pw"}, nullptr, {}},
        {"[::1", {}, "[::1", {}},
        {"[]:1", {}, "[]:1", {}},
        {"[::1]x", {}, "[::1]x", {}},
        {"[::1]:", {}, "[::1]:", {}},
        {"[p]:1", {}, "[p]:1", {}},
        // line breaks and terminal controls stay escaped on the one line
        {"socks5://a\nFAKE LINE@127.0.0.1:1", {}, "socks5://***@127.0.0.1:1", {"FAKE", "\n"}},
        {"socks5://127.0.0.1:1\n[Quorrel] uv 就绪: x", {}, "socks5://127.0.0.1:1\\x0a[Quorrel] uv 就绪: x",
         {"\n"}},
        {"p:1\r\n\x1b[2K\x7f", {}, "p:1\\x0d\\x0a\\x1b[2K\\x7f", {"\r", "\x1b"}},
        {"p:1\u0085x\u2028y\u2029z", {}, "p:1\\u0085x\\u2028y\\u2029z", {"\u0085", "\u2028", "\u2029"}},
        {"http://p\n:1", {}, "http://p\\x0a:1", {"\n"}},
        {"socks5://p:1/\\x0a", {}, "socks5://p:1/\\\\x0a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto got = choose_proxy({{"HTTPS_PROXY", c.value}}, {});
        EXPECT_EQ(got.proxy, c.proxy) << got.proxy.server << " | " << got.proxy.username;
        if (c.shown) {
            EXPECT_EQ(printed(got), warning("HTTPS_PROXY", c.shown));
        } else {
            EXPECT_EQ(printed(got), "");
        }
        for (const auto& secret : c.secrets) {
            EXPECT_EQ(printed(got).find(secret), std::string::npos) << secret;
        }
        // The password never becomes part of the proxy address either.
        if (!got.proxy.password.empty()) {
            EXPECT_EQ(got.proxy.server.find(got.proxy.password), std::string::npos);
        }
    }
}

TEST(ChooseProxy, AnUnusableValueIsNamedAndIgnored) {
    struct Case {
        const char* name;
        ProxyVariables variables;
        InternetSettingsProxy settings;
        std::string line;
    };
    const InternetSettingsProxy registry{true, "rp:3128", ""};
    const std::vector<Case> cases = {
        {"lower-case name as given", {{"all_proxy", "socks5://127.0.0.1:1"}}, registry,
         warning("all_proxy", "socks5://127.0.0.1:1")},
        {"the chosen variable only: no fall-through to ALL_PROXY",
         {{"HTTPS_PROXY", "https://u:secret@127.0.0.1:1"}, {"ALL_PROXY", "http://a:1"}}, registry,
         warning("HTTPS_PROXY", "https://***@127.0.0.1:1")},
        {"trimmed value shown", {{"HTTPS_PROXY", "\u3000socks5://p:1 "}}, {}, warning("HTTPS_PROXY", "socks5://p:1")},
        {"NO_PROXY does not rescue it", {{"HTTPS_PROXY", "proxy:"}, {"NO_PROXY", "localhost"}}, {},
         warning("HTTPS_PROXY", "proxy:")},
        {"registry https entry", {}, {true, "http=a:1;https=socks5://u:hunter2@s:2", "<local>"},
         warning("ProxyServer", "socks5://***@s:2")},
        {"registry single entry", {}, {true, "s:x", ""}, warning("ProxyServer", "s:x")},
        {"registry entry with a line break", {}, {true, "http=a:1;https=socks5://s:2\nFAKE", ""},
         warning("ProxyServer", "socks5://s:2\\x0aFAKE")},
    };
    for (const auto& c : cases) {
        auto got = choose_proxy(c.variables, c.settings);
        EXPECT_EQ(got.proxy, HttpProxy{}) << c.name;
        EXPECT_EQ(printed(got), c.line) << c.name;
    }
}

// The real environment: Windows finds a variable whatever the case of its
// name, and the warning names it as it is spelled there.
TEST(SystemProxy, NamesTheVariableAsSpelled) {
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const wchar_t* name : {L"HTTPS_PROXY", L"ALL_PROXY", L"HTTP_PROXY", L"NO_PROXY"}) {
        env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    env.push_back(std::make_unique<ScopedEnv>(L"Https_Proxy", L"socks5h://u:hunter2@127.0.0.1:1"));
    ProxyChoice got = system_proxy();
    EXPECT_EQ(got.proxy, HttpProxy{});
    EXPECT_EQ(printed(got), warning("Https_Proxy", "socks5h://***@127.0.0.1:1"));

    env.push_back(std::make_unique<ScopedEnv>(L"HTTPS_PROXY", L"\u3000http://u:hunter2@127.0.0.1:9\u00A0"));
    EXPECT_EQ(system_proxy(), (ProxyChoice{{"127.0.0.1:9", "", "u", "hunter2"}, std::nullopt}));
}
