// Four readers of text from outside, one target (the first byte picks):
//  - the lock reader answers as a line-by-line reading of the configure
//    check's rules does, and a BOM or CRLF line ends change nothing;
//  - a file URL made of a drive or UNC path decodes to that same path;
//  - the URL authority split returns a piece of the authority itself, and the
//    host split a piece of what it was given: neither reads past its text;
//  - a redirect's Location resolved against the https URL asked for: a
//    reference that names no scheme and no authority stays on the origin,
//    its fragment is kept, and the path it resolves to has no dot segments.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/file_url.hpp"
#include "conventions/lock_file.hpp"
#include "conventions/probe_address.hpp"
#include "conventions/url_reference.hpp"
#include "conventions/utf.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

// ---- the lock ----------------------------------------------------------------

// The configure check's reading (scripts/configure/check_lock.py, logical_lines and
// read_lock), kept apart from the launcher's: physical lines first, then
// joined; a line that ends in '\' and has no comment continues onto the next
// unless it is the last; a logical line names a requirement when its first
// non-blank character is not '-'.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool check_reads_a_requirement(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string_view::npos; from = at + 1) {
        lines.push_back(text.substr(from, at - from));
    }
    if (from < text.size()) lines.push_back(text.substr(from));
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t comment = std::string_view::npos;
        for (std::size_t k = 0; k < line.size() && comment == std::string_view::npos; ++k) {
            if (line[k] == '#' && (k == 0 || blank(line[k - 1]))) comment = k;
        }
        bool continues = comment == std::string_view::npos && !line.empty() && line.back() == '\\';
        joined += continues ? line.substr(0, line.size() - 1) : line.substr(0, comment);
        if (continues && i + 1 < lines.size()) continue;
        std::size_t first = 0;
        while (first < joined.size() && blank(joined[first])) ++first;
        if (first < joined.size() && joined[first] != '-') return true;
        joined.clear();
    }
    return false;
}

// The configure check's table (tests/lock_check_test.py) as far as it says
// what is a requirement line: the check and the launcher must agree on each.
constexpr std::string_view kHash = "--hash=sha256:946d195a0d259cbba61165e88e65941f16e9b36ea6ddb97f00452bae8b1287d3";
struct LockCase { std::string text; bool has_requirements; };
std::vector<LockCase> lock_table() {
    const std::string h(kHash);
    return {
        {"", false},
        {"# only comments\n#    uv export --format requirements.txt\n", false},
        {"idna==3.10 \\\n    " + h + "\n", true},
        {"\xEF\xBB\xBFidna==3.10 \\\r\n    " + h + "\r\n", true},
        {"idna==3.10 " + h + "\n" + h + "\n", true},
        {h + "\n", false},                                   // a lone --hash line
        {"--only-binary :all:\n", false},
        {"-e ./vendor/lib\n", false},
        {"--index-url https://example.invalid/simple\n", false},
        {"-r base.txt\n\n-c constraints.txt\n", false},
        {"idna==3.10 \\\n# via x\n", true},                  // continued onto a comment
        {"# a comment never continues \\\nidna==3.10\n", true},
        {"# a comment never continues \\\n--no-index\n", false},
        {"   \\\n   -e x\n", false},                          // continued into an option
        {"\\\n", false},
        {" \t\f\v\r\n\r\n", false},
        {"https://example.invalid/x.whl#sha256=00\n", true},  // '#' inside a word is no comment
        {"--only-binary=:all:#x \\\nidna==3.10\n", false},     // so the line continues into the option
        {"\xE3\x80\x80\n", true},                            // only ASCII white space is blank
        {"idna==3.10 \\", true},                              // the last line ends the requirement
        {"--no-index\nidna==3.10 " + h, true},
    };
}

void check_lock(std::string_view data) {
    // An exact-size copy, so that a read past the end is the sanitizer's to see.
    const std::unique_ptr<char[]> owned(new char[data.size()]);
    std::copy(data.begin(), data.end(), owned.get());
    const std::string_view text(owned.get(), data.size());

    const bool answer = lock_has_requirements(text);
    if (answer != check_reads_a_requirement(text)) fail("lock reader and configure check disagree");
    // One BOM is dropped, as a second one is not.
    if (!text.starts_with("\xEF\xBB\xBF") && lock_has_requirements("\xEF\xBB\xBF" + std::string(text)) != answer) {
        fail("a BOM changed the answer");
    }
    if (text.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        if (lock_has_requirements(crlf) != answer) fail("CRLF line ends changed the answer");
    }
}

