#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/proxy_resolution.hpp"
#include "bootstrap/uv_runner.hpp"
#include "conventions/utf.hpp"
#include "platform/os_error.hpp"
#include "support/fake_children.hpp"

namespace {

using Variables = std::vector<std::pair<std::wstring, std::wstring>>;

const std::string kScript = "http://wpad.corp/proxy.pac";
const std::string kUrl = "https://github.com/astral-sh/uv/releases/download/0.11.28/uv.zip";
const std::string kIndex = "https://pypi.org/simple";

Result<AutoProxyAnswer> answers(std::string proxy, std::string bypass = "") {
    return AutoProxyAnswer{std::move(proxy), std::move(bypass)};
}
// WinHTTP's "script cannot be downloaded" and "auto-detection failed".
const Result<AutoProxyAnswer> kNoScript = std::unexpected(os_error(12167));
const Result<AutoProxyAnswer> kNoWpad = std::unexpected(os_error(12180));

// The platform behind the resolver, scripted, every question recorded.
struct FakeWindows {
    ProxyVariables variables;
    InternetSettingsProxy fixed;
    AutoProxySettings automatic;
    Result<AutoProxyAnswer> script = kNoScript;
    Result<AutoProxyAnswer> detect = kNoWpad;
    bool workers_answer = true;  // false: no worker answers before its wait ends
    std::vector<std::string> asked;  // "script <url>" or "detect <url>"
    int settings_read = 0;
    std::vector<std::function<void()>> held;

    ProxyOps ops() {
        ProxyOps s;
        s.variables = [this] { return variables; };
        s.fixed = [this] { return choose_proxy(variables, fixed); };
        s.automatic = [this] {
            ++settings_read;
            return automatic;
        };
        s.find = [this](const std::string& url, const std::string& script_url, std::chrono::milliseconds) {
            asked.push_back((script_url.empty() ? "detect " : "script ") + url);
            return script_url.empty() ? detect : script;
        };
        s.variable_present = [this](const std::wstring& name) {
            for (const auto& entry : variables) {
                if (ascii_lower(entry.first) == ascii_lower(to_utf8(name))) return true;
            }
            return false;
        };
        // Workers run in place; one that does not answer is kept, unrun,
        // and its wait is over at once.
        s.start = [this](std::function<void()> work) {
            if (workers_answer) {
                work();
            } else {
                held.push_back(std::move(work));
            }
            return true;
        };
        s.script_wait = s.detect_wait = std::chrono::milliseconds(0);
        return s;
    }
};

HttpProxy via(std::string server, std::string bypass = "", std::string user = "", std::string password = "") {
    return {std::move(server), std::move(bypass), std::move(user), std::move(password)};
}

}  // namespace

