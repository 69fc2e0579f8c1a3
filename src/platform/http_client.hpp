#pragma once
// A blocking HTTP(S) client on WinHTTP: GET and HEAD, redirects followed, TLS
// checked against the OS certificate store.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conventions/launcher_error.hpp"

// The proxy of a request.
struct HttpProxy {
    std::string server;    // "host:port"; empty: direct connections
    std::string bypass;    // WinHTTP bypass list ("a;*.b;<local>")
    std::string username;  // sent as proxy credentials, never shown
    std::string password;
    bool operator==(const HttpProxy&) const = default;
};

struct HttpSettings {
    HttpProxy proxy;  // for requests that name none
    std::uint32_t max_redirects = 10;
    // Applies to the connect, the wait for the response head and each read.
    std::uint32_t timeout_ms = 600'000;
};

class HttpResponse;
// A URL as WinHTTP cuts it.
struct CrackedUrl;

class HttpClient {
public:
    static Result<HttpClient> open(const HttpSettings& settings);
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // Sends the request and waits for the response head (any status).
    Result<HttpResponse> get(std::string_view url);
    Result<HttpResponse> get(std::string_view url, const HttpProxy& proxy);
    Result<HttpResponse> head(std::string_view url, const HttpProxy& proxy);

    struct Session;

private:
    explicit HttpClient(std::unique_ptr<Session> s);
    Result<HttpResponse> send(const wchar_t* verb, std::string_view url, const HttpProxy& proxy);
    // One request; with `own_redirects`, a redirect is returned, not followed.
    Result<HttpResponse> send_once(const wchar_t* verb, const CrackedUrl& target, const HttpProxy& proxy,
                                   bool own_redirects);
    std::unique_ptr<Session> session_;
};

class HttpResponse {
public:
    HttpResponse(HttpResponse&&) noexcept;
    HttpResponse& operator=(HttpResponse&&) noexcept;
    ~HttpResponse();

    std::uint32_t status() const;
    // The declared body length, when the response has one.
    std::optional<std::uint64_t> content_length() const;
    // Body bytes; 0 at the end.
    Result<std::size_t> read(std::span<std::byte> buffer);
    // The URL that answered, after any redirects.
    std::string url() const;
    // SHA-256 of the root of the chain Windows builds for the certificate
    // the server presented (HTTPS only); no revocation check.
    Result<std::string> server_root_sha256() const;

    struct Request;

private:
    friend class HttpClient;
    explicit HttpResponse(std::unique_ptr<Request> r);
    std::unique_ptr<Request> request_;
};
