#pragma once
// TCP ports on 127.0.0.1 for probe tests; never any other address.
#include <cstdint>
#include <string>

// Listens on an ephemeral port of 127.0.0.1 until destroyed; accepts nothing
// itself (the backlog completes the handshakes).
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    std::uint16_t port() const { return port_; }
    std::string target() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    std::uintptr_t socket_;
    std::uint16_t port_ = 0;
};

// "127.0.0.1:<port>" where nothing listens: a port bound, then released.
std::string refused_loopback_target();
