#pragma once
// net.edition in the data directory: the edition an earlier probe found.
#include <optional>
#include <string>

#include "network/catalogue.hpp"

inline constexpr const wchar_t* kNetEditionFileName = L"net.edition";

// Nothing for a missing, unreadable or non-UTF-8 file or any other content.
std::optional<NetEdition> read_cached_edition(const std::wstring& data_dir);
// "cn\n" or "en\n" through net.edition.tmp; failures are silent.
void write_cached_edition(const std::wstring& data_dir, NetEdition edition);