// ---- file URLs -----------------------------------------------------------------

// The path a file: URL names, as uv turns it back: percent-escapes decoded as
// UTF-8, '/' as '\', "file:///C:/" a drive, "file://server/" a UNC share.
std::wstring path_of(std::string_view url) {
    if (!url.starts_with("file://")) fail("a file URL without its scheme");
    url.remove_prefix(7);
    std::string bytes;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size()) fail("a cut-off percent-escape");
            auto hex = [&](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                fail("a percent-escape not in upper-case hex");
            };
            bytes += static_cast<char>(hex(url[i + 1]) * 16 + hex(url[i + 2]));
            i += 2;
        } else if (c == '/') {
            bytes += '\\';
        } else {
            const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                    c == '-' || c == '.' || c == '_' || c == '~';
            // The drive's colon is the one reserved character left as it is.
            if (!unreserved && !(c == ':' && i == 2 && url.starts_with('/'))) fail("an unescaped reserved byte");
            bytes += c;
        }
    }
    const bool drive = bytes.size() >= 3 && bytes[0] == '\\' && bytes[2] == ':';
    return to_wide(drive ? bytes.substr(1) : "\\\\" + bytes);
}

// The file a path names, as Windows compares it here: either separator, lone
// surrogates as U+FFFD (what the URL carries for them).
std::wstring same_file_form(std::wstring_view path) {
    std::wstring out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto u = static_cast<std::uint32_t>(path[i]);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        if (high && i + 1 < path.size() && static_cast<std::uint32_t>(path[i + 1]) >= 0xDC00 &&
            static_cast<std::uint32_t>(path[i + 1]) <= 0xDFFF) {
            out += path[i];
            out += path[++i];
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += static_cast<wchar_t>(0xFFFD);
        } else {
            out += path[i] == L'/' ? L'\\' : path[i];
        }
    }
    return out;
}

wchar_t path_unit(FuzzedDataProvider& in, bool separators) {
    static constexpr wchar_t kInteresting[] = {L'a', L' ', L'%', L'#', L':', L'.', L'\x53D1', L'\xD83D',
                                               L'\xDE00', L'\\', L'/'};
    const wchar_t u = in.ConsumeBool() ? kInteresting[in.ConsumeIntegralInRange<std::size_t>(0, 10)]
                                       : static_cast<wchar_t>(in.ConsumeIntegralInRange<std::uint32_t>(1, 0xFFFF));
    // A server name holds no separator.
    return !separators && (u == L'\\' || u == L'/') ? L'a' : u;
}

std::wstring path_text(FuzzedDataProvider& in, std::size_t max, bool separators) {
    std::wstring text;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, max); n > 0 && in.remaining_bytes() > 0; --n) {
        text += path_unit(in, separators);
    }
    return text;
}

void check_file_url(FuzzedDataProvider& in) {
    // The launcher hands it absolute paths: a drive's or a UNC share's, with
    // or without the long-path prefix.
    std::wstring path;
    std::wstring plain;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
        case 1: {
            const wchar_t letter = static_cast<wchar_t>(L'A' + in.ConsumeIntegralInRange<int>(0, 25) +
                                                        (in.ConsumeBool() ? 32 : 0));
            plain = std::wstring(1, letter) + L":" + (in.ConsumeBool() ? L"\\" : L"/") + path_text(in, 40, true);
            path = in.ConsumeBool() ? LR"(\\?\)" + plain : plain;
            break;
        }
        default: {
            // A server's name holds no '?' and is not ".": \\?\ and \\.\ are
            // the long-path and device prefixes, not shares.
            std::wstring server = path_text(in, 12, false);
            std::replace(server.begin(), server.end(), L'?', L'a');
            if (server.empty() || server == L".") server = L"server";
            const std::wstring rest = server + L"\\" + path_text(in, 40, true);
            plain = LR"(\\)" + rest;
            path = in.ConsumeBool() ? LR"(\\?\UNC\)" + rest : plain;
            break;
        }
    }
    const std::string url = file_url(path);
    if (path_of(url) != same_file_form(plain)) {
        std::fprintf(stderr, "path:");
        for (wchar_t u : path) std::fprintf(stderr, " %04X", static_cast<unsigned>(u));
        std::fprintf(stderr, " plain:");
        for (wchar_t u : plain) std::fprintf(stderr, " %04X", static_cast<unsigned>(u));
        std::fprintf(stderr, "\nURL: %s\n", url.c_str());
        fail("a file URL names another file than its path");
    }
}

