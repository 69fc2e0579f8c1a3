#pragma once
// Python package versions, parsed and ordered the way pip and uv order them
// (public form, pre-, post- and development releases, local labels). An
// application's VERSION is such a version; updates compare them.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PythonVersion {
    // Numbers are kept as decimal text without leading zeros, so any length
    // compares exactly.
    std::string epoch = "0";
    std::vector<std::string> release;
    // 0 a, 1 b, 2 rc; absent: no pre-release.
    std::optional<int> pre_kind;
    std::string pre_number;
    std::optional<std::string> post;
    std::optional<std::string> dev;
    // Lower-cased segments; all digits compare as numbers.
    std::vector<std::string> local;
};

// Nothing when the text is not a version Python's packaging accepts.
std::optional<PythonVersion> parse_python_version(std::string_view text);

std::strong_ordering compare_python_versions(const PythonVersion& a, const PythonVersion& b);

// The normalized form ("1.0a1.post2.dev3+ubuntu.1").
std::string normalized_python_version(const PythonVersion& v);
