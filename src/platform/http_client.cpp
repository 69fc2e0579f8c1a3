/*
 * Implements HttpClient and HttpResponse over WinHTTP. Session caches one WinHTTP session per
 * distinct proxy: the one for the configured proxy is opened by open, and others are opened on
 * first use. Each request gets its own connection and request handle, and HttpResponse then owns
 * them for the status, body reads, the final URL and the certificate root. send rejects ambiguous
 * URLs. When a URL carries user info, send follows redirects itself so the user info reaches only
 * its own origin; otherwise WinHTTP follows them. send_once picks or opens the session, sets the
 * options, sends, answers at most one proxy and one server challenge, then records the status, the
 * length and, when following its own redirects, the Location.
 */
#include "platform/http_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include "conventions/ascii.hpp"
#include "conventions/credentials.hpp"
#include "conventions/url_reference.hpp"
#include "conventions/login_challenge.hpp"
#include "conventions/utf.hpp"
#include "platform/certificate_root.hpp"
#include "platform/os_error.hpp"
#include "platform/winhttp_handle.hpp"

namespace {

// One WinHTTP session per proxy: Wine honours only the proxy a session is
// opened with, not a per-request one.
struct ProxySession {
    HttpProxy proxy;
    InternetHandle handle;
    // Widened once at open, then set on every request that goes through this session.
    std::wstring username;
    std::wstring password;
};

}  // namespace

// A URL as WinHttpCrackUrl cuts it, with the user info decoded.
struct CrackedUrl {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // path and query
    std::wstring user;  // decoded; sent only to the origin they were written for
    std::wstring pass;
};

struct HttpClient::Session {
    HttpSettings settings;
    std::vector<ProxySession> sessions;  // the first one for settings.proxy
};

struct HttpResponse::Request {
    InternetHandle connection;  // closed after the request, as WinHTTP expects
    InternetHandle request;
    // The status after any challenge answers.
    std::uint32_t status = 0;
    // Absent when the header is missing or is not plain decimal digits.
    std::optional<std::uint64_t> content_length;
    // The Location of a redirect the client follows itself.
    std::optional<std::string> location;
    // The request handle is closed before the connection handle it was opened on.
    ~Request() { request.reset(); }
};

namespace {

Status set_dword(HINTERNET h, DWORD option, DWORD value) {
    if (!WinHttpSetOption(h, option, &value, sizeof value)) return std::unexpected(last_os_error());
    return {};
}

Status set_text(HINTERNET h, DWORD option, const std::wstring& value) {
    // For text options WinHTTP counts the length in characters, not bytes.
    if (!WinHttpSetOption(h, option, const_cast<wchar_t*>(value.c_str()), static_cast<DWORD>(value.size()))) {
        return std::unexpected(last_os_error());
    }
    return {};
}

Result<std::uint32_t> query_status(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    // WINHTTP_QUERY_FLAG_NUMBER has WinHTTP turn the header into a DWORD.
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return std::unexpected(last_os_error());
    }
    return status;
}

std::optional<std::uint64_t> query_content_length(HINTERNET request) {
    wchar_t text[32];
    // size is in bytes; 32 wide characters hold any 20-digit 64-bit value. On return, size
    // excludes the terminator.
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    std::string digits = to_utf8(std::wstring_view(text, size / sizeof(wchar_t)));
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Rejects empty text, any trailing character and overflow: "12 " stops before the space and
    // gives nullopt.
    if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return value;
}

Status send_and_receive(HINTERNET request) {
    // There are no extra headers or body. WinHttpReceiveResponse waits for the response headers.
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
        return std::unexpected(last_os_error());
    }
    return {};
}

