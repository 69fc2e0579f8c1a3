// The feed's signature under CNG, with a vector openssl made:
//   openssl ecparam -name prime256v1 -genkey -noout -out k.pem
//   openssl dgst -sha256 -sign k.pem -out feed.sig feed
// (the private key was thrown away).
#include <gtest/gtest.h>

#include <string>

#include "network/update_signature.hpp"

namespace {

const std::string kFeed = "app = \"quorrel\"\nversion = \"0.2.0\"\n";
const std::string kTeam =
    "4543533120000000"
    "888a2d8dd74f89d71f29313324b4c3522f48e6dfe70cb672a976ba188d2e777f"
    "687d4e1539788dcf372fe94ae47e31879e777f27b6f06ef8f5df8e3d7b5858f4";
const std::string kOther =
    "4543533120000000"
    "1a39ea66152d2a44ccf6ceb2c86044934147a1389a7a0c6b6dbeac7b18a9ce2d"
    "52e5f99761a8a42da005e64a0228c4080bfb09f439786ff9610f1311c829f5f0";

std::string from_hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

const std::string kSignature = from_hex(
    "304502207e221a8a6219e9e98f75893f22494f2817a2fcaa59ee48fc7651ea1f2ab4131c022100ccfb1d09192624c21f4e6ec0b8059e7bad5f"
    "066fe219ca265a4fc46c861aac91");

TEST(FeedSignature, SignedByAnyBakedKey) {
    EXPECT_TRUE(feed_signed_by_team(kFeed, kSignature, kTeam));
    // Rolled over: the old key still listed beside the new.
    EXPECT_TRUE(feed_signed_by_team(kFeed, kSignature, kOther + " " + kTeam));
}

TEST(FeedSignature, RefusesEveryOtherCase) {
    std::string flipped = kSignature;
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    const struct {
        const char* what;
        std::string feed, signature, keys;
    } cases[] = {
        {"another key", kFeed, kSignature, kOther},
        {"other bytes", kFeed + " ", kSignature, kTeam},
        {"a CRLF copy", "app = \"quorrel\"\r\nversion = \"0.2.0\"\r\n", kSignature, kTeam},
        {"no signature", kFeed, "", kTeam},
        {"a changed signature", kFeed, flipped, kTeam},
        {"not DER", kFeed, kSignature.substr(0, kSignature.size() - 1), kTeam},
        {"no key", kFeed, kSignature, ""},
        {"a key CNG refuses", kFeed, kSignature, "45435331200000"},
    };
    for (const auto& c : cases) EXPECT_FALSE(feed_signed_by_team(c.feed, c.signature, c.keys)) << c.what;
}

}  // namespace
