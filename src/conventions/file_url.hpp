#pragma once
// A local folder as a file: URL that uv turns back into the same path.
#include <string>
#include <string_view>

// "file:///C:/a%20b" for C:\a b, "file://server/share/x" for \\server\share\x;
// a \\?\ or \\?\UNC\ prefix is dropped first. The path is taken as UTF-8
// (lone surrogates as U+FFFD); every byte but the unreserved ASCII ones, the
// separators and the drive's colon is percent-encoded in upper-case hex.
std::string file_url(std::wstring_view path);
