#include "platform/sha256.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "platform/os_error.hpp"

namespace {

// CNG returns NTSTATUS values; the OS text comes from their Win32 twin.
LauncherError cng_error(NTSTATUS status) {
    using Fn = ULONG(WINAPI*)(NTSTATUS);
    static auto to_dos = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError")));
    return os_error(to_dos ? to_dos(status) : static_cast<std::uint32_t>(status));
}

class Algorithm {
public:
    ~Algorithm() {
        if (h_) BCryptCloseAlgorithmProvider(h_, 0);
    }
    BCRYPT_ALG_HANDLE* out() { return &h_; }
    BCRYPT_ALG_HANDLE get() const { return h_; }

private:
    BCRYPT_ALG_HANDLE h_ = nullptr;
};

class Hash {
public:
    ~Hash() {
        if (h_) BCryptDestroyHash(h_);
    }
    BCRYPT_HASH_HANDLE* out() { return &h_; }
    BCRYPT_HASH_HANDLE get() const { return h_; }

private:
    BCRYPT_HASH_HANDLE h_ = nullptr;
};

}  // namespace

Result<std::string> sha256_file_hex(const std::wstring& path) {
    auto file = File::open_read(path);
    if (!file) return std::unexpected(file.error());
    Algorithm algorithm;
    if (NTSTATUS st = BCryptOpenAlgorithmProvider(algorithm.out(), BCRYPT_SHA256_ALGORITHM, nullptr, 0); st != 0) {
        return std::unexpected(cng_error(st));
    }
    Hash hash;
    if (NTSTATUS st = BCryptCreateHash(algorithm.get(), hash.out(), nullptr, 0, nullptr, 0, 0); st != 0) {
        return std::unexpected(cng_error(st));
    }
    std::vector<std::byte> chunk(1 << 16);
    for (;;) {
        auto n = file->read(chunk);
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        if (NTSTATUS st = BCryptHashData(hash.get(), reinterpret_cast<PUCHAR>(chunk.data()), static_cast<ULONG>(*n), 0);
            st != 0) {
            return std::unexpected(cng_error(st));
        }
    }
    unsigned char digest[32];
    if (NTSTATUS st = BCryptFinishHash(hash.get(), digest, sizeof digest, 0); st != 0) {
        return std::unexpected(cng_error(st));
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}
