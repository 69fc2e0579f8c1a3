#pragma once
// Every line the launcher prints goes through here: stderr, one write each.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/scoped_override.hpp"

// "[" display name "]", e.g. "[Quorrel]"
std::string app_tag();
// Tag, one space, message, "\n", in one write.
void print_tagged(std::string_view message);
// Message and "\n", in one write.
void print_plain(std::string_view message);
// One complete string, in one write (the failure report's own lines).
void write_console(std::string_view text);

// Tests capture the lines instead of writing them to stderr.
class ScopedConsoleCapture : public ScopedOverride<ScopedConsoleCapture> {
public:
    const std::string& text() const { return text_; }
    // Each write as it was made.
    const std::vector<std::string>& writes() const { return writes_; }
    void record(std::string_view text);

private:
    std::string text_;
    std::vector<std::string> writes_;
};
