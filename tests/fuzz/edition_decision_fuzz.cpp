// The edition decision over hostile settings, config files and cache files:
// the edition, its source and every console byte are checked against the
// rules as written here, independently of the code under test. The `net`
// line scan itself is config_net_value's (its table tests pin it down).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bootstrap/announced_steps.hpp"
#include "conventions/utf.hpp"
#include "network/config_file.hpp"
#include "network/edition_resolution.hpp"
#include "native/fake_platform.hpp"
#include "platform/files.hpp"
#include "support/console_capture.hpp"

namespace {

// There are six names; a proxy_index of 6 means none of them is set.
const wchar_t* const kProxyNames[] = {L"HTTP_PROXY", L"HTTPS_PROXY", L"ALL_PROXY",
                                      L"http_proxy", L"https_proxy", L"all_proxy"};
// The config file is read from this folder, and the cache is read from the data folder beneath it.
const std::wstring kExeDir = L"D:\\Quorrel";
const std::wstring kDataDir = L"D:\\Quorrel\\.kestrova\\quorrel";

// Aborting is how a libFuzzer target reports a broken property, and the message names which
// property it was.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "property failed: %s\n", what.c_str());
    std::abort();
}

// White_Space characters as UTF-8.
const char* const kWhite[] = {"\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
                              "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
                              "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
                              "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
                              "\xE3\x80\x80"};

// Valid UTF-8 in: white space cut at both ends, ASCII letters lowered.
std::string normalized(std::string text) {
    // The loop repeats until a full pass removes nothing, so runs of mixed white space at either
    // end are all cut, in whatever order they appear.
    for (bool cut = true; cut;) {
        cut = false;
        for (std::string_view w : kWhite) {
            if (text.starts_with(w)) text.erase(0, w.size()), cut = true;
            if (text.ends_with(w)) text.erase(text.size() - w.size()), cut = true;
        }
    }
    // Only ASCII letters are lowered; all other bytes, including those inside multi-byte
    // characters, pass through unchanged.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A value as a warning shows it (valid UTF-8 in): C0 and DEL as "\xNN", C1,
// U+2028 and U+2029 as "\uNNNN", lower-case hex; a backslash doubled where
// the next character would make it read as an escape (x, u, a backslash or
// an escaped character).
std::string escaped(const std::string& text) {
    // Splits the text into characters, each kept with its original bytes so that non-control
    // characters can be copied back unchanged.
    std::vector<std::pair<char32_t, std::string>> chars;  // code point, its bytes
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length. The input is valid UTF-8, so text[i + k] stays
        // in range.
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        // Appends six bits from each continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        chars.emplace_back(cp, text.substr(i, n));
        i += n;
    }
    auto control = [](char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; };
    std::string out;
    char hex[8];
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].first;
        if (control(c)) {
            std::snprintf(hex, sizeof hex, c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
            out += hex;
            continue;
        }
        // A backslash at the very end is never doubled, because no character follows it.
        if (c == '\\' && i + 1 < chars.size()) {
            const char32_t next = chars[i + 1].first;
            // A backslash, x, 4, 1 is shown as two backslashes followed by x41, so it cannot be
            // read as an escape.
            if (next == 'x' || next == 'u' || next == '\\' || control(next)) out += '\\';
        }
        out += chars[i].second;
    }
    return out;
}

// A variable's text as the launcher sees it: nothing unless it is valid UTF-16.
std::optional<std::string> variable_text(const std::optional<std::wstring>& value) {
    // Rejects a lone low surrogate, a high surrogate at the end, and a high surrogate not followed
    // by a low one; it also rejects any unit above 0xFFFF where wchar_t is wider than 16 bits.
    if (!value) return std::nullopt;
    for (std::size_t i = 0; i < value->size(); ++i) {
        auto u = static_cast<std::uint32_t>((*value)[i]);
        if (u > 0xFFFF || (u >= 0xDC00 && u <= 0xDFFF)) return std::nullopt;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == value->size()) return std::nullopt;
            auto v = static_cast<std::uint32_t>((*value)[++i]);
            if (v < 0xDC00 || v > 0xDFFF) return std::nullopt;
        }
    }
    return to_utf8(*value);
}

