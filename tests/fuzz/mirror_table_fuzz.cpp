// The [mirror] table reader over hostile files, and over valid tables
// written in every way the reader accepts. Checked against the rules as
// written here: every warning is one plain line that shows no user info; a
// table that comes back is whole and usable; a table written from known
// values comes back as exactly those values, with no warning, and the `net`
// line scan never reads a key of the table.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "conventions/control_escape.hpp"
#include "network/config_file.hpp"
#include "network/mirror_config.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "property failed: %s\n", what.c_str());
    std::abort();
}

void check_warnings(const MirrorTableRead& read) {
    for (const std::string& w : read.warnings) {
        if (has_controls(w)) fail("a warning holds a control: " + w);
        if (!w.starts_with("警告: kestrova.config.toml ")) fail("a warning of another form: " + w);
        for (std::size_t at = w.find('@'); at != std::string::npos; at = w.find('@', at + 1)) {
            if (at < 3 || w.compare(at - 3, 3, "***") != 0) fail("a warning shows user info: " + w);
        }
    }
}

void check_usable(const MirrorSet& set) {
    if (set.uv_download_bases.empty()) fail("a table without bases");
    for (const auto& url : set.uv_download_bases) {
        if (mirror_url_fault(url)) fail("an unusable base: " + url);
    }
    if (mirror_url_fault(set.pypi_index_url)) fail("an unusable index");
    if (mirror_url_fault(set.python_install_mirror_url)) fail("an unusable Python mirror");
    if (set.display_label.empty() || has_controls(set.display_label)) fail("a bad label");
}

// Text that needs no escape in either string form: URL characters.
std::string url_text(FuzzedDataProvider& in) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789-._~/%:@?=&+";
    std::string host = "h";
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 8); n > 0; --n) {
        host += "abcdefghij0123456789-."[in.ConsumeIntegralInRange<std::size_t>(0, 21)];
    }
    std::string path;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 24); n > 0; --n) {
        path += kChars[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kChars - 2)];
    }
    const bool https = in.ConsumeBool();
    std::string user;
    if (https && in.ConsumeBool()) user = "bot:t%40k@";
    // A path '@' would be read as the end of user info: keep them apart.
    if (!user.empty()) {
        for (char& c : path) c = c == '@' ? '_' : c;
    }
    return std::string(https ? "https://" : "http://") + user + host + "/" + path;
}

std::string quoted(FuzzedDataProvider& in, const std::string& text) {
    if (text.find('\'') == std::string::npos && in.ConsumeBool()) return "'" + text + "'";
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void round_trip(FuzzedDataProvider& in) {
    const std::string nl = in.ConsumeBool() ? "\r\n" : "\n";
    const std::string blank = in.ConsumeBool() ? " \t" : "";
    MirrorSet want;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, 3); n > 0; --n) {
        want.uv_download_bases.push_back(url_text(in));
    }
    want.pypi_index_url = url_text(in);
    want.python_install_mirror_url = url_text(in);
    const bool has_label = in.ConsumeBool();
    want.display_label = has_label ? std::string("公司 A\"b\\x41c") : std::string(kCompanyDefaultLabel);
    const int fallback = in.ConsumeIntegralInRange(0, 2);  // absent, false, true
    want.builtin_fallback = fallback == 2;

    std::vector<std::string> lines;
    const bool single = want.uv_download_bases.size() == 1 && in.ConsumeBool();
    if (single) {
        lines.push_back("uv" + blank + "=" + blank + quoted(in, want.uv_download_bases[0]));
    } else {
        std::string array = "uv = [" + nl;
        for (const auto& base : want.uv_download_bases) array += "  " + quoted(in, base) + ", # base" + nl;
        lines.push_back(array + "]");
    }
    lines.push_back("index = " + quoted(in, want.pypi_index_url) + blank + "# the index");
    lines.push_back("\"python\" = " + quoted(in, want.python_install_mirror_url));
    if (has_label) lines.push_back("label = " + quoted(in, want.display_label));
    if (fallback) lines.push_back(std::string("fallback = ") + (fallback == 2 ? "true" : "false"));
    // The keys in any order.
    for (std::size_t i = lines.size(); i > 1; --i) {
        std::swap(lines[i - 1], lines[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
    }
    std::string file = in.ConsumeBool() ? "\xEF\xBB\xBF" : "";
    file += "# settings" + nl + "[network]" + nl;
    // Values of other tables that run over lines and hold the table's header
    // or a `net` line as text: none of it is read.
    static const char* const kOverLines[] = {
        "notes = \"\"\"\n[mirror]\nnet = \"cn\"\n\"\"\"",
        "notes = \'\'\'\n[mirror]\nuv = 1\n\'\'\'\'",
        "pkgs = [\n  [\"mirror\", 1], # ]\n  [\"mirror\"],\n  { a = \"]\" },\n]",
    };
    const std::size_t over = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kOverLines));
    if (over < std::size(kOverLines)) file += kOverLines[over] + nl;
    file += "net = \"en\"" + nl + nl + "[ mirror ]" + blank + "# ours" + nl;
    for (const auto& line : lines) file += blank + line + nl;
    if (in.ConsumeBool()) file += "[tools]" + nl + "uv = 1" + nl;

    const MirrorTableRead read = read_mirror_table(file);
    if (!read.warnings.empty()) fail("a valid table warned: " + read.warnings.front() + "\n" + file);
    if (!read.set) fail("a valid table was not read:\n" + file);
    const MirrorSet& got = *read.set;
    if (got.uv_download_bases != want.uv_download_bases || got.pypi_index_url != want.pypi_index_url ||
        got.python_install_mirror_url != want.python_install_mirror_url ||
        got.display_label != want.display_label || got.builtin_fallback != want.builtin_fallback) {
        fail("a table came back changed:\n" + file);
    }
    if (config_net_value(file) != std::optional<std::string>("en")) fail("net misread beside the table:\n" + file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        round_trip(in);
        return 0;
    }
    const std::string file = in.ConsumeRemainingBytesAsString();
    const MirrorTableRead read = read_mirror_table(file);
    check_warnings(read);
    if (read.set) {
        if (!read.warnings.empty()) fail("a table came back with warnings");
        check_usable(*read.set);
    }
    if (read_mirror_table(file).warnings != read.warnings) fail("two reads differ");
    return 0;
}
