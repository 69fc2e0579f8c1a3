#pragma once
// The two text forms of an absolute Windows path: the plain one, which the
// Win32 layer normalises and holds to MAX_PATH unless the machine's
// LongPathsEnabled policy is on, and the extended-length one (\\?\), which
// reaches the file system verbatim and may be up to 32,767 units long.
#include <cstddef>
#include <string>
#include <string_view>

// MAX_PATH: a plain path is shorter (its terminating null counts).
inline constexpr std::size_t kMaxPath = 260;
// A plain path this long or longer is reached through its extended-length
// form: CreateDirectoryW refuses one of MAX_PATH - 12 units (it keeps room
// for an 8.3 name), every other call one of MAX_PATH; one rule for all of
// them but the process start (see child_process.cpp).
inline constexpr std::size_t kPlainCallLimit = kMaxPath - 12;

// The text to hand a file-system call for `path`: the path itself when it is
// shorter than `limit`, not absolute (relative, "C:x", "\x"),
// already a \\?\ or device path, or when a component is one the plain form
// would not reach as written (a trailing dot or space, a device name such
// as NUL or COM1.txt); otherwise its extended-length form, resolved as the
// plain form is: '/' read as '\', repeated separators as one, "." dropped,
// ".." taking the previous component (never the drive or the share).
std::wstring extended_length_path(std::wstring_view path, std::size_t limit = kPlainCallLimit);

// For a tool that mishandles the prefix: the plain form of a \\?\X:\ or
// \\?\UNC\server\share\ path when it names the same thing (shorter than
// kMaxPath, every component a name the plain form reaches as
// written: no ".", "..", empty component, trailing dot or space, device
// name or reserved character); otherwise `path` unchanged.
std::wstring plain_form_path(std::wstring_view path);
