#pragma once
// Command lines as the Microsoft C runtime splits them. Pure code.
#include <string>
#include <string_view>
#include <vector>

// The program name first (ends at a space or tab outside quotes, no
// backslash processing), then the arguments.
std::vector<std::wstring> split_command_line(std::wstring_view command_line);
// One argument, quoted only when needed, so that the runtime gives it back
// unchanged.
std::wstring quote_argument(std::wstring_view argument);
// The program name in quotes, then each argument quoted.
std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& arguments);
