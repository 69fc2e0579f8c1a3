// Nothing is reachable from the native build: every connection, request and
// digest fails with an error the callers handle like any other.
#include "platform/auto_proxy.hpp"
#include "platform/files.hpp"
#include "platform/http_client.hpp"
#include "platform/internet_settings.hpp"
#include "platform/sha256.hpp"
#include "platform/signature_check.hpp"
#include "platform/tcp_probe.hpp"

namespace {

// Builds the single error used in this file, such as "HTTP is not available in the native build".
LauncherError unavailable(const char* what) {
    return LauncherError::message(std::string(what) + " is not available in the native build");
}

}  // namespace

// Empty bodies for the opaque members, so the defaulted moves and destructors below can be defined
// here.
struct HttpClient::Session {};
struct HttpResponse::Request {};

HttpClient::HttpClient(std::unique_ptr<Session> s) : session_(std::move(s)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;
// open always fails, and get and head fail the same way.
Result<HttpClient> HttpClient::open(const HttpSettings&) { return std::unexpected(unavailable("HTTP")); }
Result<HttpResponse> HttpClient::get(std::string_view) { return std::unexpected(unavailable("HTTP")); }
Result<HttpResponse> HttpClient::get(std::string_view, const HttpProxy&) { return std::unexpected(unavailable("HTTP")); }
Result<HttpResponse> HttpClient::head(std::string_view, const HttpProxy&) { return std::unexpected(unavailable("HTTP")); }

HttpResponse::HttpResponse(std::unique_ptr<Request> r) : request_(std::move(r)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;
// A response answers neutral values (status 0, no length, no URL), and its reads fail.
std::uint32_t HttpResponse::status() const { return 0; }
std::optional<std::uint64_t> HttpResponse::content_length() const { return std::nullopt; }
Result<std::size_t> HttpResponse::read(std::span<std::byte>) { return std::unexpected(unavailable("HTTP")); }
std::string HttpResponse::url() const { return {}; }
Result<std::string> HttpResponse::server_root_sha256() const { return std::unexpected(unavailable("HTTP")); }

// Empty settings: nothing configured in either source.
InternetSettingsProxy read_internet_settings_proxy(const wchar_t*) { return {}; }
AutoProxySettings read_auto_proxy_settings() { return {}; }
Result<AutoProxyAnswer> find_proxy_for_url(const std::string&, const std::string&, std::chrono::milliseconds) {
    return std::unexpected(unavailable("WinHTTP"));
}

struct Sha256::Handles {};
Sha256::Sha256(std::unique_ptr<Handles> h) : handles_(std::move(h)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;
// Every hashing entry fails, including the one-call file digest.
Result<Sha256> Sha256::create() { return std::unexpected(unavailable("SHA-256")); }
Status Sha256::update(std::span<const std::byte>) { return std::unexpected(unavailable("SHA-256")); }
Result<std::string> Sha256::finish_hex() { return std::unexpected(unavailable("SHA-256")); }
Result<std::string> sha256_file_hex(const std::wstring&) { return std::unexpected(unavailable("SHA-256")); }

// Owners and access lists do not exist in memory: a plain directory.

Status tcp_connect_probe(std::string_view, std::chrono::milliseconds) {
    // Fails every target at once, without waiting for the timeout.
    return std::unexpected(unavailable("TCP"));
}

// No ECDSA here: nothing verifies.
bool verify_p256(std::span<const std::uint8_t>, std::span<const std::uint8_t, 32>, std::span<const std::uint8_t, 64>) {
    // Rejects every signature, whatever the key, digest and signature.
    return false;
}
