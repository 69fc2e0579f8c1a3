#pragma once
// Outside text (the environment, a file, the registry) as a console line
// shows it: whatever could end the line or steer the terminal is written as
// an escape, so the value stays on its line and cannot pass for one of ours.
//   U+0000-U+001F, U+007F           "\x0a", "\x1b", "\x7f" (two lower-case hex digits)
//   U+0080-U+009F, U+2028, U+2029   "\u0085", "\u2028" (four lower-case hex digits)
// A backslash is doubled only where it would otherwise read as the start of
// an escape: before "x", "u", another backslash or an escaped character.
// Every other character, a lone backslash included, stands as it is, so the
// text reads back unambiguously and an ordinary value keeps its bytes.
// Invalid UTF-8 becomes U+FFFD first.
#include <string>
#include <string_view>

std::string escape_controls(std::string_view utf8);

// Whether escape_controls would write any of the characters above as an escape.
bool has_controls(std::string_view utf8);
