#pragma once
// What the attribute and reparse-tag bits of a file-system entry say.
#include <cstdint>

inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
// Set in the tag of links that stand for another name (junctions, symbolic
// links): following them would leave the tree being walked.
inline constexpr std::uint32_t kReparseTagNameSurrogate = 0x20000000;
