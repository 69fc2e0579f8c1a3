#pragma once
// A TCP reachability check: resolve, connect, close without sending.
#include <chrono>
#include <string_view>

#include "conventions/launcher_error.hpp"

// Resolves "host:port" with the system resolver and connects to each address
// in turn, IPv4 before IPv6 (resolver order within each family), each attempt
// limited to `limit`. Success at the first connection, which is closed at
// once; otherwise the resolver's or the last attempt's error.
Status tcp_connect_probe(std::string_view target, std::chrono::milliseconds limit);
