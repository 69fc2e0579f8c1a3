/*
 * Tests sha256_file_hex and the streaming Sha256 object against known digests given as lowercase
 * hex.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/sha256.hpp"
#include "support/test_support.hpp"

TEST(Sha256File, KnownDigests) {
    struct Case {
        const char* name;
        std::string content;
        const char* hex;
    };
    const std::vector<Case> cases = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Many 64 KiB chunks and a partial one.
        {"a million a", std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // One file is rewritten for each case, so each digest is read from freshly written content.
    TempDir dir;
    for (const auto& c : cases) {
        put_file(dir / L"f", c.content);
        auto digest = sha256_file_hex(dir / L"f");
        ASSERT_TRUE(digest) << c.name;
        EXPECT_EQ(*digest, c.hex) << c.name;
    }
}

// A missing file comes back as the OS file-not-found error itself, compared by value.
TEST(Sha256File, MissingFileIsTheOsError) {
    TempDir dir;
    auto digest = sha256_file_hex(dir / L"absent");
    ASSERT_FALSE(digest);
    EXPECT_EQ(digest.error(), os_error(kErrorFileNotFound));
}

TEST(Sha256Stream, PiecesOfAnySizeGiveTheWholeDigest) {
    auto hash = Sha256::create();
    ASSERT_TRUE(hash);
    std::string million(1'000'000, 'a');
    auto bytes = std::as_bytes(std::span(million));
    // Piece sizes grow as 1, 4, 13, 40, 121, each step times three plus one. min clips the last
    // piece to the bytes left, so pieces of many sizes cover all 1,000,000 bytes.
    for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 + 1) {
        ASSERT_TRUE(hash->update(bytes.subspan(at, std::min(step, bytes.size() - at))));
    }
    // value_or("") makes a failed finish show up as a digest mismatch rather than a crash.
    EXPECT_EQ(hash->finish_hex().value_or(""), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
