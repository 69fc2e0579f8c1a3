#pragma once
// A second model of Python's version ordering, written straight from the
// standard's appendix: its regular expression, then one flat sort key per
// version compared as a tuple. Slow and limited to numbers of 18 digits,
// which is all a property test needs to hold the real parser to.
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace pep440_model {

inline const std::regex& pattern() {
    static const std::regex re(
        R"(^\s*v?(?:([0-9]+)!)?([0-9]+(?:\.[0-9]+)*))"
        R"(([-_\.]?(alpha|a|beta|b|preview|pre|c|rc)[-_\.]?([0-9]+)?)?)"
        R"(((?:-([0-9]+))|(?:[-_\.]?(post|rev|r)[-_\.]?([0-9]+)?))?)"
        R"(([-_\.]?(dev)[-_\.]?([0-9]+)?)?)"
        R"((?:\+([a-z0-9]+(?:[-_\.][a-z0-9]+)*))?\s*$)",
        std::regex::icase | std::regex::ECMAScript);
    return re;
}

// Sentinels around any number a version can hold.
inline constexpr std::int64_t kBelow = -1;
inline constexpr std::int64_t kAbove = INT64_MAX;

inline std::optional<std::int64_t> num(const std::string& digits) {
    std::size_t i = 0;
    while (i + 1 < digits.size() && digits[i] == '0') ++i;
    if (digits.size() - i > 18) return std::nullopt;
    return std::stoll(digits.substr(i));
}

// The key, or nothing when the text does not match or a number is too long.
inline std::optional<std::vector<std::int64_t>> key(const std::string& text) {
    std::smatch m;
    if (!std::regex_match(text, m, pattern())) return std::nullopt;
    std::vector<std::int64_t> k;
    bool fits = true;
    auto push = [&](const std::string& digits) {
        auto n = num(digits);
        if (!n) fits = false;
        k.push_back(n.value_or(0));
    };
    push(m[1].matched ? m[1].str() : "0");
    // Release without trailing zeros, then a terminator below every number.
    std::vector<std::string> release;
    std::string r = m[2].str();
    for (std::size_t start = 0;;) {
        auto dot = r.find('.', start);
        release.push_back(r.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    while (!release.empty() && num(release.back()) == 0) release.pop_back();
    for (auto& part : release) push(part);
    k.push_back(kBelow);
    const bool pre = m[3].matched, post = m[6].matched, dev = m[10].matched;
    if (!pre && !post && dev) {
        k.insert(k.end(), {kBelow, 0});
    } else if (!pre) {
        k.insert(k.end(), {kAbove, 0});
    } else {
        std::string l = m[4].str();
        for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        k.push_back(l == "a" || l == "alpha" ? 0 : l == "b" || l == "beta" ? 1 : 2);
        push(m[5].matched ? m[5].str() : "0");
    }
    if (!post) {
        k.push_back(kBelow);
    } else {
        push(m[7].matched ? m[7].str() : m[9].matched ? m[9].str() : "0");
    }
    if (!dev) {
        k.push_back(kAbove);
    } else {
        push(m[12].matched ? m[12].str() : "0");
    }
    // Local: each segment as (1, number) or (0, letters as base-37 digits
    // with a terminator), the list closed by a marker below both.
    if (m[13].matched) {
        std::string local = m[13].str();
        for (auto& c : local) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string segment;
        auto flush = [&] {
            bool digits = segment.find_first_not_of("0123456789") == std::string::npos;
            if (digits) {
                k.push_back(1);
                push(segment);
            } else {
                k.push_back(0);
                for (char c : segment) k.push_back(1 + (c >= 'a' ? c - 'a' + 10 : c - '0'));
                k.push_back(0);
            }
            segment.clear();
        };
        for (char c : local) {
            if (c == '.' || c == '-' || c == '_') {
                flush();
            } else {
                segment += c;
            }
        }
        flush();
    }
    k.push_back(-2);
    if (!fits) return std::nullopt;
    return k;
}

}  // namespace pep440_model
