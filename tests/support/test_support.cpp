/*
 * Builds the Windows-side paths the tests use and temporary directories under them, each named by
 * process id, a counter and the tick count, and removed with its contents on destruction.
 */
#include "support/test_support.hpp"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;

std::wstring wine_path(const std::string& host_path) {
    std::wstring out = L"Z:";
    // Each byte becomes one wide character and '/' becomes '\\', so "/b/x" gives "Z:\\b\\x".
    for (char c : host_path) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring build_dir() { return wine_path(KESTROVA_BUILD_DIR); }

TempDir::TempDir(const std::wstring& base) {
    static std::atomic<unsigned> counter{0};
    std::wstring root = base.empty() ? build_dir() + L"\\tmp" : base;
    path_ = root + L"\\t" + std::to_wstring(current_process_id()) + L"-" + std::to_wstring(counter++) + L"-" +
            std::to_wstring(GetTickCount64());
    if (!create_directories(path_)) throw std::runtime_error("cannot create temp dir");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files left by a test must not keep the folder alive.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // Errors go into ec rather than being thrown, since a destructor must not throw; a folder that
    // cannot be removed is simply left behind.
    fs::remove_all(path_, ec);
}

std::wstring TempDir::operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

void put_file(const std::wstring& path, const std::string& bytes) {
    if (!write_file(path, bytes)) throw std::runtime_error("cannot write test file");
}
