/*
 * Builds a Windows environment block's entries from the current ones plus overrides, with both
 * name matching and order set by the passed comparison.
 */
#include "conventions/environment_block.hpp"

#include <algorithm>

std::wstring_view environment_entry_name(std::wstring_view entry) {
    // The search starts at index 1 so that a hidden entry's leading '=' stays in the name; with no
    // '=', the whole entry is the name.
    auto eq = entry.find(L'=', 1);
    return eq == std::wstring_view::npos ? entry : entry.substr(0, eq);
}

std::vector<std::wstring> merge_environment(const std::vector<std::wstring>& current,
                                            const std::vector<std::pair<std::wstring, std::wstring>>& additions,
                                            EnvNameCompare compare) {
    std::vector<std::wstring> merged = current;
    for (const auto& [name, value] : additions) {
        // Each addition replaces the first entry whose name compares equal, so a later addition of
        // the same name overrides an earlier one.
        std::wstring entry = name + L"=" + value;
        auto it = std::find_if(merged.begin(), merged.end(),
                               [&](const std::wstring& e) { return compare(environment_entry_name(e), name) == 0; });
        if (it != merged.end()) {
            *it = std::move(entry);
        } else {
            merged.push_back(std::move(entry));
        }
    }
    // Windows expects the block sorted by name, without regard to case.
    std::stable_sort(merged.begin(), merged.end(), [&](const std::wstring& a, const std::wstring& b) {
        return compare(environment_entry_name(a), environment_entry_name(b)) < 0;
    });
    return merged;
}