// Script answers, fixed settings, proxy variables: the proxy of a request and
// what each uv attempt gets on top of the launcher's environment.
TEST(ProxyResolution, DecisionTable) {
    struct Case {
        const char* name;
        ProxyVariables variables;
        InternetSettingsProxy fixed;
        AutoProxySettings automatic;
        Result<AutoProxyAnswer> script;
        Result<AutoProxyAnswer> detect;
        HttpProxy request;
        Variables uv;
        std::vector<std::string> asked;
    };
    const InternetSettingsProxy none{};
    const InternetSettingsProxy fixed{true, "s:8", "<local>;*.corp;10.*;h:81"};
    const AutoProxySettings script{kScript, false};
    const AutoProxySettings both{kScript, true};
    const AutoProxySettings detect{"", true};
    const Variables through_a = {{L"HTTPS_PROXY", L"http://a:1"}, {L"HTTP_PROXY", L"http://a:1"}};
    const Variables through_s = {{L"HTTPS_PROXY", L"http://s:8"},
                                 {L"HTTP_PROXY", L"http://s:8"},
                                 {L"NO_PROXY", L".corp,10.0.0.0/8"}};
    const std::vector<std::string> script_twice = {"script " + kUrl, "script " + kIndex};
    const std::vector<Case> cases = {
        {"PROXY a:1", {}, none, script, answers("a:1"), kNoWpad, via("a:1"), through_a, script_twice},
        {"PROXY a:1; DIRECT", {}, none, script, answers("a:1;DIRECT"), kNoWpad, via("a:1"), through_a, script_twice},
        {"PROXY a:1 with a bypass list", {}, none, script, answers("a:1", "*.corp"), kNoWpad, via("a:1", "*.corp"),
         {{L"HTTPS_PROXY", L"http://a:1"}, {L"HTTP_PROXY", L"http://a:1"}, {L"NO_PROXY", L".corp"}}, script_twice},
        // uv would take the fixed proxy itself: it is told to go direct too.
        {"DIRECT wins over the fixed proxy", {}, fixed, script, answers(""), kNoWpad, via(""), {{L"NO_PROXY", L"*"}},
         script_twice},
        {"DIRECT beside a fixed proxy this client cannot use", {}, {true, "socks5://s:8", ""}, script, answers(""),
         kNoWpad, via(""), {{L"NO_PROXY", L"*"}}, script_twice},
        {"DIRECT beside a fixed proxy, the user's NO_PROXY decides", {{"NO_PROXY", "x.example"}}, fixed, script,
         answers(""), kNoWpad, via(""), {}, script_twice},
        {"DIRECT beside a fixed proxy, even a blank NO_PROXY decides", {{"no_proxy", ""}}, fixed, script,
         answers(""), kNoWpad, via(""), {}, script_twice},
        {"DIRECT and no fixed proxy: nothing", {}, {false, "s:8", ""}, script, answers(""), kNoWpad, via(""), {},
         script_twice},
        {"script fails: the fixed proxy, once", {}, fixed, script, kNoScript, kNoWpad, via("s:8", fixed.override_list),
         through_s, {"script " + kUrl}},
        {"script fails, no fixed proxy: direct", {}, none, script, kNoScript, kNoWpad, via(""), {}, {"script " + kUrl}},
        {"fixed proxy only", {}, fixed, {}, kNoScript, kNoWpad, via("s:8", fixed.override_list), through_s, {}},
        {"fixed proxy disabled", {}, {false, "s:8", ""}, {}, kNoScript, kNoWpad, via(""), {}, {}},
        {"auto-detection answers", {}, none, detect, kNoScript, answers("d:2"), via("d:2"),
         {{L"HTTPS_PROXY", L"http://d:2"}, {L"HTTP_PROXY", L"http://d:2"}}, {"detect " + kUrl, "detect " + kIndex}},
        {"script first, then auto-detection", {}, fixed, both, kNoScript, answers("d:2"), via("d:2"),
         {{L"HTTPS_PROXY", L"http://d:2"}, {L"HTTP_PROXY", L"http://d:2"}},
         {"script " + kUrl, "detect " + kUrl, "detect " + kIndex}},
        {"both fail: the fixed proxy", {}, fixed, both, kNoScript, kNoWpad, via("s:8", fixed.override_list), through_s,
         {"script " + kUrl, "detect " + kUrl}},
        {"HTTPS_PROXY decides: nothing asked, uv inherits it", {{"HTTPS_PROXY", "http://u:pw@v:3"}}, fixed, both,
         answers("a:1"), answers("d:2"), via("v:3", "", "u", "pw"), {}, {}},
        {"HTTP_PROXY alone decides too: https direct", {{"HTTP_PROXY", "v:3"}}, fixed, both, answers("a:1"),
         answers("d:2"), via(""), {}, {}},
        {"a blank HTTPS_PROXY is not a decision but is not replaced", {{"HTTPS_PROXY", " "}}, none, script,
         answers("a:1"), kNoWpad, via("a:1"), {{L"HTTP_PROXY", L"http://a:1"}}, script_twice},
        {"the user's NO_PROXY stays", {{"NO_PROXY", "x.example"}}, fixed, {}, kNoScript, kNoWpad,
         via("s:8", fixed.override_list), {through_s[0], through_s[1]}, {}},
        {"an answer this client cannot use: the fixed proxy", {}, fixed, script, answers("[a:1"), kNoWpad,
         via("s:8", fixed.override_list), through_s, script_twice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindows windows;
        windows.variables = c.variables;
        windows.fixed = c.fixed;
        windows.automatic = c.automatic;
        windows.script = c.script;
        windows.detect = c.detect;
        ProxyResolver resolver(windows.ops());
        EXPECT_EQ(resolver.proxy_for(kUrl), c.request);
        EXPECT_EQ(resolver.uv_variables(kIndex), c.uv);
        EXPECT_EQ(windows.asked, c.asked);
        // The Windows settings are read only when no variable decides.
        EXPECT_EQ(windows.settings_read, proxy_variable_set(c.variables) ? 0 : 1);
    }
}

TEST(ProxyResolution, EachHostOnceAndAFailureForTheRestOfTheRun) {
    FakeWindows windows;
    windows.automatic = {kScript, true};
    windows.script = answers("a:1");
    ProxyResolver resolver(windows.ops());
    EXPECT_EQ(resolver.proxy_for("https://github.com/a"), via("a:1"));
    EXPECT_EQ(resolver.proxy_for("https://GitHub.com:443/b"), via("a:1"));
    EXPECT_EQ(resolver.proxy_for("https://u:p@github.com/c"), via("a:1"));
    EXPECT_EQ(windows.asked, std::vector<std::string>{"script https://github.com/a"});

    windows.script = kNoScript;
    EXPECT_EQ(resolver.proxy_for("https://mirror.example/x"), via(""));
    EXPECT_EQ(resolver.proxy_for("https://third.example/x"), via(""));
    EXPECT_EQ(windows.asked, (std::vector<std::string>{"script https://github.com/a", "script https://mirror.example/x",
                                                       "detect https://mirror.example/x"}));
    EXPECT_EQ(resolver.proxy_for("https://github.com/d"), via("a:1"));
}

TEST(ProxyResolution, NoAnswerInTimeCountsAsAFailure) {
    FakeWindows windows;
    windows.fixed = {true, "s:8", ""};
    windows.automatic = {kScript, true};
    windows.script = answers("a:1");
    windows.detect = answers("d:2");
    windows.workers_answer = false;
    ProxyResolver resolver(windows.ops());
    EXPECT_EQ(resolver.proxy_for("https://github.com/a"), via("s:8"));
    EXPECT_EQ(windows.held.size(), 2u);
    EXPECT_EQ(resolver.proxy_for("https://other.example/a"), via("s:8"));
    EXPECT_EQ(windows.held.size(), 2u);
    // A worker that answers after all finds no one listening.
    for (auto& work : windows.held) work();
    EXPECT_EQ(resolver.proxy_for("https://third.example/a"), via("s:8"));
}

TEST(ProxyResolution, AWorkerThatCannotStartIsAFailure) {
    FakeWindows windows;
    windows.automatic = {kScript, false};
    windows.script = answers("a:1");
    ProxyOps ops = windows.ops();
    ops.start = [](std::function<void()>) { return false; };
    ProxyResolver resolver(std::move(ops));
    EXPECT_EQ(resolver.proxy_for(kUrl), via(""));
    EXPECT_TRUE(windows.asked.empty());
}

// Each step's runs get the proxy of the one host the step reaches (the
// mirror for Python, the index for the dependencies), both ways round; where
// the launcher goes direct there while the fixed proxy is on, NO_PROXY=*.
TEST(ProxyResolution, UvIsKeptDirectWhereTheLauncherGoesDirectBesideTheFixedProxy) {
    const MirrorSet& set = mirror_set(NetEdition::Domestic);
    const Variables direct = {{L"NO_PROXY", L"*"}};
    // The loopback index is an address, which uv's "*" does not cover.
    const Variables index_direct = {{L"NO_PROXY", L"*," + to_wide(url_host(set.pypi_index_url))}};
    const Variables through_a = {{L"HTTPS_PROXY", L"http://a:1"}, {L"HTTP_PROXY", L"http://a:1"}};
    const std::string mirror = url_host(set.python_install_mirror_url);
    const std::string index = url_host(set.pypi_index_url);
    ASSERT_NE(mirror, index);
    struct Case {
        const char* name;
        std::vector<std::string> proxied;  // hosts the script answers "a:1" for; DIRECT elsewhere
        UvReach reach;
        Variables uv;
    };
    const std::vector<Case> cases = {
        {"Python step, both direct", {}, UvReach::PythonMirror, direct},
        {"Python step, the mirror through the script's proxy, the index direct", {mirror}, UvReach::PythonMirror,
         through_a},
        {"Python step, the index through the script's proxy, the mirror direct", {index}, UvReach::PythonMirror,
         direct},
        {"Python step, both through the script's proxy", {mirror, index}, UvReach::PythonMirror, through_a},
        {"dependency step, the index direct, the mirror through the script's proxy", {mirror}, UvReach::Index,
         index_direct},
        {"dependency step, the index through the script's proxy, the mirror direct", {index}, UvReach::Index,
         through_a},
        {"a command that reaches nothing goes by the index", {}, UvReach::Nothing, index_direct},
        {"a command that reaches nothing, the index through the script's proxy", {index}, UvReach::Nothing,
         through_a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindows windows;
        windows.fixed = {true, "s:8", ""};
        windows.automatic = {kScript, false};
        ProxyOps ops = windows.ops();
        ops.find = [&](const std::string& url, const std::string&, std::chrono::milliseconds) {
            const bool through = std::find(c.proxied.begin(), c.proxied.end(), url_host(url)) != c.proxied.end();
            return answers(through ? "a:1" : "");
        };
        FakeChildren children;
        RunEffects effects(children.runner(), std::move(ops));
        EditionOnFirstUse edition(set, mirror_set(NetEdition::International));
        ASSERT_TRUE(run_uv_step({L"D:\\uv.exe", L"D:\\python", L"D:\\cache", edition, effects}, {L"x"}, "步骤", c.reach));
        ASSERT_EQ(children.started.size(), 1u);
        Variables seen;
        for (const wchar_t* name : {L"HTTPS_PROXY", L"HTTP_PROXY", L"NO_PROXY"}) {
            if (const std::wstring* value = child_env(children.started[0], name)) seen.emplace_back(name, *value);
        }
        EXPECT_EQ(seen, c.uv);
    }
}

// uv 0.11.28 takes NO_PROXY's "*" for host names only: a host written as an
// address is named beside it, or uv would take the fixed proxy there.
TEST(ProxyResolution, NoProxyNamesAHostWrittenAsAnAddress) {
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"https://mirrors.example/simple", L"*"},
        {"https://127.0.0.2/simple", L"*,127.0.0.2"},
        {"https://10.1.2.3:8443/pypi/simple/", L"*,10.1.2.3"},
        {"https://[::1]:8443/simple", L"*,::1"},
        {"https://1.2.3/simple", L"*"},
        {"https://256.1.1.1/simple", L"*"},
        {"https://1.2.3.4.5/simple", L"*"},
        {"https://1.2.3.4x/simple", L"*"},
    };
    for (const auto& [url, expected] : cases) {
        SCOPED_TRACE(url);
        FakeWindows windows;
        windows.fixed = {true, "s:8", ""};
        windows.automatic = {kScript, false};
        windows.script = answers("");
        ProxyResolver resolver(windows.ops());
        EXPECT_EQ(resolver.uv_variables(url), (Variables{{L"NO_PROXY", expected}}));
    }
}

