/*
 * Computes SHA-256 with Windows CNG. create opens the SHA-256 algorithm provider and a hash object
 * from it, update feeds bytes into that object, and finish_hex completes it and writes the 32-byte
 * digest as hex. sha256_file_hex runs that sequence over a file in 64 KiB chunks. CNG reports
 * NTSTATUS values, which cng_error turns into LauncherErrors with the system's message.
 */
#include "platform/sha256.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "conventions/ascii.hpp"
#include "platform/cng_handle.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_resource.hpp"

namespace {

// CNG returns NTSTATUS values; the OS text comes from their Win32 twin.
LauncherError cng_error(NTSTATUS status) {
    using Fn = ULONG(WINAPI*)(NTSTATUS);
    // Looked up once and kept in a function-local static; when ntdll has no such export, the raw
    // NTSTATUS goes to os_error as it is.
    static auto to_dos = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError")));
    return os_error(to_dos ? to_dos(status) : static_cast<std::uint32_t>(status));
}

struct HashKind {
    using Handle = BCRYPT_HASH_HANDLE;
    static Handle none() { return nullptr; }
    static void release(Handle h) { BCryptDestroyHash(h); }
};

}  // namespace

// Members end in reverse order: the hash before the algorithm it came from.
struct Sha256::Handles {
    CngAlgorithm algorithm;
    UniqueResource<HashKind> hash;
};

Sha256::Sha256(std::unique_ptr<Handles> h) : handles_(std::move(h)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Result<Sha256> Sha256::create() {
    auto h = std::make_unique<Handles>();
    // CNG returns 0 on success; any other status is an error.
    if (NTSTATUS st = BCryptOpenAlgorithmProvider(h->algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0); st != 0) {
        return std::unexpected(cng_error(st));
    }
    if (NTSTATUS st = BCryptCreateHash(h->algorithm.get(), h->hash.put(), nullptr, 0, nullptr, 0, 0); st != 0) {
        return std::unexpected(cng_error(st));
    }
    return Sha256(std::move(h));
}

Status Sha256::update(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        // BCryptHashData takes a ULONG length, so larger spans go in pieces of at most 2^30 bytes;
        // 3 GiB takes three calls.
        ULONG n = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
        auto* data = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
        if (NTSTATUS st = BCryptHashData(handles_->hash.get(), data, n, 0); st != 0)
            return std::unexpected(cng_error(st));
        bytes = bytes.subspan(n);
    }
    return {};
}

Result<std::string> Sha256::finish_hex() {
    unsigned char digest[32];
    if (NTSTATUS st = BCryptFinishHash(handles_->hash.get(), digest, sizeof digest, 0); st != 0) {
        return std::unexpected(cng_error(st));
    }
    std::string hex;
    // Two digits per byte, so the 32 digest bytes give 64 characters.
    for (unsigned char b : digest) append_hex(hex, b, 2);
    return hex;
}

Result<std::string> sha256_file_hex(const std::wstring& path) {
    auto file = File::open_read(path);
    if (!file) return std::unexpected(file.error());
    auto hash = Sha256::create();
    if (!hash) return std::unexpected(hash.error());
    std::vector<std::byte> chunk(1 << 16);
    for (;;) {
        auto n = file->read(chunk);
        if (!n) return std::unexpected(n.error());
        // A read of 0 marks the end of the file; an empty file feeds no data and yields the digest
        // of empty input.
        if (*n == 0) break;
        if (auto u = hash->update(std::span(chunk).first(*n)); !u) return std::unexpected(u.error());
    }
    return hash->finish_hex();
}
