// tests/support's helpers over the in-memory files and environment.
#include "support/test_support.hpp"

#include <stdexcept>
#include <utility>

#include "native/fake_platform.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "support/scoped_env.hpp"

// Maps a host path under Z: byte by byte, so "/tmp/x" becomes Z:\tmp\x. Each byte is widened on
// its own, not decoded as UTF-8.
std::wstring wine_path(const std::string& host_path) {
    std::wstring out = L"Z:";
    for (char c : host_path) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring build_dir() { return L"B:\\build"; }

TempDir::TempDir(const std::wstring& base) {
    static unsigned counter = 0;
    std::wstring root = base.empty() ? build_dir() + L"\\tmp" : base;
    // A process-wide counter names t0, t1 and so on under the root, so directories from one run do
    // not collide.
    path_ = root + L"\\t" + std::to_wstring(counter++);
    if (!create_directories(path_)) throw std::runtime_error("cannot create temp dir");
}

TempDir::~TempDir() {
    // Deepest first: a listing never holds a directory's own parent.
    auto remove_tree = [](auto& self, const std::wstring& dir) -> void {
        // A directory that cannot be listed is treated as empty, and delete errors are ignored.
        for (const auto& e : list_directory(dir).value_or(std::vector<DirectoryEntry>{})) {
            std::wstring p = dir + L"\\" + e.name;
            if (e.is_directory()) self(self, p);
            (void)delete_by_handle(p);
        }
    };
    remove_tree(remove_tree, path_);
    (void)delete_by_handle(path_);
}

std::wstring TempDir::operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

void put_file(const std::wstring& path, const std::string& bytes) {
    if (!write_file(path, bytes)) throw std::runtime_error("cannot write test file");
}

// Saves the current value, or its absence, before setting the new one. The destructor puts it
// back, removing the variable when it was absent.
ScopedEnv::ScopedEnv(std::wstring name, std::optional<std::wstring> value)
    : name_(std::move(name)), saved_(env_var_wide(name_.c_str())) {
    fake_platform::set_env(name_, value);
}

ScopedEnv::~ScopedEnv() { fake_platform::set_env(name_, saved_); }
