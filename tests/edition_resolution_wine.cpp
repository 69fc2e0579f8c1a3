// Edition resolution end to end inside the process: real environment, real
// files in a temporary folder, an injected probe, captured console lines.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bootstrap/announced_steps.hpp"
#include "network/edition_resolution.hpp"
#include "platform/files.hpp"
#include "support/console_capture.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace {

// Each expected line names the chosen network, 国内 for domestic or 国际 for international, and the
// source that decided it; comparisons are on exact bytes, so any wording or punctuation change in
// resolve_edition's output must be made here too.
const std::string kEnvLine = "[Quorrel] 网络偏好: 国际（环境变量 KESTROVA_NET）\n";
const std::string kEnvCnLine = "[Quorrel] 网络偏好: 国内（环境变量 KESTROVA_NET）\n";
const std::string kConfigEnLine = "[Quorrel] 网络偏好: 国际（配置文件 kestrova.config.toml）\n";
const std::string kConfigCnLine = "[Quorrel] 网络偏好: 国内（配置文件 kestrova.config.toml）\n";
const std::string kCacheEnLine = "[Quorrel] 网络偏好: 国际（自动探测缓存 net.edition）\n";
const std::string kCacheCnLine = "[Quorrel] 网络偏好: 国内（自动探测缓存 net.edition）\n";
const std::string kProxyLine = "[Quorrel] 网络偏好: 国内（检测到 HTTP 代理，默认国内（运行期仍可回退））\n";
const std::string kProbeBothLine = "[Quorrel] 网络偏好: 国内（自动探测（两网均可达，默认国内））\n";
const std::string kProbeCnLine = "[Quorrel] 网络偏好: 国内（自动探测（仅国内可达））\n";
const std::string kProbeEnLine = "[Quorrel] 网络偏好: 国际（自动探测（仅国际可达））\n";
// When the probe finds neither network, the preference line is followed by a two-line hint;
// PreferenceLineIsOneWriteAndTheHintAnother checks that these arrive as two separate writes.
const std::string kProbeNoneLines =
    "[Quorrel] 网络偏好: 国内（自动探测（均不可达，默认国内））\n"
    "[Quorrel] 提示: 网络探测失败（阿里云 / PyPI 均不可达），默认尝试国内网络。\n"
    "若仍无法安装，请设置环境变量 KESTROVA_NET=cn 或 KESTROVA_NET=en 强制指定。\n";

// Expected warning for an unrecognised KESTROVA_NET, showing the normalised and escaped value, so
// "CHINA" appears as "china".
std::string env_warning(const std::string& value) {
    return "警告: 无法识别 KESTROVA_NET=" + value + "（可选 auto|cn|en），已忽略\n";
}
// Expected warning for an unrecognised net value in the config file; like the environment warning,
// it has no [Quorrel] prefix.
std::string config_warning(const std::string& value) {
    return "警告: kestrova.config.toml 中 net 值无法识别: " + value + "\n";
}

// The first flag is the domestic answer and the second the international one, as kOnlyCn and
// kOnlyEn show.
constexpr ProbeResult kBoth{true, true}, kOnlyCn{true, false}, kOnlyEn{false, true}, kNone{false, false};
// A lone high surrogate makes a wide string that is not valid UTF-16; rows use it to check that
// such values are passed over without a warning.
const std::wstring kLoneSurrogate(1, static_cast<wchar_t>(0xD800));

// One table row: the inputs (environment, config bytes, cache bytes, probe answer) and the full
// expected outcome, so each row reads as one scenario.
struct Case {
    const char* name;
    std::vector<std::pair<std::wstring, std::wstring>> env;  // set in this order
    std::optional<std::string> config;                       // kestrova.config.toml bytes
    std::optional<std::string> cache;                        // net.edition before
    ProbeResult probe;                                       // what the probe answers if asked
    bool probed;                                             // whether it must be asked
    NetEdition edition;
    std::string console;                    // exact stderr bytes
    std::optional<std::string> cache_after;  // net.edition afterwards (nothing: absent)
};

