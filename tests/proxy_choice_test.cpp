#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bootstrap/proxy_choice.hpp"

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
        ASSERT_TRUE(got) << c.name << ": " << render_error_chain(got.error());
        EXPECT_EQ(*got, c.expected) << c.name << ": " << got->server << " | " << got->bypass;
    }
}

TEST(ChooseProxy, UnusableProxyIsAnErrorWithoutCredentials) {
    struct Case {
        ProxyVariables variables;
        InternetSettingsProxy settings;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{{"HTTPS_PROXY", "socks5://user:hunter2@p:1080"}}, {}, "unsupported proxy scheme \"socks5\" in HTTPS_PROXY"},
        {{{"all_proxy", "https://user:hunter2@p:443"}}, {}, "unsupported proxy scheme \"https\" in all_proxy"},
        {{{"HTTPS_PROXY", "http://user:hunter2@"}}, {}, "proxy without a host in HTTPS_PROXY"},
        {{}, {true, "socks=s:1;https=socks5://s:2", ""}, "unsupported proxy scheme \"socks5\" in ProxyServer"},
    };
    for (const auto& c : cases) {
        auto got = choose_proxy(c.variables, c.settings);
        ASSERT_FALSE(got) << c.text;
        EXPECT_EQ(render_error_chain(got.error()), c.text);
    }
}
