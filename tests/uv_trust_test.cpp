/*
 * Tests how UvTrust decides whether a uv run gets UV_SYSTEM_CERTS=true. For a host the run will
 * reach, the root met there is fetched through that host's proxy on a started worker and waited on
 * for a bounded time. The root is then looked up in uv's own list, and only a root uv lacks,
 * answered in time, adds the variable. If the user has set any of the four TLS variables, nothing
 * is checked or added. FakeTrust scripts the variables, the answer and the worker, and records
 * each check, so the tests can count checks per host across the steps of a run.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bootstrap/uv_runner.hpp"
#include "network/uv_trust.hpp"
#include "network/uv_roots.hpp"
#include "support/console_capture.hpp"
#include "support/fake_children.hpp"

namespace {

const MirrorSet& cn() { return mirror_set(NetEdition::Domestic); }
const MirrorSet& en() { return mirror_set(NetEdition::International); }

// Two root hashes: uv_carries_root accepts the first and refuses the second, as
// UvsOwnRootsAndTheBuildsExtraOnes checks.
constexpr std::string_view kIsrgRootX1 = "96bcec06264976f37460779acf28c5a7cfe8a3c0aae11a8ffcee05c0bddf08c6";
constexpr std::string_view kCompanyRoot = "1111111111111111111111111111111111111111111111111111111111111111";

// NotCarried answers with a root uv lacks, Carried with one uv has, Failed with an error, and
// NoAnswer holds the work so the wait runs out.
enum class Outcome { NotCarried, Carried, Failed, NoAnswer };

// Windows as a test scripts it: which variables are set, and what each host's
// check gives.
struct FakeTrust {
    explicit FakeTrust(std::set<std::wstring> set = {}, Outcome result = Outcome::NotCarried)
        : variables(std::move(set)), outcome(result) {}
    std::set<std::wstring> variables;
    Outcome outcome;
    std::vector<std::pair<std::string, HttpProxy>> checks;  // url and proxy of every check

    TrustOps ops() {
        TrustOps s;
        s.variable_present = [this](const std::wstring& name) { return variables.contains(name); };
        // The server named in the proxy is built from the URL's authority, so a test can tell
        // which host's proxy a check used.
        s.proxy_for = [](const std::string& url) {
            HttpProxy proxy;
            proxy.server = "proxy-for-" + url_authority(url);
            return proxy;
        };
        s.root_for = [this](const std::string& url, const HttpProxy& proxy) -> Result<std::string> {
            checks.emplace_back(url, proxy);
            if (outcome == Outcome::Failed) return std::unexpected(LauncherError::message("TLS"));
            return std::string(outcome == Outcome::Carried ? kIsrgRootX1 : kCompanyRoot);
        };
        // Passes an empty extra list, so only uv's own roots count.
        s.uv_carries = [](std::string_view root) { return uv_carries_root(root, ""); };
        s.start = [this](std::function<void()> work) {
            // A worker that never reports: the work is kept, never run.
            if (outcome == Outcome::NoAnswer) {
                held.push_back(std::move(work));
            } else {
                work();
            }
            return true;
        };
        // NoAnswer gets a short wait so the test does not stall. Other outcomes have already run
        // the work inline in start.
        s.wait = std::chrono::milliseconds(outcome == Outcome::NoAnswer ? 20 : 0);
        return s;
    }
    std::vector<std::function<void()>> held;
};

// Null when the child got no UV_SYSTEM_CERTS.
const std::wstring* system_certs(const ChildProcess& child) { return child_env(child, L"UV_SYSTEM_CERTS"); }

EditionOnFirstUse cn_first(cn(), en());
// Domestic first, so a first run that fails falls back to the international set.
UvSetup setup_with(RunEffects& effects) { return {L"D:\\uv.exe", L"D:\\python", L"D:\\cache", cn_first, effects}; }

}  // namespace

// Root in the table or not, a user's variable or none, a check that failed:
// what each uv run of a step that falls back once receives.
TEST(UvTrustTest, TheVariablesEachUvRunReceives) {
    struct Case {
        const char* name;
        std::set<std::wstring> variables;
        Outcome outcome;
        bool passed;
    };
    // passed is true only when no user variable is set and the check found a root uv lacks. A
    // failed check or no answer in time leaves the variable unset on both runs.
    const Case cases[] = {
        {"root not in the table", {}, Outcome::NotCarried, true},
        {"root in the table", {}, Outcome::Carried, false},
        {"check failed", {}, Outcome::Failed, false},
        {"no answer in time", {}, Outcome::NoAnswer, false},
        {"user's UV_SYSTEM_CERTS, root not in the table", {L"UV_SYSTEM_CERTS"}, Outcome::NotCarried, false},
        {"user's UV_NATIVE_TLS, root not in the table", {L"UV_NATIVE_TLS"}, Outcome::NotCarried, false},
        {"user's SSL_CERT_FILE, root not in the table", {L"SSL_CERT_FILE"}, Outcome::NotCarried, false},
        {"user's SSL_CERT_DIR, root not in the table", {L"SSL_CERT_DIR"}, Outcome::NotCarried, false},
        {"user's SSL_CERT_FILE, root in the table", {L"SSL_CERT_FILE"}, Outcome::Carried, false},
        {"user's SSL_CERT_DIR, check failed", {L"SSL_CERT_DIR"}, Outcome::Failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTrust windows{c.variables, c.outcome};
        FakeChildren children;
        RunEffects effects(children.runner(), system_proxy_ops(), windows.ops());
        const UvSetup kSetup = setup_with(effects);
        // The first run exits 1 and the second 0, so every case makes exactly one fallback and two
        // starts.
        children.results = {1u, 0u};
        ScopedConsoleCapture console;
        ASSERT_TRUE(run_uv_step(kSetup, {L"python", L"install", L"3.13"}, "下载安装 Python 3.13", UvReach::PythonMirror));
        // The check prints nothing.
        EXPECT_EQ(console.text(),
                  "[Quorrel] 使用国内网络下载安装 Python 3.13 ...\n"
                  "[Quorrel] 下载安装 Python 3.13失败（国内网络不可达），回退到国际网络重试 ...\n"
                  "[Quorrel] 使用国际网络下载安装 Python 3.13 ...\n");
        ASSERT_EQ(children.started.size(), 2u);
        for (const auto& child : children.started) {
            if (c.passed) {
                ASSERT_NE(system_certs(child), nullptr);
                EXPECT_EQ(*system_certs(child), L"true");
            } else {
                EXPECT_EQ(system_certs(child), nullptr);
            }
        }
        // Each edition's own host, through the proxy of that host; nothing at
        // all when the user decides.
        const bool user = !c.variables.empty();
        // Two checks, one per edition's mirror host, unless a user variable skips them or the held
        // work never reaches root_for.
        const std::size_t expected_checks = user || c.outcome == Outcome::NoAnswer ? 0 : 2;
        ASSERT_EQ(windows.checks.size(), expected_checks);
        if (expected_checks) {
            EXPECT_EQ(windows.checks[0].first, cn().python_install_mirror_url);
            EXPECT_EQ(windows.checks[1].first, en().python_install_mirror_url);
            EXPECT_EQ(windows.checks[0].second.server, "proxy-for-" + url_authority(cn().python_install_mirror_url));
        }
        // With no answer, one piece of work is held per edition, and each run goes on without the
        // variable.
        EXPECT_EQ(windows.held.size(), !user && c.outcome == Outcome::NoAnswer ? 2u : 0u);
    }
}

// The Python step checks the mirror's host, the dependency step the index's,
// each once in the run; the venv step reaches nothing and checks nothing.
TEST(UvTrustTest, OneCheckPerHostForTheRun) {
    // The Python step checks the mirror's host and the dependency step the index's host. The
    // second round reuses both answers, and the venv run, reaching nothing, gets no variable.
    FakeTrust windows;
    FakeChildren children;
    RunEffects effects(children.runner(), system_proxy_ops(), windows.ops());
    const UvSetup kSetup = setup_with(effects);
    ScopedConsoleCapture console;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(run_uv_step(kSetup, {L"python"}, "下载安装 Python 3.13", UvReach::PythonMirror));
        ASSERT_TRUE(run_uv_once(kSetup, {L"venv"}, cn(), UvReach::Nothing));
        ASSERT_TRUE(run_uv_step(kSetup, {L"pip"}, "安装依赖", UvReach::Index));
    }
    ASSERT_EQ(windows.checks.size(), 2u);
    EXPECT_EQ(windows.checks[0].first, cn().python_install_mirror_url);
    EXPECT_EQ(windows.checks[1].first, cn().pypi_index_url);
    ASSERT_EQ(children.started.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Starts 1 and 4 are the venv runs.
        EXPECT_EQ(system_certs(children.started[i]) != nullptr, i % 3 != 1);
    }
}

// A root that the uv download met counts for its host; one it could not read
// leaves the check to the step; with the user deciding it is not even read.
TEST(UvTrustTest, TheDownloadsRootCountsForItsHost) {
    {
        // A root recorded from the uv download answers for its host, so uv_variables gives the
        // variable without any check.
        FakeTrust windows{{}, Outcome::Carried};
        UvTrust trust(windows.ops());
        trust.record(cn().python_install_mirror_url + "/0.11.28/uv.zip",
                              [] { return Result<std::string>(std::string(kCompanyRoot)); });
        EXPECT_EQ(trust.uv_variables(cn().python_install_mirror_url),
                  (std::vector<std::pair<std::wstring, std::wstring>>{{L"UV_SYSTEM_CERTS", L"true"}}));
        EXPECT_TRUE(windows.checks.empty());
    }
    {
        // The download's root could not be read, so uv_variables makes its own check; that check
        // answers NotCarried and adds the variable.
        FakeTrust windows{{}, Outcome::NotCarried};
        UvTrust trust(windows.ops());
        trust.record(en().python_install_mirror_url,
                              [] { return Result<std::string>(std::unexpected(LauncherError::message("no"))); });
        EXPECT_EQ(trust.uv_variables(en().python_install_mirror_url).size(), 1u);
        EXPECT_EQ(windows.checks.size(), 1u);
    }
    {
        // With SSL_CERT_FILE set by the user, the reader is never called and no variable is given.
        FakeTrust windows{{L"SSL_CERT_FILE"}, Outcome::NotCarried};
        UvTrust trust(windows.ops());
        bool read = false;
        trust.record(en().python_install_mirror_url, [&] {
            read = true;
            return Result<std::string>(std::string(kCompanyRoot));
        });
        EXPECT_FALSE(read);
        EXPECT_TRUE(trust.uv_variables(en().python_install_mirror_url).empty());
    }
}

TEST(UvTrustTest, AuthorityOfAUrl) {
    // The host is lowercased, user info and query are dropped, and an IPv6 address keeps its
    // brackets. The port defaults to 443 for https and 80 for http.
    const std::pair<const char*, const char*> cases[] = {
        {"https://Files.Example.COM/a/b", "files.example.com:443"},
        {"https://example.com:8443/simple", "example.com:8443"},
        {"http://example.com/x", "example.com:80"},
        {"https://user:pw@example.com?x", "example.com:443"},
        {"https://[::1]/x", "[::1]:443"},
        {"https://[::1]:4443", "[::1]:4443"},
        {"https://127.0.0.2/simple", "127.0.0.2:443"},
    };
    for (auto [url, authority] : cases) EXPECT_EQ(url_authority(url), authority) << url;
}

TEST(UvTrustTest, UvsOwnRootsAndTheBuildsExtraOnes) {
    // Hashes match regardless of letter case but only in full: one character short is refused, as
    // is the empty string.
    EXPECT_TRUE(uv_carries_root(kIsrgRootX1, ""));
    EXPECT_TRUE(uv_carries_root("96BCEC06264976F37460779ACF28C5A7CFE8A3C0AAE11A8FFCEE05C0BDDF08C6", ""));
    // ISRG Root X2; DigiCert Global Root CA, in Debian's list but no longer in uv's.
    EXPECT_TRUE(uv_carries_root("69729b8e15a86efc177a57afb7171dfc64add28c2fca8cf1507e34453ccb1470", ""));
    EXPECT_FALSE(uv_carries_root("4348a0e9444c78cb265e058d5e8944b4d84f9662bd26db257f8934a443c70161", ""));
    EXPECT_FALSE(uv_carries_root(kCompanyRoot, ""));
    EXPECT_FALSE(uv_carries_root("", ""));
    EXPECT_FALSE(uv_carries_root(kIsrgRootX1.substr(1), ""));
    // Entries in the extra list may be split by ';' or ','. A hash matches only a whole entry, so
    // 33 is not found in 2222.
    const std::string extra = "2222222222222222222222222222222222222222222222222222222222222222;" +
                              std::string(kCompanyRoot) + ", 33";
    EXPECT_TRUE(uv_carries_root(kCompanyRoot, extra));
    EXPECT_FALSE(uv_carries_root("33", "2222"));
    EXPECT_EQ(uv_roots_source(), "webpki-root-certs 1.0.8");
    // This test build names no extra roots.
    EXPECT_FALSE(uv_carries_root(kCompanyRoot));
}

// One answer per host and port: the key a URL is checked under.
TEST(UvTrustTest, UrlAuthorityKeysHostAndPort) {
    struct Case {
        const char* url;
        const char* key;
    };
    // A scheme in capitals still maps to port 80, and a URL with no scheme keeps a port it gives
    // or takes 443.
    const Case cases[] = {
        {"https://Mirrors.Example/pypi/simple", "mirrors.example:443"},
        {"http://h.example/x", "h.example:80"},
        {"HTTP://H.example", "h.example:80"},
        {"https://user:pw@h.example:8443/x?q#f", "h.example:8443"},
        {"https://[::1]/x", "[::1]:443"},
        {"https://[::1]:9/x", "[::1]:9"},
        {"localhost:18443/simple", "localhost:18443"},
        {"h.example", "h.example:443"},
    };
    for (const Case& c : cases) EXPECT_EQ(url_authority(c.url), c.key) << c.url;
}