// Runs each row in isolation, with its own temporary folder, environment and console capture, so
// no row sees another's files or variables.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir exe_dir;
        // The data directory is created up front under the exe folder, so that a cache write has
        // somewhere to go.
        const std::wstring data_dir = exe_dir / L".kestrova\\quorrel";
        ASSERT_TRUE(create_directories(data_dir));
        // Config and cache files are written only when the row gives bytes; an empty optional
        // means the file does not exist at all.
        if (c.config) put_file(exe_dir / L"kestrova.config.toml", *c.config);
        if (c.cache) put_file(data_dir + L"\\net.edition", *c.cache);

        std::vector<std::unique_ptr<ScopedEnv>> env;
        // Every variable resolve_edition reads is unset first, so the machine running the tests
        // cannot decide a row; on Windows, names that differ only in case name the same variable,
        // which the row "all_proxy finds ALL_PROXY" relies on.
        for (const wchar_t* name : {L"KESTROVA_NET", L"HTTP_PROXY", L"HTTPS_PROXY", L"ALL_PROXY", L"http_proxy",
                                    L"https_proxy", L"all_proxy"}) {
            env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        }
        // Row variables go on after the unsetting, in the row's order; the unique_ptrs keep each
        // ScopedEnv alive until the iteration ends.
        for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name, value));

        int probes = 0;
        ScopedConsoleCapture console;
        // The probe lambda captures c and probes by reference, so it counts each call and answers
        // with the row's ProbeResult.
        EditionDecision d = resolve_edition(exe_dir.path(), data_dir, EditionOps{[&] {
                                                ++probes;
                                                return c.probe;
                                            }});
        EXPECT_EQ(d.edition, c.edition);
        EXPECT_EQ(console.text(), c.console);
        // The probe must be asked exactly once when the row expects it and never otherwise, so a
        // source that decides earlier has to stop the chain.
        EXPECT_EQ(probes, c.probed ? 1 : 0);
        auto cache = read_file(data_dir + L"\\net.edition");
        // read_file's result is turned into std::optional, so a missing or unreadable cache
        // compares equal to std::nullopt in the row.
        EXPECT_EQ(cache ? std::optional(*cache) : std::nullopt, c.cache_after);
        // However the cache write goes, its staging file net.edition.tmp must not be left behind.
        EXPECT_FALSE(path_exists(data_dir + L"\\net.edition.tmp"));
    }
}

}  // namespace

TEST(ResolveEdition, EnvironmentVariable) {
    run_cases({
        {"EN with spaces decides; config and cache are not read", {{L"KESTROVA_NET", L"  EN  "}},
         "net = cn\n", "cn\n", kBoth, false, NetEdition::International, kEnvLine, "cn\n"},
        {"cn", {{L"KESTROVA_NET", L"cn"}}, std::nullopt, std::nullopt, kBoth, false, NetEdition::Domestic,
         kEnvCnLine, std::nullopt},
        {"Unicode white space trimmed", {{L"KESTROVA_NET", L"\u3000\u00A0cn\t\u2003"}}, std::nullopt,
         std::nullopt, kBoth, false, NetEdition::Domestic, kEnvCnLine, std::nullopt},
        {"auto is silent and goes on to the probe", {{L"KESTROVA_NET", L"auto"}}, std::nullopt, std::nullopt,
         kOnlyEn, true, NetEdition::International, kProbeEnLine, "en\n"},
        {"AUTO too", {{L"KESTROVA_NET", L" AUTO "}}, "net = en\n", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"china warns and goes on", {{L"KESTROVA_NET", L"china"}}, "net = en\n", std::nullopt, kBoth, false,
         NetEdition::International, env_warning("china") + kConfigEnLine, std::nullopt},
        {"CHINA is shown lower-cased", {{L"KESTROVA_NET", L"CHINA"}}, "net = en\n", std::nullopt, kBoth, false,
         NetEdition::International, env_warning("china") + kConfigEnLine, std::nullopt},
        {"empty value warns with nothing shown", {{L"KESTROVA_NET", L""}}, std::nullopt, "en\n", kBoth, false,
         NetEdition::International, env_warning("") + kCacheEnLine, "en\n"},
        {"blank value warns with nothing shown", {{L"KESTROVA_NET", L" \u3000 "}}, std::nullopt, "en\n", kBoth,
         false, NetEdition::International, env_warning("") + kCacheEnLine, "en\n"},
        {"only ASCII letters are lower-cased", {{L"KESTROVA_NET", L"\uFF25\uFF2E"}}, std::nullopt, "en\n", kBoth,
         false, NetEdition::International, env_warning("\uFF25\uFF2E") + kCacheEnLine, "en\n"},
        {"not valid Unicode is skipped silently", {{L"KESTROVA_NET", L"en" + kLoneSurrogate}}, std::nullopt,
         std::nullopt, kOnlyCn, true, NetEdition::Domestic, kProbeCnLine, "cn\n"},
        {"inner text is not trimmed", {{L"KESTROVA_NET", L"e n"}}, std::nullopt, std::nullopt, kOnlyCn, true,
         NetEdition::Domestic, env_warning("e n") + kProbeCnLine, "cn\n"},
        {"a line feed and an escape stay escaped on the warning's line",
         {{L"KESTROVA_NET", L"c\n[Quorrel] \x1b[31mFAKE"}}, std::nullopt, "en\n", kBoth, false,
         NetEdition::International, env_warning("c\\x0a[quorrel] \\x1b[31mfake") + kCacheEnLine, "en\n"},
        {"line separators inside are escaped", {{L"KESTROVA_NET", L"a\u2028b\u0085c\u2029d"}}, std::nullopt,
         "en\n", kBoth, false, NetEdition::International, env_warning("a\\u2028b\\u0085c\\u2029d") + kCacheEnLine,
         "en\n"},
        {"a backslash that would read as an escape is doubled", {{L"KESTROVA_NET", L"\\x0a\\cn"}},
         std::nullopt, "en\n", kBoth, false, NetEdition::International, env_warning("\\\\x0a\\cn") + kCacheEnLine,
         "en\n"},
    });
}

