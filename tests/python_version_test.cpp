/*
 * Tests parse_python_version, compare_python_versions and normalized_python_version against the
 * PEP 440 version grammar. Fixed tables check strict ordering, spellings that must compare equal,
 * normal forms, and texts that must be refused, with pep440_model::key agreeing on each refusal. A
 * seeded generator then builds thousands of valid spellings. The parser's ordering must match the
 * ordering of the model's keys, and each normalized form must parse back to an equal version.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conventions/python_version.hpp"
#include "support/pep440_model.hpp"

namespace {

// Parses both texts and reports the pair on a parse failure before comparing. Callers pass only
// texts meant to parse.
std::strong_ordering order(const std::string& a, const std::string& b) {
    auto va = parse_python_version(a);
    auto vb = parse_python_version(b);
    EXPECT_TRUE(va && vb) << a << " / " << b;
    return compare_python_versions(*va, *vb);
}

// Only neighbours are checked, in both directions. The list encodes the grammar's order: a dev
// release sits below its alphas, "1.0" below "1.0+abc.5", the numeric local "+5" above the
// alphanumeric "+abc.7", post releases above local labels, and epoch 2 above every version without
// an epoch.
TEST(PythonVersion, AscendingListIsStrictlyOrdered) {
    // Every version below sorts before the next one.
    const std::vector<std::string> ascending = {
        "1.0.dev456", "1.0a1",        "1.0a2.dev456", "1.0a12.dev456", "1.0a12",       "1.0b1.dev456",
        "1.0b2",      "1.0b2.post345.dev456", "1.0b2.post345", "1.0rc1.dev456", "1.0rc1",       "1.0",
        "1.0+abc.5",  "1.0+abc.7",    "1.0+5",        "1.0.post456.dev34", "1.0.post456", "1.0.15",
        "1.1.dev1",   "1.2+123abc",   "1.2+1234.abc", "1.2+123456",   "2!0.1",        "2!1.0a1"};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_EQ(order(ascending[i], ascending[i + 1]), std::strong_ordering::less)
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_EQ(order(ascending[i + 1], ascending[i]), std::strong_ordering::greater);
    }
}

// Pairs that differ only in spelling: a leading "v", trailing zero segments, other pre, post and
// dev words, implicit numbers, leading zeros, an explicit zero epoch, case, surrounding white
// space, and "_" or "-" separators.
TEST(PythonVersion, EqualSpellings) {
    const std::vector<std::pair<std::string, std::string>> equal = {
        {"1.0", "1.0.0"},         {"1.0", "v1.0"},          {"1.0a1", "1.0.alpha.1"}, {"1.0b", "1.0-beta0"},
        {"1.0rc1", "1.0c1"},      {"1.0rc1", "1.0pre1"},    {"1.0rc1", "1.0preview1"}, {"1.0.post1", "1.0-1"},
        {"1.0.post1", "1.0r1"},   {"1.0.post1", "1.0rev1"}, {"1.0.post0", "1.0post"},  {"1.0.dev0", "1.0-dev"},
        {"1.0+ab.1", "1.0+AB-01"}, {"0!1.0", "1.0"},        {"01.002", "1.2"},         {" 1.0\n", "1.0"},
        {"1.0A1", "1.0a1"},       {"1.0a1_post_2", "1.0a1.post2"}};
    for (const auto& [a, b] : equal) EXPECT_EQ(order(a, b), std::strong_ordering::equal) << a << " == " << b;
}

// The normal form lowercases, drops "v" and leading zeros, and spells pre-releases as a, b or rc.
// It turns "-1" into ".post1", gives a bare dev the number 0, and joins local segments with dots.
TEST(PythonVersion, NormalizedForms) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"V1.0-Alpha.1", "1.0a1"},  {"1.0-1", "1.0.post1"},  {"2!01.0.dev", "2!1.0.dev0"},
        {"1.0+Ubuntu-1", "1.0+ubuntu.1"}, {"0.1.0", "0.1.0"}, {"1.0c2", "1.0rc2"}};
    for (const auto& [text, normal] : cases) {
        auto v = parse_python_version(text);
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(normalized_python_version(*v), normal);
    }
}

TEST(PythonVersion, RefusedTexts) {
    for (const char* text : {"", "v", "1.", "1..0", ".1", "1.0-", "1.0+", "1.0+a..b", "1.0 a1", "1.0alpha1beta",
                             "1!", "!1", "1.0.dev1.post1", "1.0-beta--", "0.4.2-beta1x", "1.0+a+b", "1,0",
                             "1.0\xc2\xa0", "latest", "1.0+_a"}) {
        EXPECT_FALSE(parse_python_version(text)) << '"' << text << '"';
        // The second model must refuse each text too, so both grammars agree on what is invalid.
        EXPECT_EQ(pep440_model::key(text).has_value(), parse_python_version(text).has_value()) << text;
    }
}

// Builds versions from the grammar's pieces, spelled every way it allows.
std::string random_version(std::mt19937& rng) {
    // Picks one entry of the list uniformly.
    auto pick = [&](std::initializer_list<const char*> xs) {
        return std::string(*(xs.begin() + std::uniform_int_distribution<std::size_t>(0, xs.size() - 1)(rng)));
    };
    // True with the given percent chance, from a draw of 0 to 99.
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    // Leading zeros are included so both parsers must treat "01" and "1" alike.
    auto number = [&] { return pick({"0", "1", "2", "00", "01", "10", "9"}); };
    std::string v;
    if (chance(10)) v += "v";
    if (chance(10)) v += number() + "!";
    v += number();
    // Zero to three further release segments follow the first.
    for (int n = std::uniform_int_distribution<int>(0, 3)(rng); n > 0; --n) v += "." + number();
    if (chance(40)) {
        // Each separator choice includes none, so forms such as "1.0a1", "1.0.alpha-1" and
        // "1.0_RC" all arise.
        v += pick({"", ".", "-", "_"}) + pick({"a", "alpha", "b", "beta", "c", "rc", "pre", "preview", "RC"});
        if (chance(70)) v += pick({"", ".", "-", "_"}) + number();
    }
    if (chance(30)) {
        if (chance(30)) {
            // The implicit post-release form: a hyphen and a bare number.
            v += "-" + number();
        } else {
            v += pick({"", ".", "-", "_"}) + pick({"post", "rev", "r"});
            if (chance(70)) v += pick({"", ".", "-", "_"}) + number();
        }
    }
    if (chance(30)) {
        v += pick({"", ".", "-", "_"}) + "dev";
        if (chance(70)) v += pick({"", ".", "-", "_"}) + number();
    }
    // A local label of one to three segments, joined by any of the three separators.
    if (chance(20)) {
        v += "+" + pick({"a", "1", "abc", "01", "z9"});
        for (int n = std::uniform_int_distribution<int>(0, 2)(rng); n > 0; --n) {
            v += pick({".", "-", "_"}) + pick({"a", "1", "abc", "2", "b0"});
        }
    }
    return v;
}

TEST(PythonVersion, AgreesWithTheSecondModel) {
    // The fixed seed keeps the 4000 pairs the same on every run, so a failure can be repeated.
    std::mt19937 rng(440);
    for (int i = 0; i < 4000; ++i) {
        const std::string a = random_version(rng);
        const std::string b = random_version(rng);
        auto ka = pep440_model::key(a);
        auto kb = pep440_model::key(b);
        ASSERT_TRUE(ka && kb) << a << " / " << b;
        auto va = parse_python_version(a);
        auto vb = parse_python_version(b);
        ASSERT_TRUE(va && vb) << a << " / " << b;
        // The parser's three-way result must equal the ordering of the model's keys.
        EXPECT_EQ(compare_python_versions(*va, *vb), *ka <=> *kb) << a << " vs " << b;
        // The normalized form is the same version.
        auto again = parse_python_version(normalized_python_version(*va));
        ASSERT_TRUE(again) << a;
        EXPECT_EQ(compare_python_versions(*va, *again), std::strong_ordering::equal) << a;
    }
}

}  // namespace
