#pragma once
// The text a windowed application's user sees when it ends with a non-zero
// exit code. Pure code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How much of the output's end the notice shows, at most.
inline constexpr std::size_t kNoticeTailBytes = 2048;
inline constexpr std::size_t kNoticeTailLines = 20;

// Decimal; with the high bit set (exception codes such as 0xC0000005, a
// negative exit) "0x" and eight upper-case hexadecimal digits.
std::string exit_code_text(std::uint32_t code);

// The last lines of the output as UTF-8, invalid bytes replaced: `end` is the
// file's last bytes (at most kNoticeTailBytes), `whole` whether that is the
// whole file. A line cut by the start of `end` is left out, so is trailing
// white space; at most kNoticeTailLines lines remain, joined with "\n".
std::string output_tail(std::string_view end, bool whole);

// "{name} 异常退出（退出码 {code}）", then the tail and the output file's path,
// each after a blank line when there is one.
std::string failure_notice_text(std::string_view display_name, std::uint32_t code, std::string_view tail,
                                std::string_view output_path);