const std::string kNotUtf8Line1 =
    "警告: kestrova.config.toml 不是 UTF-8 编码（第 1 行），[mirror] 表不会被读取，请另存为 UTF-8\n";

// The config file is read next. The first line whose key is exactly net counts, even when its
// value is auto or unrecognised, and later net lines are ignored. A double quote anywhere after =
// wins over single quotes and over a # comment, an unclosed quote runs to the line end, and a bare
// value stops at #. A BOM is skipped only at the start, invalid UTF-8 warns once and shows as
// U+FFFD in the value, and a UTF-16 file is named and skipped.
TEST(ResolveEdition, ConfigFile) {
    run_cases({
        {"double-quoted CN with a comment", {}, "net = \"CN\"  # comment\n", "en\n", kBoth, false,
         NetEdition::Domestic, kConfigCnLine, "en\n"},
        {"a quote anywhere wins over the comment", {}, "net = cn # \"en\"\n", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"single quotes", {}, "net = 'en'\n", std::nullopt, kBoth, false, NetEdition::International,
         kConfigEnLine, std::nullopt},
        {"double quotes win over single", {}, "net = 'cn' \"en\"\n", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"unclosed quote runs to the end", {}, "net = \"en", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"quoted value is normalised", {}, "net = \" En\t\"\n", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"bare value before a comment, trimmed", {}, "net =\u3000en\u3000# intl\n", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"key must be net exactly", {}, "NET = en\nnetwork = en\n net2 = en\n", std::nullopt, kOnlyCn, true,
         NetEdition::Domestic, kProbeCnLine, "cn\n"},
        {"comments, blank lines and lines without = are skipped", {},
         "# net = cn\n\n   \n[network]\nnet\nname = x\n\tnet\t=\ten\n", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"net= with nothing warns with an empty value", {}, "net=\n", std::nullopt, kOnlyEn, true,
         NetEdition::International, config_warning("") + kProbeEnLine, "en\n"},
        {"only the first net line counts, even auto", {}, "net = auto\nnet = en\n", std::nullopt, kOnlyCn, true,
         NetEdition::Domestic, kProbeCnLine, "cn\n"},
        {"only the first net line counts, even unrecognised", {}, "net = Bogus # x\nnet = en\n", std::nullopt,
         kOnlyCn, true, NetEdition::Domestic, config_warning("bogus") + kProbeCnLine, "cn\n"},
        {"BOM and CRLF", {}, "\xEF\xBB\xBF# settings\r\nnet = en\r\nnet = cn\r\n", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"BOM alone", {}, "\xEF\xBB\xBF", std::nullopt, kOnlyEn, true, NetEdition::International, kProbeEnLine,
         "en\n"},
        {"a BOM not at the start is text", {}, "net = \xEF\xBB\xBF" "en\n", std::nullopt, kOnlyCn, true,
         NetEdition::Domestic, config_warning("\xEF\xBB\xBF" "en") + kProbeCnLine, "cn\n"},
        // A file in a local code page is named once; its net line is read as before.
        {"invalid UTF-8 elsewhere: the line still counts", {}, "# \xFF\xFE\nnet = en\n", std::nullopt, kBoth,
         false, NetEdition::International, kNotUtf8Line1 + kConfigEnLine, std::nullopt},
        {"invalid UTF-8 in the value shows U+FFFD", {}, "net = \xC3\n", std::nullopt, kOnlyCn, true,
         NetEdition::Domestic, kNotUtf8Line1 + config_warning("\xEF\xBF\xBD") + kProbeCnLine, "cn\n"},
        {"UTF-16 is named and not read", {}, std::string("\xFF\xFEn\0e\0t\0=\0e\0n\0", 14), std::nullopt,
         kOnlyCn, true, NetEdition::Domestic,
         "警告: kestrova.config.toml 是 UTF-16 编码（需要 UTF-8），已忽略\n" + kProbeCnLine, "cn\n"},
        {"last line without a line feed counts", {}, "x = 1\nnet = en", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"a table header does not hide the key", {}, "[tool.other]\nnet = \"en\"\n", std::nullopt, kBoth, false,
         NetEdition::International, kConfigEnLine, std::nullopt},
        {"empty file", {}, "", std::nullopt, kOnlyCn, true, NetEdition::Domestic, kProbeCnLine, "cn\n"},
        {"controls inside the value are escaped", {}, "net = \"c\rn\x1b\" # x\n", std::nullopt, kOnlyEn, true,
         NetEdition::International, config_warning("c\\x0dn\\x1b") + kProbeEnLine, "en\n"},
        {"a line separator inside a bare value is escaped", {}, "net = a\u2028b # x\n", std::nullopt, kOnlyEn,
         true, NetEdition::International, config_warning("a\\u2028b") + kProbeEnLine, "en\n"},
        {"environment warning comes before the config warning", {{L"KESTROVA_NET", L"x"}}, "net = y\n", "en\n",
         kBoth, false, NetEdition::International, env_warning("x") + config_warning("y") + kCacheEnLine, "en\n"},
    });
}