// Returns nothing half the time, meaning the variable is unset. Otherwise it joins up to six
// pieces, each either a listed word or any nonzero UTF-16 unit, so unpaired surrogates do occur.
std::optional<std::wstring> next_variable(FuzzedDataProvider& in) {
    static const wchar_t* const kWords[] = {L"cn", L"EN", L"auto", L" ", L"\x3000", L"\xFEFF", L"\t",
                                            L"C",  L"\n", L"\x1b", L"\\x", L"\\", L"\x85", L"\x2028"};
    if (in.ConsumeBool()) return std::nullopt;
    std::wstring value;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 6); n > 0; --n) {
        if (in.ConsumeBool()) {
            value += kWords[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)];
        } else {
            value += static_cast<wchar_t>(in.ConsumeIntegralInRange<std::uint32_t>(1, 0xFFFF));
        }
    }
    return value;
}

// Returns nothing when the file should be absent. Otherwise it joins up to four pieces, each
// either a sample line or up to 64 arbitrary bytes.
std::optional<std::string> next_file(FuzzedDataProvider& in) {
    static const char* const kLines[] = {"net = \"cn\"\n", "net='en'\n", "net = auto # x\n", "\xEF\xBB\xBF",
                                         " net\t=\tEn\r\n", "# net = cn\n", "net = \"\n", "cn\n",
                                         "net = \"c\rn\x1b\\x\"\n", "net = a\xE2\x80\xA8\xC2\x85z\n"};
    if (in.ConsumeBool()) return std::nullopt;
    std::string bytes;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 4); n > 0; --n) {
        if (in.ConsumeBool()) {
            bytes += kLines[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kLines) - 1)];
        } else {
            bytes += in.ConsumeRandomLengthString(64);
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto setting = next_variable(in);
    const auto config = next_file(in);
    const auto cache = next_file(in);
    // A value from 0 to 5 picks the proxy variable to set; 6 sets none.
    const std::size_t proxy_index = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    const auto proxy = next_variable(in);
    const bool domestic_reachable = in.ConsumeBool(), international_reachable = in.ConsumeBool();

    // Each run starts from an empty fake file system with every proxy variable cleared, so nothing
    // carries over from one input to the next.
    fake_platform::clear_files();
    if (!create_directories(kDataDir)) std::abort();
    if (config && !write_file(kExeDir + L"\\kestrova.config.toml", *config)) std::abort();
    if (cache && !write_file(kDataDir + L"\\net.edition", *cache)) std::abort();
    fake_platform::set_env(L"KESTROVA_NET", setting);
    for (const wchar_t* name : kProxyNames) fake_platform::set_env(name, std::nullopt);
    if (proxy_index < 6) fake_platform::set_env(kProxyNames[proxy_index], proxy);

    // The rules, in order.
    std::string console;
    // The expected edition, label and console text are built by the rules below, then compared
    // with what resolve_edition produces.
    std::optional<NetEdition> edition;
    std::string label;
    bool probed = false;
    // Only an exact cn or en after normalizing decides the edition; auto is accepted without a
    // warning but decides nothing.
    auto choice = [](const std::string& v) -> std::optional<NetEdition> {
        if (v == "cn") return NetEdition::Domestic;
        if (v == "en") return NetEdition::International;
        return std::nullopt;
    };
    // A variable that is not valid UTF-16 is skipped without any warning.
    if (auto text = variable_text(setting)) {
        std::string v = normalized(*text);
        if ((edition = choice(v))) {
            label = "环境变量 KESTROVA_NET";
        } else if (v != "auto") {
            console += "警告: 无法识别 KESTROVA_NET=" + escaped(v) + "（可选 auto|cn|en），已忽略\n";
        }
    }
    // TOML is UTF-8: a UTF-16 file (by its mark) is named and not read; other
    // text that is not UTF-8 is named with its first such line, and its net
    // line still counts.
    bool utf16 = false;
    // The config file is checked only when the variable did not decide. A UTF-8 mark is removed
    // before the validity check, so line numbers count from the text after it.
    if (!edition && config) {
        std::string_view bytes = *config;
        utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        if (utf16) {
            console += "警告: kestrova.config.toml 是 UTF-16 编码（需要 UTF-8），已忽略\n";
        } else if (!is_valid_utf8(bytes)) {
            std::size_t line = 1;
            // Stops at the first line that is not valid UTF-8. Such a line exists, because the
            // whole text failed the check and a newline byte can never belong to a multi-byte
            // sequence.
            for (std::size_t i = 0;; ++line) {
                const std::size_t end = bytes.find('\n', i);
                if (!is_valid_utf8(bytes.substr(i, end == std::string_view::npos ? end : end - i))) break;
                i = end + 1;
            }
            console += "警告: kestrova.config.toml 不是 UTF-8 编码（第 " + std::to_string(line) +
                       " 行），[mirror] 表不会被读取，请另存为 UTF-8\n";
        }
    }
    // A file that is not UTF-8 still has its net line read; only a UTF-16 file is skipped.
    if (!edition && config && !utf16) {
        if (auto raw = config_net_value(*config)) {
            std::string v = normalized(*raw);
            if ((edition = choice(v))) {
                label = "配置文件 kestrova.config.toml";
            } else if (v != "auto") {
                console += "警告: kestrova.config.toml 中 net 值无法识别: " + escaped(v) + "\n";
            }
        }
    }
    // The cache must be valid UTF-8 and normalize to exactly cn or en; anything else, including
    // auto, falls through without a warning.
    if (!edition && cache && is_valid_utf8(*cache) && (edition = choice(normalized(*cache)))) {
        label = "自动探测缓存 net.edition";
    }
    // A proxy counts only when it is set, valid and not blank after trimming, and it then decides
    // domestic.
    if (!edition && proxy_index < 6) {
        auto text = variable_text(proxy);
        if (text && !normalized(*text).empty()) {
            edition = NetEdition::Domestic;
            label = "检测到 HTTP 代理，默认国内（运行期仍可回退）";
        }
    }
    if (!edition) {
        probed = true;
        // The result is international only when international alone is reachable; every other
        // combination, including neither, gives domestic.
        edition = international_reachable && !domestic_reachable ? NetEdition::International : NetEdition::Domestic;
        label = domestic_reachable && international_reachable ? "自动探测（两网均可达，默认国内）"
                : domestic_reachable                           ? "自动探测（仅国内可达）"
                : international_reachable                      ? "自动探测（仅国际可达）"
                                                               : "自动探测（均不可达，默认国内）";
    }
    console += std::string("[Quorrel] 网络偏好: ") + (*edition == NetEdition::Domestic ? "国内" : "国际") + "（" +
               label + "）\n";
    // The extra hint appears only when the probe ran and reached neither network.
    if (probed && !domestic_reachable && !international_reachable) {
        console += "[Quorrel] 提示: 网络探测失败（阿里云 / PyPI 均不可达），默认尝试国内网络。\n"
                   "若仍无法安装，请设置环境变量 KESTROVA_NET=cn 或 KESTROVA_NET=en 强制指定。\n";
    }

    // Capture starts after the expected text is built, so only what resolve_edition prints is
    // compared.
    ScopedConsoleCapture capture;
    bool probe_called = false;
    // The probe callback records that it was called and returns the fuzzed reachability.
    EditionDecision decision = resolve_edition(kExeDir, kDataDir, EditionOps{[&] {
                                                   probe_called = true;
                                                   return ProbeResult{domestic_reachable, international_reachable};
                                               }});
    if (decision.edition != *edition) fail("edition");
    if (decision.source.label() != label) fail("source label: " + std::string(decision.source.label()));
    if (probe_called != probed) fail("probe run when a setting decided, or skipped when none did");
    if (capture.text() != console) fail("console bytes:\n" + capture.text() + "expected:\n" + console);

    // The cache is written only after a probe that reached something.
    auto stored = read_file(kDataDir + L"\\net.edition");
    // A probe that reached something must store cn or en followed by a newline; in every other
    // case the cache must stay byte for byte as it was, or stay absent.
    if (probed && (domestic_reachable || international_reachable)) {
        if (stored.value_or("") != (*edition == NetEdition::Domestic ? "cn\n" : "en\n")) fail("cache not written");
    } else if (stored.has_value() != cache.has_value() || (cache && *stored != *cache)) {
        fail("cache changed without a probe");
    }
    return 0;
}
