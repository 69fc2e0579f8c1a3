#pragma once
// HTTP status codes as the failure report shows them.
#include <cstdint>
#include <string>

// "HTTP 404 Not Found"; a code without a registered phrase reads
// "HTTP 599 <unknown status code>".
std::string http_status_text(std::uint32_t status);