// A config path that cannot be read as a file, here because it is a directory, gives no warning,
// and the next source decides.
TEST(ResolveEdition, UnreadableConfigFileIsSkippedSilently) {
    TempDir exe_dir;
    const std::wstring data_dir = exe_dir / L".kestrova\\quorrel";
    ASSERT_TRUE(create_directories(data_dir));
    ASSERT_TRUE(create_directories(exe_dir / L"kestrova.config.toml"));  // a directory
    ScopedEnv net(L"KESTROVA_NET", std::nullopt);
    put_file(data_dir + L"\\net.edition", "en\n");
    ScopedConsoleCapture console;
    // The probe would answer kNone, but the cache's en decides first, so the console holds only
    // the cache line.
    auto d = resolve_edition(exe_dir.path(), data_dir, EditionOps{[] { return kNone; }});
    EXPECT_EQ(d.edition, NetEdition::International);
    EXPECT_EQ(console.text(), kCacheEnLine);
}

// The cache net.edition comes third. Its text is trimmed and lower-cased before matching, and the
// file is left byte for byte when it decides, as " \tEN\r\n" shows. Anything else, including auto,
// empty text or invalid UTF-8, goes on to the probe, whose answer then replaces the file. When
// neither network answers, nothing is written and "auto\n" stays.
TEST(ResolveEdition, CacheFile) {
    run_cases({
        {"en with a line feed", {}, std::nullopt, "en\n", kOnlyCn, false, NetEdition::International,
         kCacheEnLine, "en\n"},
        {"cn, untouched by the decision", {}, std::nullopt, "cn", kOnlyEn, false, NetEdition::Domestic,
         kCacheCnLine, "cn"},
        {"EN with CRLF and white space", {}, std::nullopt, " \tEN\r\n", kOnlyCn, false,
         NetEdition::International, kCacheEnLine, " \tEN\r\n"},
        {"auto is ignored and stays when nothing answers", {}, std::nullopt, "auto\n", kNone, true,
         NetEdition::Domestic, kProbeNoneLines, "auto\n"},
        {"other text is replaced after a probe", {}, std::nullopt, "international\n", kOnlyEn, true,
         NetEdition::International, kProbeEnLine, "en\n"},
        {"invalid UTF-8 is ignored", {}, std::nullopt, "en\xFF", kOnlyCn, true, NetEdition::Domestic,
         kProbeCnLine, "cn\n"},
        {"empty file is ignored", {}, std::nullopt, "", kBoth, true, NetEdition::Domestic, kProbeBothLine,
         "cn\n"},
        {"config decides before the cache", {}, "net = cn\n", "en\n", kBoth, false, NetEdition::Domestic,
         kConfigCnLine, "en\n"},
    });
}

