#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/launcher_error.hpp"

// Starts the application windowed or in the console and returns its exit code.
Result<std::int32_t> launch_gui(const std::wstring& data_dir, const std::wstring& shared_base_dir,
                                const std::optional<std::string>& version);
