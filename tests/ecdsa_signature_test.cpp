/*
 * Checks p256_signature_from_der, which turns a DER SEQUENCE of two INTEGERs into a 64-byte raw
 * signature, with r in bytes 0 to 31 and s in bytes 32 to 63, or else gives a result that tests
 * false. The helpers build the input bytes by hand: sequence wraps two values in 0x02 tags with
 * one-byte lengths inside a 0x30 tag, and with_zero adds the leading zero that a positive value
 * with its top bit set needs. The first test accepts minimal encodings and the second refuses
 * every malformed one in its table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conventions/ecdsa_signature.hpp"

namespace {

// Each int is narrowed to char, so values from 0x80 to 0xFF become the intended byte even where
// char is signed.
std::string bytes(const std::vector<int>& v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

// r = 1..32 (0x01 0x02 ... 0x20), s = 0x80 followed by 31 bytes of 0x11.
std::vector<int> r32() {
    std::vector<int> r;
    for (int i = 1; i <= 32; ++i) r.push_back(i);
    return r;
}
std::vector<int> s_high() {
    std::vector<int> s{0x80};
    for (int i = 1; i < 32; ++i) s.push_back(0x11);
    return s;
}
std::string sequence(const std::vector<int>& r, const std::vector<int>& s) {
    // Lengths are written in one-byte short form only, so this helper suits bodies of at most 127
    // bytes; r32 with a padded s gives 2+32+2+33 = 69.
    std::vector<int> body{0x02, static_cast<int>(r.size())};
    body.insert(body.end(), r.begin(), r.end());
    body.push_back(0x02);
    body.push_back(static_cast<int>(s.size()));
    body.insert(body.end(), s.begin(), s.end());
    std::vector<int> all{0x30, static_cast<int>(body.size())};
    all.insert(all.end(), body.begin(), body.end());
    return bytes(all);
}
// Taken by value, so the caller's vector is left unchanged; s_high grows from 32 to 33 bytes this
// way.
std::vector<int> with_zero(std::vector<int> v) {
    v.insert(v.begin(), 0);
    return v;
}

TEST(P256SignatureFromDer, TakesTheOneEncodingOfTwoPositiveIntegers) {
    // The padded s is 33 bytes in DER, yet only its 32 value bytes land at offsets 32 to 63.
    auto raw = p256_signature_from_der(sequence(r32(), with_zero(s_high())));
    ASSERT_TRUE(raw);
    for (int i = 0; i < 32; ++i) EXPECT_EQ((*raw)[i], i + 1);
    EXPECT_EQ((*raw)[32], 0x80);
    EXPECT_EQ((*raw)[63], 0x11);
    // Short values are right-aligned.
    auto small = p256_signature_from_der(sequence({0x05}, {0x7F}));
    ASSERT_TRUE(small);
    EXPECT_EQ((*small)[31], 0x05);
    EXPECT_EQ((*small)[0], 0x00);
    EXPECT_EQ((*small)[63], 0x7F);
}

TEST(P256SignatureFromDer, RefusesEverythingElse) {
    // 33 bytes without a leading zero, so the value is too large for a 32-byte slot rather than
    // merely padded.
    std::vector<int> r33 = r32();
    r33.push_back(1);
    // Each row breaks one rule: 0x31 is a SET tag, "trailing byte inside" declares a 7-byte body
    // where the two integers take 6, long form 0x81 is used for a length under 128, and the last
    // row's s claims 5 bytes with only 1 left.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not a sequence", "\x31\x06\x02\x01\x01\x02\x01\x01"},
        {"a byte after the sequence", sequence({1}, {1}) + std::string(1, '\0')},
        {"trailing byte inside", bytes({0x30, 0x07, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01, 0x00})},
        {"long-form length", bytes({0x30, 0x81, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01})},
        {"negative r", sequence({0x80}, {1})},
        {"high s without its zero", sequence(r32(), s_high())},
        {"needless leading zero", sequence({0x00, 0x01}, {1})},
        {"zero r", sequence({0x00}, {1})},
        {"zero s", sequence({1}, {0x00})},
        {"r of 33 bytes", sequence(r33, {1})},
        {"empty integer", bytes({0x30, 0x05, 0x02, 0x00, 0x02, 0x01, 0x01})},
        {"one integer", bytes({0x30, 0x03, 0x02, 0x01, 0x01})},
        {"three integers", bytes({0x30, 0x09, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01})},
        {"not an integer", bytes({0x30, 0x06, 0x04, 0x01, 0x01, 0x02, 0x01, 0x01})},
        {"integer past the sequence", bytes({0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x05, 0x01})},
    };
    for (const auto& [what, der] : cases) EXPECT_FALSE(p256_signature_from_der(der)) << what;
}

}  // namespace