// Proxy variables come fourth. Any of them whose value is not blank after trimming Unicode white
// space decides Domestic, with no probe and no cache write. Empty, blank and invalid-Unicode
// values are passed over while later variables are still checked, and U+FEFF is not white space,
// so it counts on its own.
TEST(ResolveEdition, ProxyVariables) {
    run_cases({
        {"HTTPS_PROXY decides Domestic, no probe, no cache", {{L"HTTPS_PROXY", L"http://127.0.0.1:9"}},
         std::nullopt, std::nullopt, kOnlyEn, false, NetEdition::Domestic, kProxyLine, std::nullopt},
        {"HTTP_PROXY", {{L"HTTP_PROXY", L"x"}}, std::nullopt, std::nullopt, kOnlyEn, false, NetEdition::Domestic,
         kProxyLine, std::nullopt},
        {"all_proxy finds ALL_PROXY", {{L"all_proxy", L"socks5://127.0.0.1:1"}}, std::nullopt, std::nullopt,
         kOnlyEn, false, NetEdition::Domestic, kProxyLine, std::nullopt},
        {"blank HTTPS_PROXY does not count", {{L"HTTPS_PROXY", L" \u3000\t"}}, std::nullopt, std::nullopt,
         kOnlyEn, true, NetEdition::International, kProbeEnLine, "en\n"},
        {"empty HTTP_PROXY does not count", {{L"HTTP_PROXY", L""}}, std::nullopt, std::nullopt, kOnlyEn, true,
         NetEdition::International, kProbeEnLine, "en\n"},
        {"U+3000 alone does not count", {{L"HTTPS_PROXY", L"\u3000"}}, std::nullopt, std::nullopt, kOnlyEn, true,
         NetEdition::International, kProbeEnLine, "en\n"},
        {"no-break spaces alone do not count", {{L"ALL_PROXY", L"\u00A0\u2003\u202F"}}, std::nullopt,
         std::nullopt, kOnlyEn, true, NetEdition::International, kProbeEnLine, "en\n"},
        {"U+FEFF is not white space", {{L"all_proxy", L"\uFEFF"}}, std::nullopt, std::nullopt, kOnlyEn, false,
         NetEdition::Domestic, kProxyLine, std::nullopt},
        {"invalid Unicode does not count", {{L"HTTP_PROXY", kLoneSurrogate}}, std::nullopt, std::nullopt, kOnlyEn,
         true, NetEdition::International, kProbeEnLine, "en\n"},
        {"a later variable counts after a blank one", {{L"HTTP_PROXY", L" "}, {L"ALL_PROXY", L"y"}},
         std::nullopt, std::nullopt, kOnlyEn, false, NetEdition::Domestic, kProxyLine, std::nullopt},
        {"the cache decides before a proxy", {{L"HTTPS_PROXY", L"x"}}, std::nullopt, "en\n", kBoth, false,
         NetEdition::International, kCacheEnLine, "en\n"},
    });
}

// The probe comes last. Both networks or only domestic give Domestic, only international gives
// International, and each answer is cached. When neither answers, Domestic is chosen along with
// the hint and nothing is written.
TEST(ResolveEdition, Probe) {
    run_cases({
        {"both reachable", {}, std::nullopt, std::nullopt, kBoth, true, NetEdition::Domestic, kProbeBothLine,
         "cn\n"},
        {"only domestic", {}, std::nullopt, std::nullopt, kOnlyCn, true, NetEdition::Domestic, kProbeCnLine,
         "cn\n"},
        {"only international", {}, std::nullopt, std::nullopt, kOnlyEn, true, NetEdition::International,
         kProbeEnLine, "en\n"},
        {"neither: Domestic, hint, no cache", {}, std::nullopt, std::nullopt, kNone, true, NetEdition::Domestic,
         kProbeNoneLines, std::nullopt},
    });
}

