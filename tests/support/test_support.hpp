#pragma once
// Helpers shared by the test programs (which run under Wine).
#include <string>

// A fresh, empty directory that is removed with its contents at the end.
class TempDir {
public:
    // Under `base` (a Windows path), or under the build tree when empty.
    explicit TempDir(const std::wstring& base = L"");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const;

private:
    std::wstring path_;
};

// A host path as Wine sees it: "Z:" and backslashes.
std::wstring wine_path(const std::string& host_path);
// The build tree, as a Windows path.
std::wstring build_dir();

// Runs `body` with standard error redirected to a new file and returns the
// bytes written to it.
template <typename F>
std::string capture_stderr_bytes(F&& body);
std::string capture_stderr_bytes_impl(void (*thunk)(void*), void* context);
template <typename F>
std::string capture_stderr_bytes(F&& body) {
    return capture_stderr_bytes_impl([](void* c) { (*static_cast<F*>(c))(); }, &body);
}

// Writes bytes to a file, failing the test on error.
void put_file(const std::wstring& path, const std::string& bytes);
