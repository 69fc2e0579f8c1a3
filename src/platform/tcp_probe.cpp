/*
 * Checks whether a TCP connection to "host:port" can be made within a time limit. The target is
 * split, resolved with GetAddrInfoW, and each IPv4 or IPv6 address is tried in the order
 * connect_order gives, each with a non-blocking connect and a select wait; the first success ends
 * the probe. Winsock is started once per process, and sockets and address lists are freed by
 * UniqueResource wrappers.
 */
#include "platform/tcp_probe.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <utility>
#include <vector>

#include "conventions/probe_address.hpp"
#include "conventions/utf.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_resource.hpp"

namespace {

struct SocketKind {
    using Handle = SOCKET;
    static Handle none() { return INVALID_SOCKET; }
    static void release(Handle s) { closesocket(s); }
};
using UniqueSocket = UniqueResource<SocketKind>;

struct AddressListKind {
    using Handle = ADDRINFOW*;
    static Handle none() { return nullptr; }
    static void release(Handle list) { FreeAddrInfoW(list); }
};
using AddressList = UniqueResource<AddressListKind>;

// Once per process; never cleaned up, since detached probe workers may still
// hold sockets when the launcher moves on.
Status winsock_ready() {
    // A function-local static runs WSAStartup once; later calls reuse its stored code, so a failed
    // start fails every probe.
    static const int code = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (code != 0) return std::unexpected(os_error(static_cast<std::uint32_t>(code)));
    return {};
}

LauncherError last_socket_error() { return os_error(static_cast<std::uint32_t>(WSAGetLastError())); }

Status connect_within(const ADDRINFOW& address, std::chrono::milliseconds limit) {
    UniqueSocket s(socket(address.ai_family, address.ai_socktype, address.ai_protocol));
    if (!s) return std::unexpected(last_socket_error());
    u_long non_blocking = 1;
    // Non-blocking, so connect returns at once and select can bound the wait.
    if (ioctlsocket(s.get(), FIONBIO, &non_blocking) != 0) return std::unexpected(last_socket_error());
    if (connect(s.get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return {};
    if (WSAGetLastError() != WSAEWOULDBLOCK) return std::unexpected(last_socket_error());

    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s.get(), &writable);
    FD_SET(s.get(), &failed);
    const long ms = static_cast<long>(limit.count());
    // For 2500 ms this gives 2 s and 500000 microseconds.
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    // Winsock marks a completed connect writable and a failed one in the exception set; the first
    // argument is ignored.
    int ready = select(0, nullptr, &writable, &failed, &timeout);
    // 0 means the limit passed with neither set marked.
    if (ready == 0) return std::unexpected(os_error(WSAETIMEDOUT));
    if (ready == SOCKET_ERROR) return std::unexpected(last_socket_error());

    int so_error = 0;
    int length = sizeof so_error;
    if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &length) != 0) {
        return std::unexpected(last_socket_error());
    }
    // SO_ERROR holds the connect failure, when there is one.
    if (so_error != 0) return std::unexpected(os_error(static_cast<std::uint32_t>(so_error)));
    // A mark in the failed set with no SO_ERROR is reported as refused.
    if (FD_ISSET(s.get(), &failed)) return std::unexpected(os_error(WSAECONNREFUSED));
    return {};
}

}  // namespace

Status tcp_connect_probe(std::string_view target, std::chrono::milliseconds limit) {
    auto parts = split_host_port(target);
    // A target that will not split reports as host not found.
    if (!parts) return std::unexpected(os_error(WSAHOST_NOT_FOUND));
    const std::wstring host_w = to_wide(parts->host);
    const std::wstring port_w = to_wide(parts->port);

    if (auto ready = winsock_ready(); !ready) return ready;
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    AddressList list;
    if (int code = GetAddrInfoW(host_w.c_str(), port_w.c_str(), &hints, list.put()); code != 0) {
        return std::unexpected(os_error(static_cast<std::uint32_t>(code)));
    }

    std::vector<const ADDRINFOW*> addresses;
    std::vector<AddressFamily> families;
    for (const ADDRINFOW* a = list.get(); a; a = a->ai_next) {
        // Other families are skipped; addresses and families stay index-aligned for connect_order.
        if (a->ai_family == AF_INET || a->ai_family == AF_INET6) {
            addresses.push_back(a);
            families.push_back(a->ai_family == AF_INET ? AddressFamily::IPv4 : AddressFamily::IPv6);
        }
    }

    // Starts as host not found, so a name with no IPv4 or IPv6 address reports that; otherwise it
    // ends with the last tried address's error. Each address gets the whole limit, so the probe
    // can take the limit times the number of addresses.
    Status outcome = std::unexpected(os_error(WSAHOST_NOT_FOUND));
    for (std::size_t i : connect_order(families)) {
        outcome = connect_within(*addresses[i], limit);
        if (outcome) break;
    }
    return outcome;
}
