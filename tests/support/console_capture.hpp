#pragma once
// What the launcher writes to standard error while a test looks: the real
// handle under Wine (a child that inherits it writes there too, as on the
// user's console), the platform fake's record natively. Nothing in src/
// knows about it.
#include <memory>
#include <string>
#include <vector>

// Collects every write to standard error from construction to destruction.
// The innermost capture gets the writes; the one around it resumes when it
// ends. What a capture collected goes with it.
class ScopedConsoleCapture {
public:
    ScopedConsoleCapture();
    ~ScopedConsoleCapture();
    ScopedConsoleCapture(const ScopedConsoleCapture&) = delete;
    ScopedConsoleCapture& operator=(const ScopedConsoleCapture&) = delete;

    const std::string& text() const {
        collect();
        return text_;
    }
    // Each write as it was made.
    const std::vector<std::string>& writes() const {
        collect();
        return writes_;
    }

private:
    struct Sink;
    // Moves what reached the sink so far into text_ and writes_; a write is
    // read back only when the test asks.
    void collect() const;

    std::unique_ptr<Sink> sink_;
    mutable std::string text_;
    mutable std::vector<std::string> writes_;
};
