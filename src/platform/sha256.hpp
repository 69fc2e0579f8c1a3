#pragma once
// SHA-256 on CNG, incremental and over a file.
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "conventions/launcher_error.hpp"

// An incremental SHA-256 on CNG.
class Sha256 {
public:
    static Result<Sha256> create();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    Status update(std::span<const std::byte> bytes);
    // 64 lower-case hex digits; the object is spent afterwards.
    Result<std::string> finish_hex();

    struct Handles;

private:
    explicit Sha256(std::unique_ptr<Handles> h);
    std::unique_ptr<Handles> handles_;
};

// SHA-256 of a file's content as 64 lower-case hex digits, read in chunks.
Result<std::string> sha256_file_hex(const std::wstring& path);