// After a 401 or 407: answer it once when there is an answer, and send again.
// False: the refusal stands.
Result<bool> answer_challenge(HINTERNET request, LoginTarget target, const std::wstring& user,
                              const std::wstring& pass) {
    DWORD offered = 0, first = 0, challenged = 0;
    // If the schemes cannot be read, the refusal stands rather than becoming an error.
    if (!WinHttpQueryAuthSchemes(request, &offered, &first, &challenged)) return false;
    auto answer = answer_login(target, offered, !user.empty());
    if (!answer) return false;
    const DWORD to = target == LoginTarget::Proxy ? WINHTTP_AUTH_TARGET_PROXY : WINHTTP_AUTH_TARGET_SERVER;
    if (answer->logged_on_user) {
        // WinHTTP's default policy keeps the logon for intranet hosts; the
        // one asking here is the proxy the user's own settings name.
        if (auto set = set_dword(request, WINHTTP_OPTION_AUTOLOGON_POLICY, WINHTTP_AUTOLOGON_SECURITY_LEVEL_LOW);
            !set) {
            return std::unexpected(set.error());
        }
    }
    // Null name and password make WinHTTP use the logged-on user's credentials.
    const wchar_t* name = answer->logged_on_user ? nullptr : user.c_str();
    const wchar_t* password = answer->logged_on_user ? nullptr : pass.c_str();
    if (!WinHttpSetCredentials(request, to, answer->scheme, name, password, nullptr)) {
        return std::unexpected(last_os_error());
    }
    // Sends again on the same handle; the caller reads the new status.
    if (auto sent = send_and_receive(request); !sent) return std::unexpected(sent.error());
    return true;
}

// The user info of a URL as sent: written percent-encoded, sent decoded.
std::wstring user_info_part(const wchar_t* text, DWORD length) {
    if (!text) return {};
    // Decoded through UTF-8, so written "a%40b" is sent as "a@b".
    return to_wide(percent_decode(to_utf8(std::wstring_view(text, length))));
}

bool is_redirect(std::uint32_t status) {
    // Only these statuses are followed; 304 and 300 are returned as they are.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether a URL carries user info, and where it is sent, as WinHTTP reads
// the URL: its own cutting decides what the request carries, so it decides
// here too.
Result<CrackedUrl> crack_url(std::string_view text) {
    std::wstring url = to_wide(text);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Lengths of -1 make WinHttpCrackUrl return pointers into url rather than copies, so each part
    // is copied out before url goes out of scope.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        parts.dwUserNameLength = parts.dwPasswordLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
        return std::unexpected(last_os_error());
    }
    CrackedUrl c;
    c.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    c.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    c.port = parts.nPort;
    c.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    c.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // A URL with no path is requested as "/".
    if (c.path.empty()) c.path = L"/";
    c.user = user_info_part(parts.lpszUserName, parts.dwUserNameLength);
    c.pass = user_info_part(parts.lpszPassword, parts.dwPasswordLength);
    return c;
}

bool has_user_info(const CrackedUrl& c) { return !c.user.empty() || !c.pass.empty(); }

bool same_origin(const CrackedUrl& a, const CrackedUrl& b) {
    // Scheme, port and host must all match, the host regardless of ASCII case: Example.com and
    // example.com on https 443 match, but http and https never do.
    return a.secure == b.secure && a.port == b.port && ascii_lower(to_utf8(a.host)) == ascii_lower(to_utf8(b.host));
}

// The URL as requested, without user info: what a relative Location is resolved against.
std::string request_url(const CrackedUrl& c) {
    // An IPv6 literal needs its brackets back, whether the cut kept them or not.
    const bool literal = c.host.find(L':') != std::wstring::npos && !c.host.starts_with(L'[');
    std::wstring url = std::wstring(c.secure ? L"https://" : L"http://") + (literal ? L"[" : L"") + c.host +
                       (literal ? L"]" : L"") + L":" + std::to_wstring(c.port) + c.path;
    return to_utf8(url);
}

std::optional<std::string> query_location(HINTERNET request) {
    DWORD size = 0;
    // The first call has no buffer and only learns the size in bytes; a size of 0 means there is
    // no Location.
    WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (size == 0) return std::nullopt;
    // The extra character leaves room for the terminator.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    // size now excludes the terminator.
    text.resize(size / sizeof(wchar_t));
    return to_utf8(text);
}

Result<ProxySession> open_session(const HttpProxy& proxy, std::uint32_t timeout_ms) {
    ProxySession s{proxy, {}, to_wide(proxy.username), to_wide(proxy.password)};
    std::wstring server = to_wide(proxy.server);
    std::wstring bypass = to_wide(proxy.bypass);
    // No user agent: WinHTTP then sends no User-Agent header.
    s.handle = InternetHandle(
        WinHttpOpen(nullptr, server.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                    server.empty() ? WINHTTP_NO_PROXY_NAME : server.c_str(),
                    server.empty() || bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : bypass.c_str(), 0));
    if (!s.handle) return std::unexpected(last_os_error());
    int t = static_cast<int>(timeout_ms);
    // No resolve limit of its own; connect, send and each receive get the limit.
    if (!WinHttpSetTimeouts(s.handle.get(), 0, t, t, t)) return std::unexpected(last_os_error());
    return s;
}

}  // namespace