// ---- the URL authority ---------------------------------------------------------

void check_authority(std::string_view data) {
    const std::unique_ptr<char[]> owned(new char[data.size()]);
    std::copy(data.begin(), data.end(), owned.get());
    const std::string_view url(owned.get(), data.size());

    std::size_t start = url.find("://");
    start = start == std::string_view::npos ? 0 : start + 3;
    std::size_t end = url.find_first_of("/?#", start);
    if (end == std::string_view::npos) end = url.size();

    const std::string_view authority = url_authority_text(url);
    const char* first = authority.data();
    if (authority.empty()) {
        if (first != nullptr && (first < url.data() || first > url.data() + url.size())) fail("an empty authority outside the URL");
    } else {
        if (first < url.data() + start || first + authority.size() != url.data() + end) {
            fail("the authority is not the end of the URL's authority");
        }
        if (authority.find_first_of("@/?#") != std::string_view::npos) fail("user info or a path in the authority");
    }
    const std::string_view host = authority_host(authority);
    if (!host.empty() && (host.data() != authority.data() || host.size() > authority.size())) {
        fail("the host is not the start of its authority");
    }
}

// ---- a redirect's Location ------------------------------------------------------

std::string without(std::string text, std::string_view bytes) {
    for (char& c : text) {
        if (bytes.find(c) != std::string_view::npos) c = 'a';
    }
    return text;
}

bool has_dot_segment(std::string_view path) {
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t end = std::min(path.find('/', from), path.size());
        const std::string_view segment = path.substr(from, end - from);
        if (segment == "." || segment == "..") return true;
        from = end + 1;
    }
    return false;
}

void check_location(FuzzedDataProvider& in) {
    const std::string authority = without(in.ConsumeRandomLengthString(24), "/?#");
    const std::string path = in.ConsumeBool() ? "/" + without(in.ConsumeRandomLengthString(40), "?#") : "";
    const std::string base = "https://" + authority + path;
    const std::string data = in.ConsumeRemainingBytesAsString();
    const std::unique_ptr<char[]> owned(new char[data.size()]);
    std::copy(data.begin(), data.end(), owned.get());
    const std::string_view location(owned.get(), data.size());

    const std::string target = resolve_reference(base, location);
    // RFC 3986's reading of the reference, on its own: a scheme is what comes
    // before a ':' that precedes any '/', '?' or '#'.
    const std::size_t hash = location.find('#');
    const std::size_t first = location.find_first_of(":/?#");
    const bool names_scheme = first != std::string_view::npos && first > 0 && location[first] == ':';
    const bool names_authority = !names_scheme && location.starts_with("//");
    if (hash == std::string_view::npos) {
        if (target.find('#') != std::string::npos) fail("a fragment the Location did not give");
    } else if (!target.ends_with(location.substr(hash)) || target.find('#') + (location.size() - hash) != target.size()) {
        fail("the Location's fragment is not the target's");
    }
    if (names_scheme || names_authority) return;
    const std::string origin = "https://" + authority;
    if (!target.starts_with(origin) || (target.size() > origin.size() && std::string_view("/?#").find(
                                                                              target[origin.size()]) == std::string_view::npos)) {
        std::fprintf(stderr, "base: %s\nLocation: %.*s\ntarget: %s\n", base.c_str(), static_cast<int>(location.size()),
                     location.data(), target.c_str());
        fail("a relative Location left the origin");
    }
    const std::string_view target_path = std::string_view(target).substr(origin.size()).substr(
        0, std::string_view(target).substr(origin.size()).find_first_of("?#"));
    const std::string_view location_path = location.substr(0, location.find_first_of("?#"));
    if (!location_path.empty() && has_dot_segment(target_path)) fail("a dot segment left in the target's path");
    const std::string once = remove_dot_segments(path);
    if (remove_dot_segments(once) != once) fail("dot segments removed twice differ from once");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const LockCase& c : lock_table()) {
        if (lock_has_requirements(c.text) != c.has_requirements) fail("the lock reader differs from the check's table");
        if (check_reads_a_requirement(c.text) != c.has_requirements) fail("the lock model differs from the check's table");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            check_lock(rest);
            break;
        case 1: {
            FuzzedDataProvider in(data + 1, size - 1);
            check_file_url(in);
            break;
        }
        case 2:
            check_authority(rest);
            break;
        default: {
            FuzzedDataProvider in(data + 1, size - 1);
            check_location(in);
            break;
        }
    }
    return 0;
}