// Failures while writing the cache must not change the decision or add console output; each setup
// blocks the staging name or the final name in its own way.
TEST(ResolveEdition, CacheWriteProblemsStillDecide) {
    // prepare is a plain function pointer, so the lambdas below must capture nothing; ASSERT_TRUE
    // can be used inside them because they return void.
    struct Setup {
        const char* name;
        void (*prepare)(const std::wstring& data_dir);
        std::optional<std::string> cache_after;
    };
    const std::vector<Setup> setups = {
        {"leftover staging file is overwritten",
         [](const std::wstring& d) { put_file(d + L"\\net.edition.tmp", "garbage that is longer\n"); }, "en\n"},
        {"staging name taken by a directory: no cache",
         [](const std::wstring& d) { ASSERT_TRUE(create_directories(d + L"\\net.edition.tmp")); }, std::nullopt},
        {"final name taken by a directory: staging file removed",
         [](const std::wstring& d) { ASSERT_TRUE(create_directories(d + L"\\net.edition")); }, std::nullopt},
    };
    for (const auto& s : setups) {
        SCOPED_TRACE(s.name);
        TempDir exe_dir;
        const std::wstring data_dir = exe_dir / L".kestrova\\quorrel";
        ASSERT_TRUE(create_directories(data_dir));
        s.prepare(data_dir);
        ScopedEnv net(L"KESTROVA_NET", std::nullopt);
        ScopedEnv p1(L"HTTP_PROXY", std::nullopt), p2(L"HTTPS_PROXY", std::nullopt), p3(L"ALL_PROXY", std::nullopt);
        ScopedConsoleCapture console;
        // The environment is cleared and there is no config, so this probe, answering only
        // international, decides and triggers the cache write.
        auto d = resolve_edition(exe_dir.path(), data_dir, EditionOps{[] { return kOnlyEn; }});
        EXPECT_EQ(d.edition, NetEdition::International);
        EXPECT_EQ(console.text(), kProbeEnLine);
        auto cache = read_file(data_dir + L"\\net.edition");
        // A leftover staging file is overwritten and the final file then holds en; with either
        // name taken by a directory, no readable cache results.
        EXPECT_EQ(cache ? std::optional(*cache) : std::nullopt, s.cache_after);
        auto meta = file_metadata(data_dir + L"\\net.edition.tmp");
        // Afterwards the staging path is either gone or still the directory the setup made; a file
        // there would be a staging write left behind.
        EXPECT_TRUE(!meta || meta->is_directory());
    }
}

// A data directory that does not exist does not stop the decision, and resolve_edition creates
// neither it nor its parent.
TEST(ResolveEdition, MissingDataDirectoryStillDecides) {
    TempDir exe_dir;
    ScopedEnv net(L"KESTROVA_NET", std::nullopt);
    ScopedEnv p1(L"HTTP_PROXY", std::nullopt), p2(L"HTTPS_PROXY", std::nullopt), p3(L"ALL_PROXY", std::nullopt);
    ScopedConsoleCapture console;
    auto d = resolve_edition(exe_dir.path(), exe_dir / L"missing\\data", EditionOps{[] { return kBoth; }});
    EXPECT_EQ(d.edition, NetEdition::Domestic);
    EXPECT_EQ(console.text(), kProbeBothLine);
    // Checks the first missing parent, so no part of the data path was created.
    EXPECT_FALSE(path_exists(exe_dir / L"missing"));
}

TEST(ResolveEdition, PreferenceLineIsOneWriteAndTheHintAnother) {
    TempDir exe_dir;
    ScopedEnv net(L"KESTROVA_NET", std::nullopt);
    ScopedEnv p1(L"HTTP_PROXY", std::nullopt), p2(L"HTTPS_PROXY", std::nullopt), p3(L"ALL_PROXY", std::nullopt);
    ScopedConsoleCapture console;
    // exe_dir also serves as the data directory, so there is no config or cache and the probe
    // alone decides.
    resolve_edition(exe_dir.path(), exe_dir.path(), EditionOps{[] { return kNone; }});
    // writes() keeps each console write apart: the preference line is one write and the two-line
    // hint is the other.
    ASSERT_EQ(console.writes().size(), 2u);
    EXPECT_EQ(console.writes()[0] + console.writes()[1], kProbeNoneLines);
}

// normalize_choice trims Unicode white space at both ends, including U+3000, U+00A0, U+2028 and
// U+0085, and lower-cases only ASCII letters. So É keeps its case, inner spaces stay and a leading
// BOM is not trimmed.
TEST(NormalizeChoice, TrimsUnicodeWhiteSpaceAndLowersAsciiOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" EN ", "en"},           {"\u3000Cn\u00A0", "cn"},  {"\xEF\xBB\xBF" "en", "\xEF\xBB\xBF" "en"},
        {"\u00C9N", "\u00C9n"},  {"A Z", "a z"},            {"", ""},
        {"\u2028auto\u0085", "auto"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_choice(in), out) << in;
}
