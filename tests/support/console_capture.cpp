// Standard error swapped for a handle the test reads back: a message-mode
// pipe, so that each WriteFile stays one record, or a file, which is what a
// child that inherits it should see.
#include "support/console_capture.hpp"

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/test_support.hpp"

namespace {

// Large enough that no test's output makes a writer wait for a reader, since
// the pipe is read only when the test asks.
constexpr DWORD kPipeBuffer = 4u << 20;

// Standard error points at `handle` for the scope; at its end the previous
// handle is back and `handle` is closed.
class StderrSwap {
public:
    explicit StderrSwap(HANDLE handle) : handle_(handle), previous_(GetStdHandle(STD_ERROR_HANDLE)) {
        SetStdHandle(STD_ERROR_HANDLE, handle_);
    }
    ~StderrSwap() {
        SetStdHandle(STD_ERROR_HANDLE, previous_);
        CloseHandle(handle_);
    }
    StderrSwap(const StderrSwap&) = delete;
    StderrSwap& operator=(const StderrSwap&) = delete;

private:
    HANDLE handle_;
    HANDLE previous_;
};

// The reading end of a fresh pipe that only this process can have opened.
HANDLE create_pipe_server(const std::wstring& name) {
    HANDLE h = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                kPipeBuffer, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create the console capture pipe");
    return h;
}

HANDLE open_pipe_client(const std::wstring& name) {
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the console capture pipe");
    return h;
}

std::wstring unique_pipe_name() {
    static std::atomic<unsigned> counter{0};
    return L"\\\\.\\pipe\\kestrova-console-" + std::to_wstring(current_process_id()) + L"-" +
           std::to_wstring(counter++);
}

}  // namespace

struct ScopedConsoleCapture::Sink {
    explicit Sink(const std::wstring& name) : server(create_pipe_server(name)), swap(open_pipe_client(name)) {}
    ~Sink() { CloseHandle(server); }
    HANDLE server;
    StderrSwap swap;
};

ScopedConsoleCapture::ScopedConsoleCapture() : sink_(std::make_unique<Sink>(unique_pipe_name())) {}

ScopedConsoleCapture::~ScopedConsoleCapture() = default;

void ScopedConsoleCapture::collect() const {
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(sink_->server, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
        // A message longer than the buffer comes in parts, each but the last
        // with ERROR_MORE_DATA.
        std::string record;
        for (;;) {
            char buffer[65536];
            DWORD got = 0;
            const bool whole = ReadFile(sink_->server, buffer, sizeof buffer, &got, nullptr);
            if (!whole && GetLastError() != ERROR_MORE_DATA) {
                throw std::runtime_error("cannot read the console capture pipe");
            }
            record.append(buffer, got);
            if (whole) break;
        }
        text_ += record;
        writes_.push_back(std::move(record));
    }
}

std::string capture_stderr_bytes_impl(void (*thunk)(void*), void* context) {
    TempDir dir;
    std::wstring file = dir / L"stderr.txt";
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create stderr file");
    {
        StderrSwap swap(h);
        thunk(context);
    }
    auto bytes = read_file(file);
    return bytes ? *bytes : std::string("<unreadable>");
}
