// The capture over the fake's record of standard error: a capture takes the
// record over while it is the innermost, and puts back what was there before
// when it ends, so that a long run (a fuzz target) keeps nothing behind.
#include "support/console_capture.hpp"

#include <utility>

#include "native/fake_platform.hpp"
#include "support/test_support.hpp"

namespace {

const ScopedConsoleCapture* g_innermost = nullptr;

}  // namespace

struct ScopedConsoleCapture::Sink {
    std::string bytes_before;
    std::vector<std::string> writes_before;
    const ScopedConsoleCapture* previous = nullptr;
};

ScopedConsoleCapture::ScopedConsoleCapture() : sink_(std::make_unique<Sink>()) {
    // What the record holds until now is the enclosing capture's.
    if (g_innermost) g_innermost->collect();
    sink_->bytes_before = std::exchange(fake_platform::stderr_bytes(), {});
    sink_->writes_before = std::exchange(fake_platform::stderr_writes(), {});
    sink_->previous = g_innermost;
    g_innermost = this;
}

ScopedConsoleCapture::~ScopedConsoleCapture() {
    fake_platform::stderr_bytes() = std::move(sink_->bytes_before);
    fake_platform::stderr_writes() = std::move(sink_->writes_before);
    g_innermost = sink_->previous;
}

void ScopedConsoleCapture::collect() const {
    if (g_innermost != this) return;
    for (auto& write : std::exchange(fake_platform::stderr_writes(), {})) {
        text_ += write;
        writes_.push_back(std::move(write));
    }
    fake_platform::stderr_bytes().clear();
}

std::string capture_stderr_bytes_impl(void (*thunk)(void*), void* context) {
    ScopedConsoleCapture capture;
    thunk(context);
    return capture.text();
}
