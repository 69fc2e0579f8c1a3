#pragma once
// Every line the launcher prints goes through here: stderr, one write each.
#include <string>
#include <string_view>

// "[" display name "]", e.g. "[Quorrel]"
std::string app_tag();
// Tag, one space, message, "\n", in one write.
void print_tagged(std::string_view message);
// Message and "\n", in one write.
void print_plain(std::string_view message);
// One complete string, in one write (the failure report's own lines).
void write_console(std::string_view text);
