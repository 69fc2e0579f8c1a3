#include "support/loopback_listener.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

namespace {

SOCKET bound_socket(std::uint16_t& port) {
    // The static initializer runs WSAStartup once per process; a failure is remembered, so every
    // later call throws without retrying.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets bind choose an ephemeral port; getsockname then reads back the one chosen.
    address.sin_port = 0;
    int length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        throw std::runtime_error("bind failed");
    }
    port = ntohs(address.sin_port);
    return s;
}

}  // namespace

LoopbackListener::LoopbackListener() {
    SOCKET s = bound_socket(port_);
    if (listen(s, 16) != 0) {
        closesocket(s);
        throw std::runtime_error("listen failed");
    }
    socket_ = s;
}

LoopbackListener::~LoopbackListener() { closesocket(static_cast<SOCKET>(socket_)); }

std::string refused_loopback_target() {
    std::uint16_t port = 0;
    closesocket(bound_socket(port));
    return "127.0.0.1:" + std::to_string(port);
}