// Each uv attempt gets the proxy of its own edition's index.
TEST(ProxyResolution, UvAttemptsGetTheProxyOfTheirIndex) {
    FakeWindows windows;
    windows.automatic = {kScript, false};
    windows.script = answers("a:1");
    FakeChildren children;
    RunEffects effects(children.runner(), windows.ops());
    const MirrorSet& primary = mirror_set(NetEdition::Domestic);
    const MirrorSet& other = mirror_set(NetEdition::International);
    children.results = {1u, 0u};
    EditionOnFirstUse edition(primary, other);
    ASSERT_TRUE(run_uv_step({L"D:\\uv.exe", L"D:\\python", L"D:\\cache", edition, effects},
                            {L"python", L"install", L"3.13"}, "下载安装 Python 3.13", UvReach::Nothing));
    ASSERT_EQ(children.started.size(), 2u);
    for (const auto& child : children.started) {
        ASSERT_NE(child_env(child, L"HTTPS_PROXY"), nullptr);
        EXPECT_EQ(*child_env(child, L"HTTPS_PROXY"), L"http://a:1");
        EXPECT_EQ(*child_env(child, L"HTTP_PROXY"), L"http://a:1");
        EXPECT_EQ(child_env(child, L"NO_PROXY"), nullptr);
    }
    EXPECT_EQ(windows.asked, (std::vector<std::string>{"script " + primary.pypi_index_url,
                                                       "script " + other.pypi_index_url}));
}

TEST(ProxyResolution, BypassListAsNoProxy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"<local>", ""},
        {"*", "*"},
        {"intra.example; *.corp.example", "intra.example,.corp.example"},
        {"10.*;192.168.*;172.16.1.*;10.*.*.*", "10.0.0.0/8,192.168.0.0/16,172.16.1.0/24,10.0.0.0/8"},
        {"127.0.0.1 [::1] fe80::1", "127.0.0.1,::1,fe80::1"},
        {"host:8080;*intra*;ex*.com;*.;http://x.example;10.*.1.*;300.*", ""},
        {"a\tb;;c", "a,b,c"},
    };
    for (const auto& [bypass, no_proxy] : cases) {
        EXPECT_EQ(no_proxy_from_bypass(bypass), no_proxy) << bypass;
    }
}

TEST(ProxyResolution, UrlHost) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://GitHub.com/a", "github.com"},
        {"https://u:p@h.example:8443/x?y#z", "h.example"},
        {"https://[::1]:443/", "[::1]"},
        {"http://h", "h"},
        {"https://h?q=@x", "h"},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(url_host(url), host) << url;
}