HttpClient::HttpClient(std::unique_ptr<Session> s) : session_(std::move(s)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

// The configured proxy's session is opened up front so a failure shows at open; sessions for other
// proxies open on first use.
Result<HttpClient> HttpClient::open(const HttpSettings& settings) {
    auto s = std::make_unique<Session>();
    s->settings = settings;
    auto first = open_session(settings.proxy, settings.timeout_ms);
    if (!first) return std::unexpected(std::move(first.error()));
    s->sessions.push_back(std::move(*first));
    return HttpClient(std::move(s));
}

Result<HttpResponse> HttpClient::get(std::string_view url) { return get(url, session_->settings.proxy); }

Result<HttpResponse> HttpClient::get(std::string_view url, const HttpProxy& proxy) { return send(L"GET", url, proxy); }

Result<HttpResponse> HttpClient::head(std::string_view url, const HttpProxy& proxy) {
    return send(L"HEAD", url, proxy);
}

Result<HttpResponse> HttpClient::send(const wchar_t* verb, std::string_view url_text, const HttpProxy& proxy) {
    // Read to the first '/', such a URL has user info; read to the '?' or
    // '#', none. No reading of it is safe to send.
    if (user_info_is_ambiguous(url_text)) return std::unexpected(os_error(ERROR_WINHTTP_INVALID_URL));
    auto first = crack_url(url_text);
    if (!first) return std::unexpected(std::move(first.error()));
    // Without user info, send_once leaves redirects to WinHTTP.
    if (!has_user_info(*first)) return send_once(verb, *first, proxy, false);
    // A URL's user info is for its own origin alone. WinHTTP would send it
    // on after a redirect, so the client follows redirects itself and keeps
    // the user info only where the next URL has the same origin.
    CrackedUrl target = *first;
    // With max_redirects 2, two redirects are followed and a third redirect response fails.
    for (std::uint32_t hops = 0;; ++hops) {
        auto response = send_once(verb, target, proxy, true);
        // Anything but a redirect with a Location is returned as it is, errors included.
        if (!response || !response->request_->location || !is_redirect(response->status())) return response;
        if (hops == session_->settings.max_redirects) return std::unexpected(os_error(ERROR_WINHTTP_REDIRECT_FAILED));
        // Resolved against the request URL without its user info.
        std::string next_text = resolve_reference(request_url(target), *response->request_->location);
        // A fragment is never part of a request.
        next_text = next_text.substr(0, next_text.find('#'));
        if (user_info_is_ambiguous(next_text)) return std::unexpected(os_error(ERROR_WINHTTP_REDIRECT_FAILED));
        auto next = crack_url(next_text);
        if (!next) return std::unexpected(std::move(next.error()));
        // WinHTTP's own policy when it follows: never from https down to http.
        if (target.secure && !next->secure) return std::unexpected(os_error(ERROR_WINHTTP_REDIRECT_FAILED));
        // The comparison is always against the first URL, not the previous hop, so a redirect back
        // home gets the user info again.
        const bool home = same_origin(*next, *first);
        // Any user info the Location itself carried is replaced, by the first URL's on its origin
        // and by nothing elsewhere.
        next->user = home ? first->user : std::wstring();
        next->pass = home ? first->pass : std::wstring();
        target = std::move(*next);
    }
}

Result<HttpResponse> HttpClient::send_once(const wchar_t* verb, const CrackedUrl& target, const HttpProxy& proxy,
                                           bool own_redirects) {
    const std::wstring& host = target.host;
    const std::wstring& path = target.path;
    const std::wstring& user = target.user;
    const std::wstring& pass = target.pass;

    // Sessions are matched by proxy equality; one opened here is appended and stays in the list.
    auto session = std::find_if(session_->sessions.begin(), session_->sessions.end(),
                                [&](const ProxySession& s) { return s.proxy == proxy; });
    if (session == session_->sessions.end()) {
        auto opened = open_session(proxy, session_->settings.timeout_ms);
        if (!opened) return std::unexpected(std::move(opened.error()));
        session_->sessions.push_back(std::move(*opened));
        // The iterator is taken again because push_back may have invalidated the old one.
        session = std::prev(session_->sessions.end());
    }

    auto r = std::make_unique<HttpResponse::Request>();
    r->connection = InternetHandle(WinHttpConnect(session->handle.get(), host.c_str(), target.port, 0));
    if (!r->connection) return std::unexpected(last_os_error());
    // The accept-types array must end with a null entry.
    const wchar_t* accept[] = {L"*/*", nullptr};
    DWORD flags = target.secure ? WINHTTP_FLAG_SECURE : 0;
    r->request = InternetHandle(
        WinHttpOpenRequest(r->connection.get(), verb, path.c_str(), nullptr, WINHTTP_NO_REFERER, accept, flags));
    if (!r->request) return std::unexpected(last_os_error());
    HINTERNET req = r->request.get();
    const auto& s = session_->settings;
    // Both options are set before either result is checked; the first failure is returned.
    for (auto set : {set_dword(req, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, s.max_redirects),
                     set_dword(req, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, s.timeout_ms)}) {
        if (!set) return std::unexpected(set.error());
    }
    if (own_redirects) {
        // With WinHTTP's redirects off, the 3xx and its Location reach send.
        if (auto set = set_dword(req, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_REDIRECTS); !set) {
            return std::unexpected(set.error());
        }
    }
    // The proxy credentials are set on each request handle, since these options belong to the
    // request.
    if (!session->username.empty()) {
        for (auto set : {set_text(req, WINHTTP_OPTION_PROXY_USERNAME, session->username),
                         set_text(req, WINHTTP_OPTION_PROXY_PASSWORD, session->password)}) {
            if (!set) return std::unexpected(set.error());
        }
    }
    if (auto sent = send_and_receive(req); !sent) return std::unexpected(sent.error());
    auto status = query_status(req);
    if (!status) return std::unexpected(status.error());
    // One answer per challenge kind; a second refusal is the final status.
    for (auto [code, target] : {std::pair{HTTP_STATUS_PROXY_AUTH_REQ, LoginTarget::Proxy},
                                std::pair{HTTP_STATUS_DENIED, LoginTarget::Server}}) {
        if (*status != static_cast<std::uint32_t>(code)) continue;
        const bool proxy_asks = target == LoginTarget::Proxy;
        auto again =
            answer_challenge(req, target, proxy_asks ? session->username : user, proxy_asks ? session->password : pass);
        if (!again) return std::unexpected(again.error());
        // The status is read again only when an answer was sent.
        if (*again) status = query_status(req);
        if (!status) return std::unexpected(status.error());
    }
    r->status = *status;
    r->content_length = query_content_length(req);
    // The Location is kept only when the client follows redirects itself.
    if (own_redirects) r->location = query_location(req);
    return HttpResponse(std::move(r));
}

HttpResponse::HttpResponse(std::unique_ptr<Request> r) : request_(std::move(r)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

std::uint32_t HttpResponse::status() const { return request_->status; }
std::optional<std::uint64_t> HttpResponse::content_length() const { return request_->content_length; }

Result<std::size_t> HttpResponse::read(std::span<std::byte> buffer) {
    DWORD got = 0;
    // Each call asks for at most 2^30 bytes so the count fits a DWORD.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    // got is 0 at the end of the body.
    if (!WinHttpReadData(request_->request.get(), buffer.data(), want, &got)) {
        return std::unexpected(last_os_error());
    }
    return got;
}

std::string HttpResponse::url() const {
    DWORD size = 0;
    // The first call only learns the size in bytes.
    WinHttpQueryOption(request_->request.get(), WINHTTP_OPTION_URL, nullptr, &size);
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (text.empty() || !WinHttpQueryOption(request_->request.get(), WINHTTP_OPTION_URL, text.data(), &size)) return {};
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return to_utf8(text);
}

Result<std::string> HttpResponse::server_root_sha256() const {
    PCCERT_CONTEXT certificate = nullptr;
    DWORD size = sizeof certificate;
    // WinHTTP hands back a certificate context that the caller must free.
    if (!WinHttpQueryOption(request_->request.get(), WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size)) {
        return std::unexpected(last_os_error());
    }
    if (!certificate) return std::unexpected(LauncherError::message("服务器未出示证书"));
    auto root = chain_root_sha256(certificate);
    // Freed once chain_root_sha256 is done with it, whatever that returned.
    CertFreeCertificateContext(certificate);
    return root;
}
