#pragma once
// One download of the uv archive from one base, progress lines and digest check included.
#include <string>

#include "conventions/launcher_error.hpp"
#include "network/uv_trust.hpp"
#include "platform/http_client.hpp"

// Downloads `url` through `proxy` into `download_file` (created or truncated),
// printing the progress lines, then checks the file against the pinned uv
// digest. The root the server's certificate chains to is recorded in `trust`.
Status download_uv_archive(HttpClient& client, const std::string& url, const HttpProxy& proxy,
                           const std::wstring& download_file, UvTrust& trust);

// Checks a file against the pinned uv digest.
Status check_uv_digest(const std::wstring& archive);
