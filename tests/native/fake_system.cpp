// Environment, process, console and error texts of the native build.
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <map>
#include <thread>

#include "conventions/os_error_text.hpp"
#include "conventions/utf.hpp"
#include "native/fake_platform.hpp"
#include "platform/child_process.hpp"
#include "platform/command_line.hpp"
#include "platform/console.hpp"
#include "platform/console_control.hpp"
#include "platform/environment.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/text_case.hpp"

namespace {

// Folds only ASCII a to z. Every other character is returned unchanged.
wchar_t upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Orders names through compare_env_names, so "Path" and "PATH" are one key. insert_or_assign keeps
// the spelling stored first and replaces only the value.
struct NameLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return compare_env_names(a, b) < 0; }
};

std::map<std::wstring, std::wstring, NameLess>& variables() {
    static std::map<std::wstring, std::wstring, NameLess> all;
    return all;
}

}  // namespace

namespace fake_platform {

std::string& stderr_bytes() {
    static std::string bytes;
    return bytes;
}

std::vector<std::string>& stderr_writes() {
    static std::vector<std::string> writes;
    return writes;
}

void set_env(const std::wstring& name, const std::optional<std::wstring>& value) {
    if (value) {
        variables().insert_or_assign(name, *value);
    } else {
        variables().erase(name);
    }
}

}  // namespace fake_platform

// Ordinal comparison after upper-casing, as CompareStringOrdinal ignores
// case (ASCII letters suffice for the names the launcher uses).
int compare_env_names(std::wstring_view a, std::wstring_view b) {
    // Compares upper-cased code units, then lengths: "path" against "PATH" gives 0, and "PAT"
    // against "PATH" gives -1 as the shorter.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        auto x = static_cast<std::uint32_t>(upper(a[i])), y = static_cast<std::uint32_t>(upper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<std::wstring> environment_entries() {
    std::vector<std::wstring> entries;
    // Produces NAME=value strings in the map's case-insensitive name order, with names as stored.
    for (const auto& [name, value] : variables()) entries.push_back(name + L"=" + value);
    return entries;
}

std::optional<std::wstring> env_var_name(const wchar_t* name) {
    // Returns the stored spelling, so querying "PATH" after setting "Path" gives "Path".
    auto it = variables().find(name);
    if (it == variables().end()) return std::nullopt;
    return it->first;
}

std::optional<std::wstring> env_var_wide(const wchar_t* name) {
    auto it = variables().find(name);
    if (it == variables().end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> env_var(const wchar_t* name) {
    auto value = env_var_wide(name);
    if (!value) return std::nullopt;
    return to_utf8_strict(*value);
}

// ASCII letters only; the tables that need more script the seam.
Result<std::wstring> upper_case_invariant(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = upper(c);
    return out;
}

// Fixed answers, the same in every test.
Result<std::wstring> executable_path() { return std::wstring(L"D:\\Quorrel\\Quorrel.exe"); }
std::uint32_t current_process_id() { return 4242; }
void sleep_milliseconds(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
void exit_process(std::uint32_t code) {
    // Flushes the C streams before exiting, so buffered output reaches them first.
    std::fflush(nullptr);
    std::exit(static_cast<int>(code));
}

std::vector<std::wstring> own_arguments() { return {}; }

// Feeds both records. ScopedConsoleCapture drains the per-write list and clears the byte string.
void write_stderr(std::string_view utf8) {
    fake_platform::stderr_bytes().append(utf8);
    fake_platform::stderr_writes().emplace_back(utf8);
}

// The system's texts for the codes the tests meet; others have none.
std::wstring system_message(std::uint32_t code) {
    // Texts end in CRLF as system messages do, which os_error_text trims. Any other code gets an
    // empty text and so takes os_error_text's fallback.
    switch (code) {
        case 2: return L"File not found.\r\n";
        case 3: return L"Path not found.\r\n";
        case 5: return L"Access denied.\r\n";
        case 87: return L"Invalid parameter.\r\n";
        case 145: return L"Directory not empty.\r\n";
        case 183: return L"File already exists.\r\n";
        default: return L"";
    }
}

LauncherError os_error(std::uint32_t code) { return LauncherError::os(code, os_error_text(code, system_message(code))); }

// No child ever starts, and the error is a plain message rather than an OS code.
Result<std::uint32_t> run_child_process(const ChildProcess&) {
    return std::unexpected(LauncherError::message("the native build starts no processes"));
}
